#include "recovery/JournalWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::recovery {

namespace {

constexpr qsizetype kBufferLimit = 1 << 20;
constexpr qsizetype kSlice = 4 << 20; // bytes of a large text written at a time

bool writeAllFd(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Makes the folder private to the user, and its parent too when it is made here: a parent
// that was there before (the user's state folder, /tmp) keeps its mode.
bool makeFolder(const QString& folder)
{
    const QString parent = QFileInfo(folder).path();
    const bool parentExisted = QFileInfo::exists(parent);
    if (!QDir().mkpath(folder))
        return false;
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    if (!parentExisted)
        ::chmod(QFile::encodeName(parent).constData(), 0700);
    return true;
}

QString reasonFor(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("the disk is full");
    case EROFS:
        return QStringLiteral("the folder for recovery journals is read-only");
    case EACCES:
    case EPERM:
        return QStringLiteral("the folder for recovery journals cannot be written");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace

QString RecoveryFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG base-directory rules ignore a relative path.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/quillet/recovery");
}

JournalWriter::JournalWriter(QString folder, FailureHandler onFailure, int commitDelayMs)
    : m_folder(std::move(folder))
    , m_onFailure(std::move(onFailure))
    , m_commitDelayMs(commitDelayMs)
{
    m_thread = std::thread([this] { Run(); });
}

JournalWriter::~JournalWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

void JournalWriter::Begin(Start start)
{
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        first = m_queue.empty();
        m_queue.emplace_back(std::move(start));
        ++m_queued;
    }
    // Only the first item wakes the thread; the rest join it within the delay.
    if (first)
        m_wake.notify_all();
}

void JournalWriter::Append(JournalRecord record)
{
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        first = m_queue.empty();
        m_queue.emplace_back(std::move(record));
        ++m_queued;
    }
    if (first)
        m_wake.notify_all();
}

void JournalWriter::End()
{
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        first = m_queue.empty();
        m_queue.emplace_back(EndJob{});
        ++m_queued;
    }
    if (first)
        m_wake.notify_all();
}

void JournalWriter::Flush()
{
    std::unique_lock lock(m_mutex);
    const quint64 target = m_queued;
    m_flushNow = true;
    m_wake.notify_all();
    m_done.wait(lock, [&] { return m_committed >= target; });
}

QString JournalWriter::Path() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

void JournalWriter::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty() && m_stop)
            return;
        // Gather what comes in over the delay into one write and one sync.
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_commitDelayMs);
        m_wake.wait_until(lock, due, [&] { return m_stop || m_flushNow; });
        m_flushNow = false;
        std::vector<Job> jobs;
        jobs.swap(m_queue);
        const quint64 taken = jobs.size();
        lock.unlock();
        Process(jobs);
        jobs.clear(); // large texts are freed off the editor's thread
        lock.lock();
        m_committed += taken;
        m_done.notify_all();
    }
}

void JournalWriter::Process(std::vector<Job>& jobs)
{
    // Whatever comes before the last End is deleted with its journal anyway: a document
    // loaded and replaced at once, or typed into and saved, is never written.
    size_t from = 0;
    for (size_t i = jobs.size(); i-- > 0;) {
        if (std::holds_alternative<EndJob>(jobs[i])) {
            CloseFile(true);
            m_failed = false;
            from = i + 1;
            break;
        }
    }
    for (size_t i = from; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        if (auto* start = std::get_if<Start>(&job)) {
            CloseFile(true);
            m_failed = false;
            if (!Create(*start))
                Fail(errno);
        } else if (auto* record = std::get_if<JournalRecord>(&job)) {
            if (m_fd >= 0 && !m_failed && !WriteRecord(*record))
                Fail(errno);
        } else {
            CloseFile(true);
            m_failed = false;
        }
    }
    if (m_fd >= 0 && !m_failed && m_dirty) {
        if (!FlushBuffer() || ::fdatasync(m_fd) != 0)
            Fail(errno);
        m_dirty = false;
    }
}

