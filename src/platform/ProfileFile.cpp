#include "platform/ProfileFile.h"

#include "platform/Windows1252.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace quillet {

namespace {

// One line of the file: [begin, contentEnd) is its text, [contentEnd, end) its line end.
struct Line {
    qsizetype begin = 0;
    qsizetype contentEnd = 0;
    qsizetype end = 0;
};

// Only LF ends a line; a CR before it belongs to the line end, a lone CR is line text.
QList<Line> SplitLines(const QByteArray& bytes)
{
    QList<Line> lines;
    qsizetype begin = 0;
    while (begin < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', begin);
        Line line;
        line.begin = begin;
        if (lf < 0) {
            line.contentEnd = line.end = bytes.size();
        } else {
            line.end = lf + 1;
            line.contentEnd = (lf > begin && bytes.at(lf - 1) == '\r') ? lf - 1 : lf;
        }
        lines.append(line);
        begin = line.end;
    }
    return lines;
}

// The blanks the private-profile calls trim (C isspace, less the LF that ends the line).
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

QStringView TrimBlanks(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && IsBlank(text.at(from)))
        ++from;
    while (to > from && IsBlank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

QString DecodeLine(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return DecodeWindows1252(bytes);
}

QByteArrayView FirstNonBlank(QByteArrayView content)
{
    qsizetype i = 0;
    while (i < content.size() && IsBlank(QChar(content[i])))
        ++i;
    return content.sliced(i);
}

// A line is a header when it starts with "[" and has a "]" after it; the name runs to the
// last "]" so that paths holding "]" survive.
bool IsHeader(QByteArrayView content)
{
    const QByteArrayView text = FirstNonBlank(content);
    return !text.isEmpty() && text.front() == '[' && text.lastIndexOf(']') > 0;
}

QString HeaderName(QByteArrayView content)
{
    const QString text = DecodeLine(FirstNonBlank(content));
    return TrimBlanks(QStringView(text).mid(1, text.lastIndexOf(u']') - 1)).toString();
}

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section and a key of it are in the file; -1 for what is missing.
struct Place {
    qsizetype header = -1;
    qsizetype lastKeyLine = -1;
    qsizetype keyLine = -1;
    QString keyLineText; // the decoded text of keyLine
};

class Profile {
public:
    explicit Profile(QByteArray fileBytes)
        : bytes(std::move(fileBytes))
        , lines(SplitLines(bytes))
    {
    }

    // A UTF-8 byte-order mark left by an editor is not part of the first line's text.
    QByteArrayView Content(qsizetype index) const
    {
        const Line& line = lines.at(index);
        QByteArrayView content(bytes.constData() + line.begin, line.contentEnd - line.begin);
        if (index == 0 && content.startsWith("\xEF\xBB\xBF"))
            content = content.sliced(3);
        return content;
    }

    Place Find(const QString& section, const QString& key) const
    {
        Place place;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArrayView content = Content(i);
            if (IsHeader(content)) {
                if (place.header >= 0)
                    break; // only the first matching section counts
                if (SameName(HeaderName(content), section))
                    place.header = i;
                continue;
            }
            if (place.header < 0 || !content.contains('='))
                continue;
            place.lastKeyLine = i;
            if (place.keyLine >= 0)
                continue;
            QString text = DecodeLine(content);
            if (SameName(TrimBlanks(QStringView(text).left(text.indexOf(u'='))), key)) {
                place.keyLine = i;
                place.keyLineText = std::move(text);
            }
        }
        return place;
    }

    // The line end the file already uses, for the lines we add.
    QByteArray LineEnd() const
    {
        const qsizetype lf = bytes.indexOf('\n');
        if (lf < 0)
            return QByteArrayLiteral("\r\n");
        return (lf > 0 && bytes.at(lf - 1) == '\r') ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    }

    QByteArray bytes;
    QList<Line> lines;
};

QString CutToBuffer(QString text, int bufferSize)
{
    const qsizetype room = qMax(0, bufferSize - 1);
    if (text.size() <= room)
        return text;
    qsizetype keep = room;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep; // never leave half a character
    text.truncate(keep);
    return text;
}

bool HasLineBreakOrNul(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(u'\0'));
}

