/*
 * Lists the unread messages of a Maildir folder, reads one whole and marks one as read, working on
 * the files directly. FetchUnread gives each message a key, its subfolder and file name, which
 * ReadMessage and MarkRead take back later. Another program may rename the file in between, so
 * both pass the key through locate and hand back the current one. Senders and subjects are
 * remembered in m_seen by key, so a repeated fetch opens only files whose key was not in the last
 * successful listing.
 */
#include "mail/system/MaildirStore.h"

#include "mail/system/MailMime.h"
#include "platform/FileNames.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

namespace {

constexpr size_t kHeaderLimit = 256 * 1024;

// The header is filled only when known is false; a known entry takes its sender and subject from
// m_seen.
struct Entry {
    qint64 received = 0;
    QString key;
    std::string header;
    bool known = false;
};

// Reads a file's header only: up to the first blank line, never more than kHeaderLimit.
bool readHeader(int dirFd, const char* name, std::string& header, qint64& mtime)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO and O_NOFOLLOW refuses a symbolic link; the
    // fstat below then turns away whatever else is not a regular file.
    const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    mtime = st.st_mtime;
    header.clear();
    char buf[8192];
    size_t searchFrom = 0;
    while (header.size() < kHeaderLimit) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        header.append(buf, size_t(n));
        // Steps back three bytes so that a blank line split between two reads is still found:
        // after a first read of 8192 bytes the next search starts at 8189.
        const size_t from = searchFrom > 3 ? searchFrom - 3 : 0;
        const size_t lf = header.find("\n\n", from);
        const size_t crlf = header.find("\n\r\n", from);
        // npos is the largest size_t, so min picks the earlier blank line, or the only one found.
        // The blank line itself is kept: "A: b\n\nbody" gives lf 4 and end 6.
        const size_t end = std::min(lf == std::string::npos ? lf : lf + 2, crlf == std::string::npos ? crlf : crlf + 3);
        if (end != std::string::npos) {
            header.resize(end);
            break;
        }
        searchFrom = header.size();
    }
    ::close(fd);
    return true;
}

// Delivery time from the leading number of a Maildir file name, else -1.
qint64 deliveryTime(const char* name)
{
    qint64 v = 0;
    int digits = 0;
    for (const char* p = name; *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 11)
            return -1;
        v = v * 10 + (*p - '0');
    }
    // digits is also the index of the first character after the number. "1700000000.a" gives
    // 1700000000, while "17x" gives -1 because x is no separator.
    const char next = name[digits];
    if (digits == 0 || v == 0 || (next != '.' && next != '_' && next != ':' && next != '\0'))
        return -1;
    return v;
}

MailStatus missingFolder(const QString& root)
{
    return MailStatus::Failed(
        QStringLiteral("The mail folder %1 was not found (it needs the folders new and cur).").arg(root));
}

} // namespace

MaildirStore::MaildirStore(QString root)
    : m_root(std::move(root))
{
}

QString MaildirStore::FlagsOf(const QString& fileName)
{
    // In "123.a:2,FS" the marker is at 5 and the flags "FS" start at 8; a name without the marker
    // has no flags.
    const int info = fileName.lastIndexOf(QLatin1String(":2,"));
    return info < 0 ? QString() : fileName.mid(info + 3);
}

QString MaildirStore::UniqueOf(const QString& fileName)
{
    // The part before the colon stays the same when flags change, so locate can recognise a
    // renamed file by it.
    const int colon = fileName.indexOf(QLatin1Char(':'));
    return colon < 0 ? fileName : fileName.left(colon);
}

MailStatus MaildirStore::Check() const
{
    const QDir dir(m_root);
    if (m_root.isEmpty() || !dir.exists(QStringLiteral("new")) || !dir.exists(QStringLiteral("cur")))
        return missingFolder(m_root);
    return MailStatus::Ok();
}