bool JournalWriter::Create(Start& start)
{
    errno = 0;
    if (!makeFolder(m_folder)) {
        if (errno == 0 || errno == ENOENT)
            errno = EACCES;
        return false;
    }
    JournalHeader& h = start.header;
    if (!h.snapshot) {
        // The file must still hold the base text, else the edits could only be replayed onto
        // the wrong bytes: then the text goes in as a snapshot after all.
        h.baseLength = start.baseText.size();
        h.baseTextCrc = StoredTextCrc(start.baseText);
        h.baseFile = IdentifyFile(h.basePath, true);
        JournalHeader check = h;
        const bool onDisk = h.baseFile.Exists() && BaseTextOnDisk(check);
        if (!onDisk)
            h.snapshot = true;
    }
    const QString name = QStringLiteral("%1-%2-%3.journal").arg(h.createdMs).arg(h.pid).arg(++m_sequence);
    const QString temporary = m_folder + QStringLiteral("/.") + name + QStringLiteral(".new");
    const QString final = m_folder + QLatin1Char('/') + name;
    const QByteArray tmp = QFile::encodeName(temporary);
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    auto abandon = [&] {
        const int error = errno;
        ::close(fd);
        ::unlink(tmp.constData());
        errno = error;
        return false;
    };
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return abandon();
    m_fd = fd;
    m_buffer.clear();
    if (!WriteBuffered(EncodeStart(h)))
        return m_fd = -1, abandon();
    if (h.snapshot) {
        JournalRecord snapshot;
        snapshot.type = RecordType::Snapshot;
        snapshot.stored = std::move(start.baseText);
        if (!WriteRecord(snapshot))
            return m_fd = -1, abandon();
    }
    start.baseText = textbox::StoredText();
    if (!FlushBuffer() || ::fdatasync(fd) != 0)
        return m_fd = -1, abandon();
    if (::rename(tmp.constData(), QFile::encodeName(final).constData()) != 0)
        return m_fd = -1, abandon();
    // The new name must survive a power cut as well.
    const int dir = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    std::lock_guard lock(m_mutex);
    m_path = final;
    return true;
}

bool JournalWriter::WriteBuffered(QByteArrayView bytes)
{
    m_dirty = true;
    if (m_buffer.size() + bytes.size() > kBufferLimit && !FlushBuffer())
        return false;
    if (bytes.size() > kBufferLimit)
        return writeAllFd(m_fd, bytes.data(), bytes.size());
    m_buffer.append(bytes);
    return true;
}

bool JournalWriter::FlushBuffer()
{
    if (m_buffer.isEmpty())
        return true;
    const bool ok = writeAllFd(m_fd, m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    return ok;
}

bool JournalWriter::WriteRecord(const JournalRecord& record)
{
    if (record.type == RecordType::Facts)
        return WriteBuffered(EncodeRecord(record));
    // Size and fixed fields, then the text straight from the string's memory a slice at a
    // time, then the CRC over all of it: a 100 MB paste is never copied again.
    const QByteArray prefix = EncodeBodyPrefix(record);
    const textbox::StoredText text = record.stored ? *record.stored : textbox::StoredText(record.text);
    char size[8];
    qToLittleEndian(quint64(prefix.size() + text.size() * 2), size);
    quint32 crc = Crc32(QByteArrayView(size, 8));
    crc = Crc32(prefix, crc);
    if (!WriteBuffered(QByteArrayView(size, 8)) || !WriteBuffered(prefix))
        return false;
    const bool written = ForEachUtf16Slice(text, [&](QByteArrayView bytes) {
        for (qsizetype done = 0; done < bytes.size(); done += kSlice) {
            const QByteArrayView slice = bytes.sliced(done, std::min(kSlice, bytes.size() - done));
            crc = Crc32(slice, crc);
            if (!WriteBuffered(slice))
                return false;
        }
        return true;
    });
    if (!written)
        return false;
    char tail[4];
    qToLittleEndian(crc, tail);
    return WriteBuffered(QByteArrayView(tail, 4));
}

void JournalWriter::CloseFile(bool remove)
{
    m_buffer.clear();
    m_dirty = false;
    if (m_fd < 0)
        return;
    QString path;
    {
        std::lock_guard lock(m_mutex);
        path = std::exchange(m_path, QString());
    }
    // Unlinked while still locked, so no other copy can take it in between.
    if (remove && !path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
    ::close(m_fd);
    m_fd = -1;
}

void JournalWriter::Fail(int error)
{
    // The journal keeps what reached it; nothing more is written until the next Begin.
    m_failed = true;
    m_buffer.clear();
    m_dirty = false;
    if (m_onFailure)
        m_onFailure(reasonFor(error));
}

} // namespace quillet::recovery