bool CanHold(const QString& text)
{
    return !HasLineBreakOrNul(text) && text.isValidUtf16();
}

bool IsTrimmed(const QString& text)
{
    return TrimBlanks(text).size() == text.size();
}

bool CanHoldSection(const QString& section)
{
    return CanHold(section) && IsTrimmed(section);
}

bool CanHoldKey(const QString& key)
{
    return !key.isEmpty() && CanHold(key) && IsTrimmed(key) && !key.contains(u'=') && !key.startsWith(u'[');
}

// Reading drops surrounding blanks and one pair of double quotes, so a value that would lose
// either is written in quotes and reads back as given.
QString QuotedIfNeeded(const QString& value)
{
    const bool quoted = value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
    if (quoted || !IsTrimmed(value))
        return u'"' + value + u'"';
    return value;
}

QByteArray EncodeValue(const QString& value)
{
    return QuotedIfNeeded(value).toUtf8();
}

bool IsUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    [[maybe_unused]] const QString decoded = utf8.decode(bytes);
    return !utf8.hasError();
}

// A key line with its value replaced, in one encoding, since each line is decoded as a whole.
// A line in the old code page keeps it when the value fits; otherwise the whole line becomes
// UTF-8. (Its kept part ends in "=" or a blank, so it stays invalid UTF-8 whatever follows.)
QByteArray KeyLineWithValue(QByteArrayView kept, const QString& value)
{
    if (IsUtf8(kept))
        return kept.toByteArray() + EncodeValue(value);
    bool fits = false;
    const QByteArray inCodePage = EncodeWindows1252(QuotedIfNeeded(value), &fits);
    if (fits)
        return kept.toByteArray() + inCodePage;
    return DecodeWindows1252(kept).toUtf8() + EncodeValue(value);
}

// The value ends at a NUL, as a C string in a fixed buffer would.
QString ValueOf(const QString& keyLineText)
{
    QStringView value = QStringView(keyLineText).sliced(keyLineText.indexOf(u'=') + 1);
    if (const qsizetype nul = value.indexOf(QChar(u'\0')); nul >= 0)
        value.truncate(nul);
    value = TrimBlanks(value);
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        value = value.sliced(1, value.size() - 2);
    return value.toString();
}

// Only a regular file is read: a folder, a pipe or a device at the path would fail or never end.
bool ReadFile(const QString& path, QByteArray& bytes)
{
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// Held from reading the settings file to replacing it, so that two running copies never
// write back an old copy over each other's change. An flock on the file itself dies with
// its holder, so a copy that was killed never stands in the way. The file is replaced by a
// rename, so a lock taken on the file that was there before counts for nothing: the taker
// looks again and locks the new one.
class SettingsLock {
public:
    ~SettingsLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Waits a second at most: the window must keep answering, and another copy's write takes
    // milliseconds. A copy stopped while it holds the lock makes this fail.
    bool Take(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        for (;;) {
            // Not blocking: a pipe at the path must not hang the open.
            const int fd = ::open(name.constData(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
            if (fd < 0 || !Lock(fd, deadline))
                return false;
            struct stat held {};
            struct stat now {};
            if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &now) == 0 && held.st_dev == now.st_dev &&
                held.st_ino == now.st_ino) {
                m_fd = fd;
                return true;
            }
            ::close(fd);
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
        }
    }

private:
    // A waiting flock, woken in turn when the holder lets go, which polling would keep
    // missing while another copy writes again and again. It waits on a thread of its own, so
    // that the wait can end at the deadline; a lock that comes after that is let go at once.
    struct Attempt {
        std::mutex mutex;
        std::condition_variable settled;
        bool done = false;
        bool locked = false;
        bool abandoned = false;
    };

    // Takes the lock on fd, or closes fd and returns false.
    static bool Lock(int fd, std::chrono::steady_clock::time_point deadline)
    {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK) {
            ::close(fd);
            return false;
        }
        auto attempt = std::make_shared<Attempt>();
        std::thread([attempt, fd] {
            int result = 0;
            do
                result = ::flock(fd, LOCK_EX);
            while (result != 0 && errno == EINTR);
            const std::lock_guard<std::mutex> guard(attempt->mutex);
            attempt->done = true;
            attempt->locked = result == 0;
            if (attempt->abandoned)
                ::close(fd);
            attempt->settled.notify_all();
        }).detach();
        std::unique_lock<std::mutex> guard(attempt->mutex);
        if (!attempt->settled.wait_until(guard, deadline, [&attempt] { return attempt->done; })) {
            attempt->abandoned = true;
            return false;
        }
        if (!attempt->locked)
            ::close(fd);
        return attempt->locked;
    }

    int m_fd = -1;
};

} // namespace