MailStatus MaildirStore::FetchUnread(QVector<MailMessage>& messages)
{
    if (MailStatus s = Check(); !s)
        return s;
    std::vector<Entry> entries;
    const QByteArray root = QFile::encodeName(m_root);
    for (const char* sub : {"new", "cur"}) {
        const QByteArray path = root + '/' + sub;
        DIR* dir = ::opendir(path.constData());
        if (!dir)
            return MailStatus::Failed(QStringLiteral("The mail folder %1 could not be read: %2")
                                          .arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno))));
        const int dirFd = ::dirfd(dir);
        const bool isCur = sub[0] == 'c';
        while (dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            const QString name = DecodeFileName(QByteArrayView(e->d_name));
            if (isCur) {
                const QString flags = FlagsOf(name);
                // S is Maildir's flag for seen and T for trashed; files in new are not tested for
                // flags.
                if (flags.contains(QLatin1Char('S')) || flags.contains(QLatin1Char('T')))
                    continue;
            }
            Entry entry;
            entry.key = QLatin1String(sub) + QLatin1Char('/') + name;
            // A key from the last fetch saves opening the file. A renamed file has another key, so
            // its header is read again.
            if (auto it = m_seen.constFind(entry.key); it != m_seen.constEnd()) {
                entry.received = it->received;
                entry.known = true;
                entries.push_back(std::move(entry));
                continue;
            }
            qint64 mtime = 0;
            if (!readHeader(dirFd, e->d_name, entry.header, mtime))
                continue;
            const qint64 delivered = deliveryTime(e->d_name);
            entry.received = delivered > 0 ? delivered : mtime;
            entries.push_back(std::move(entry));
        }
        ::closedir(dir);
    }
    // Oldest first; messages of the same second are ordered by name, so the order does not depend
    // on readdir. mid(4) cuts off "new/" or "cur/", both four characters long.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.received != b.received)
            return a.received < b.received;
        return UniqueOf(a.key.mid(4)) < UniqueOf(b.key.mid(4));
    });
    QVector<MailMessage> out;
    out.reserve(int(entries.size()));
    // Built afresh from this listing, so messages since read, deleted or renamed drop out of the
    // memory.
    QHash<QString, Summary> seen;
    seen.reserve(int(entries.size()));
    for (Entry& e : entries) {
        Summary summary;
        if (e.known) {
            summary = m_seen.value(e.key);
        } else {
            const mailmime::HeaderSummary h = mailmime::SummariseHeader(e.header);
            summary = Summary{e.received, h.sender, h.subject};
        }
        MailMessage m;
        m.key = e.key;
        m.dateReceived = mailmime::FormatReceived(e.received);
        m.origDisplayName = summary.sender;
        m.subject = summary.subject;
        out.append(std::move(m));
        seen.insert(e.key, std::move(summary));
    }
    // Replaced only now, so a folder that could not be opened leaves both the caller's list and
    // the remembered summaries as they were.
    m_seen = std::move(seen);
    messages = std::move(out);
    return MailStatus::Ok();
}

QString MaildirStore::locate(const QString& key) const
{
    if (key.contains(QLatin1String("..")) || key.count(QLatin1Char('/')) != 1)
        return QString();
    const QByteArray root = QFile::encodeName(m_root) + '/';
    struct stat st;
    if (::stat(QByteArray(root + EncodeFileName(key)).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return key;
    // Another mail program may have moved it to cur/ or changed its flags.
    const QString unique = UniqueOf(key.mid(4));
    for (const char* sub : {"cur", "new"}) {
        DIR* dir = ::opendir(QByteArray(root + sub).constData());
        if (!dir)
            continue;
        QString found;
        while (const dirent* e = ::readdir(dir)) {
            const QString n = DecodeFileName(QByteArrayView(e->d_name));
            if (UniqueOf(n) == unique && ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
                found = QLatin1String(sub) + QLatin1Char('/') + n;
                break;
            }
        }
        ::closedir(dir);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

MailStatus MaildirStore::ReadMessage(QString& key, std::string& raw)
{
    if (MailStatus s = Check(); !s)
        return s;
    const QString found = locate(key);
    if (found.isEmpty())
        return MailStatus::Failed(QStringLiteral("The message is no longer in the mail folder %1.").arg(m_root));
    const QByteArray path = QFile::encodeName(m_root) + '/' + EncodeFileName(found);
    const QString shownPath = QString::fromUtf8(path);
    QFile file;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return MailStatus::Failed(QStringLiteral("The message %1 could not be read: %2")
                                      .arg(shownPath, QString::fromLocal8Bit(std::strerror(errno))));
    // On success the QFile owns fd and closes it when destroyed; on failure it is still ours to
    // close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return MailStatus::Failed(
            QStringLiteral("The message %1 could not be read: %2").arg(shownPath, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    raw.assign(bytes.constData(), size_t(bytes.size()));
    key = found;
    return MailStatus::Ok();
}

MailStatus MaildirStore::MarkRead(QString& key)
{
    const QString found = locate(key);
    if (found.isEmpty())
        return MailStatus::Failed(QStringLiteral("The message is no longer in the mail folder %1.").arg(m_root));
    const QString name = found.mid(4);
    QString flags = FlagsOf(name);
    // Already marked, perhaps by another program: no rename is needed, only the current key.
    if (found.startsWith(QLatin1String("cur/")) && flags.contains(QLatin1Char('S'))) {
        key = found;
        return MailStatus::Ok();
    }
    flags += QLatin1Char('S');
    // Maildir wants the flags in ASCII order: "cur/123.a:2,FT" becomes "cur/123.a:2,FST", and
    // "new/123.a" becomes "cur/123.a:2,S".
    std::sort(flags.begin(), flags.end());
    const QString target = QStringLiteral("cur/") + UniqueOf(name) + QStringLiteral(":2,") + flags;
    const QByteArray from = QFile::encodeName(m_root) + '/' + EncodeFileName(found);
    const QByteArray to = QFile::encodeName(m_root) + '/' + EncodeFileName(target);
    if (::rename(from.constData(), to.constData()) != 0)
        return MailStatus::Failed(QStringLiteral("The message could not be marked as read: %1")
                                      .arg(QString::fromLocal8Bit(std::strerror(errno))));
    // Changed only after the rename succeeded. An entry in m_seen under the old key stays until
    // the next fetch, which skips the file for its S flag and so drops it.
    key = target;
    return MailStatus::Ok();
}

} // namespace quillet
