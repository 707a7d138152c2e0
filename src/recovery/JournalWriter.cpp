#include "recovery/JournalWriter.h"

#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"

#include <QDateTime>
#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::recovery {

namespace {

constexpr qsizetype kBufferLimit = 1 << 20;
constexpr qsizetype kSlice = 4 << 20; // bytes of a large text written at a time

// The size of the document's file where the identity taken when it was read has none, from
// the file as it is now if it is still that file, unchanged.
void completeSize(DocumentFacts& facts)
{
    quillet::FileIdentity& id = facts.file;
    if (!id.known || id.size >= 0 || facts.path.isEmpty())
        return;
    struct stat st {};
    if (::stat(EncodeFileName(facts.path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        quint64(st.st_dev) == id.device && quint64(st.st_ino) == id.inode &&
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == id.modifiedNs)
        id.size = qint64(st.st_size);
}

const QByteArray kTemporarySuffix = QByteArrayLiteral(".journal.new");

} // namespace

QString RecoveryFolder()
{
    return DefaultRecoveryPlace().Path();
}

bool IsJournalTemporaryName(const QByteArray& name)
{
    // ".<created ms>-<pid>-<sequence>.journal.new"
    if (!name.startsWith('.') || !name.endsWith(kTemporarySuffix))
        return false;
    const QList<QByteArray> numbers = name.mid(1, name.size() - 1 - kTemporarySuffix.size()).split('-');
    if (numbers.size() != 3)
        return false;
    for (const QByteArray& number : numbers) {
        if (number.isEmpty() || number.size() > 20)
            return false;
        for (const char c : number)
            if (c < '0' || c > '9')
                return false;
    }
    return true;
}

void RemoveLeftoverJournals(int folder)
{
    RemoveLeftoversIn(folder, IsJournalTemporaryName);
}

JournalWriter::JournalWriter(RecoveryPlace place, FailureHandler onFailure, int commitDelayMs)
    : m_place(std::move(place))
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

bool JournalWriter::Flush()
{
    std::unique_lock lock(m_mutex);
    const quint64 target = m_queued;
    m_flushNow = true;
    m_wake.notify_all();
    m_done.wait(lock, [&] { return m_committed >= target; });
    return m_whole;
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
            if (const QString why = Create(*start); !why.isEmpty())
                Fail(why);
        } else if (auto* record = std::get_if<JournalRecord>(&job)) {
            if (record->type == RecordType::Facts)
                completeSize(record->facts);
            if (m_fd >= 0 && !m_failed && !WriteRecord(*record))
                Fail(JournalErrorReason(errno));
        } else {
            CloseFile(true);
            m_failed = false;
        }
    }
    if (m_fd >= 0 && !m_failed && m_dirty) {
        if (!FlushBuffer() || ::fdatasync(m_fd) != 0)
            Fail(JournalErrorReason(errno));
        m_dirty = false;
    }
}

QString JournalWriter::Create(Start& start)
{
    CheckedFolder folder = OpenRecoveryFolder(m_place, true);
    if (!folder.Ok())
        return folder.Reason();
    JournalHeader& h = start.header;
    completeSize(h.facts);
    // The edits replay onto the file only where the caller knows it holds the base text (the
    // load or save that made it took its identity and CRC); the file is not read again here.
    if (!h.snapshot && (h.basePath.isEmpty() || !BaseFileExists(h.baseFile) || !h.baseFile.crcKnown))
        h.snapshot = true;
    if (!h.snapshot && !start.baseSummed) {
        h.baseLength = start.baseText.size();
        h.baseTextCrc = StoredTextCrc(start.baseText);
    }
    const QString name = QStringLiteral("%1-%2-%3.journal").arg(h.createdMs).arg(h.pid).arg(++m_sequence);
    const QByteArray final = QFile::encodeName(name);
    const QByteArray temporary = '.' + final + ".new";
    const int dir = folder.fd.get();
    const int fd = ::openat(dir, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return JournalErrorReason(errno);
    auto abandon = [&] {
        const int error = errno;
        m_fd = -1;
        ::close(fd);
        ::unlinkat(dir, temporary.constData(), 0);
        return JournalErrorReason(error);
    };
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return abandon();
    m_fd = fd;
    m_buffer.clear();
    if (!WriteBuffered(EncodeStart(h)))
        return abandon();
    if (h.snapshot) {
        JournalRecord snapshot;
        snapshot.type = RecordType::Snapshot;
        snapshot.stored = std::move(start.baseText);
        if (!WriteRecord(snapshot))
            return abandon();
    }
    start.baseText = textbox::StoredText();
    if (!FlushBuffer() || ::fdatasync(fd) != 0)
        return abandon();
    if (::renameat(dir, temporary.constData(), dir, final.constData()) != 0)
        return abandon();
    // The new name must survive a power cut as well.
    ::fsync(dir);
    m_folder = std::move(folder.fd);
    m_name = final;
    std::lock_guard lock(m_mutex);
    m_path = m_place.Path() + QLatin1Char('/') + name;
    m_whole = true;
    return QString();
}

bool JournalWriter::WriteBuffered(QByteArrayView bytes)
{
    m_dirty = true;
    if (m_buffer.size() + bytes.size() > kBufferLimit && !FlushBuffer())
        return false;
    if (bytes.size() > kBufferLimit)
        return WriteAll(m_fd, bytes);
    m_buffer.append(bytes);
    return true;
}

bool JournalWriter::FlushBuffer()
{
    if (m_buffer.isEmpty())
        return true;
    const bool ok = WriteAll(m_fd, m_buffer);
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
    {
        std::lock_guard lock(m_mutex);
        m_path.clear();
        m_whole = false;
    }
    // Unlinked while still locked, so no other copy can take it in between.
    if (remove && m_folder.get() >= 0)
        ::unlinkat(m_folder.get(), m_name.constData(), 0);
    m_folder.reset();
    m_name.clear();
    ::close(m_fd);
    m_fd = -1;
}

void JournalWriter::Fail(const QString& reason)
{
    // The journal keeps what reached it; nothing more is written until the next Begin.
    m_failed = true;
    m_buffer.clear();
    m_dirty = false;
    {
        std::lock_guard lock(m_mutex);
        m_whole = false;
    }
    if (m_onFailure)
        m_onFailure(reason);
}

} // namespace quillet::recovery