ProfileFile::ProfileFile(QString path)
    : m_path(std::move(path))
{
}

QString ProfileFile::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/QUILLET.INI");
}

const QString& ProfileFile::Path() const
{
    return m_path;
}

QString ProfileFile::GetString(const QString& section, const QString& key, const QString& def, int bufferSize) const
{
    QByteArray bytes;
    if (key.isEmpty() || !ReadFile(m_path, bytes))
        return CutToBuffer(def, bufferSize);
    const Profile profile(std::move(bytes));
    const Place place = profile.Find(section, key);
    if (place.keyLine < 0)
        return CutToBuffer(def, bufferSize);
    return CutToBuffer(ValueOf(place.keyLineText), bufferSize);
}

bool ProfileFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (m_path.isEmpty() || !CanHoldSection(section) || !CanHoldKey(key) || !CanHold(value))
        return false;

    QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    SettingsLock lock;
    if (!lock.Take(m_path))
        return false;

    // Everything is read again under the lock.
    info.refresh();
    QByteArray old;
    if (info.exists()) {
        // A file without its owner's write bit is read-only, as the Windows attribute is,
        // even to root, who could otherwise replace it.
        if (!info.isFile() || !info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))
            return false;
        if (!ReadFile(m_path, old))
            return false;
    }

    const Profile profile(std::move(old));
    const QByteArray& bytes = profile.bytes;
    const QByteArray eol = profile.LineEnd();
    const QByteArray encodedValue = EncodeValue(value);
    const Place place = profile.Find(section, key);

    QByteArray updated;
    if (place.keyLine >= 0) {
        // Keep the key as spelled in the file and the blanks after "=": only the value changes.
        const Line& line = profile.lines.at(place.keyLine);
        qsizetype valueBegin = bytes.indexOf('=', line.begin) + 1;
        while (valueBegin < line.contentEnd && IsBlank(QChar(bytes.at(valueBegin))))
            ++valueBegin;
        const QByteArrayView kept(bytes.constData() + line.begin, valueBegin - line.begin);
        updated = bytes.left(line.begin) + KeyLineWithValue(kept, value) + bytes.sliced(line.contentEnd);
    } else if (place.header >= 0) {
        // The new key follows the section's last key, so blank lines and comments that lead
        // into the next section stay with it.
        const qsizetype after = place.lastKeyLine >= 0 ? place.lastKeyLine : place.header;
        const Line& line = profile.lines.at(after);
        const QByteArray newLine = key.toUtf8() + '=' + encodedValue + eol;
        if (line.end == line.contentEnd) // the file's last line, without a line end
            updated = bytes + eol + newLine;
        else
            updated = bytes.left(line.end) + newLine + bytes.sliced(line.end);
    } else {
        updated = bytes;
        if (!updated.isEmpty() && !updated.endsWith('\n'))
            updated += eol;
        updated += '[' + section.toUtf8() + ']' + eol + key.toUtf8() + '=' + encodedValue + eol;
    }

    // QSaveFile writes beside the file and renames over it, keeping its permissions and
    // following a symbolic link. Through its buffer a short write on a full disk still
    // commits, so write unbuffered, where write() reports what really reached the file.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(updated) != updated.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace quillet
