#include "platform/FileNames.h"

#include <QFile>

#include <dirent.h>

#include <memory>

namespace quillet {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kReplacement = 0xFFFD;

// Whether name[i] stands for a stray byte. The second half of a surrogate pair can fall in
// the same range (U+1F480 is D83D DC80), so a unit right after a high surrogate never does.
bool IsEscapedByte(QStringView name, qsizetype i)
{
    const char16_t c = name.at(i).unicode();
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF && (i == 0 || !name.at(i - 1).isHighSurrogate());
}

// The length of the valid UTF-8 sequence at the start of bytes, or 0.
qsizetype Utf8SequenceLength(QByteArrayView bytes)
{
    const auto b = [&bytes](qsizetype i) { return uchar(bytes.at(i)); };
    const uchar lead = b(0);
    qsizetype length = 0;
    char32_t min = 0;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for length 2, 3 or 4. C3
    // A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t code = lead & (0x7F >> length);
    for (qsizetype i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (b(i) & 0x3F);
    }
    // Overlong forms fail here: C0 AF decodes to 0x2F, below the two-byte minimum of 0x80.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString DecodeFileName(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype n = Utf8SequenceLength(bytes.sliced(i));
        if (n == 0) {
            // Just one byte is consumed, so decoding resumes right after it: E2 41 becomes U+DCE2
            // and 'A'.
            name.append(QChar(char16_t(kEscapeBase + uchar(bytes.at(i)))));
            ++i;
        } else {
            name.append(QString::fromUtf8(bytes.sliced(i, n)));
            i += n;
        }
    }
    return name;
}

QByteArray EncodeFileName(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype from = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !IsEscapedByte(name, i))
            continue;
        bytes.append(name.sliced(from, i - from).toUtf8());
        if (i < name.size())
            bytes.append(char(name.at(i).unicode() - kEscapeBase));
        from = i + 1;
    }
    return bytes;
}

QString ShownFileName(QStringView name)
{
    QString shown = name.toString();
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (IsEscapedByte(name, i))
            shown[i] = QChar(kReplacement);
    }
    return shown;
}

QStringList FileNameArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(DecodeFileName(QByteArrayView(argv[i])));
    return arguments;
}

QString RealFileName(const QString& shownPath)
{
    if (!shownPath.contains(QChar(kReplacement)))
        return shownPath;
    const QStringList parts = shownPath.split(QLatin1Char('/'));
    QString real;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        QString chosen = part;
        if (part.contains(QChar(kReplacement))) {
            // Earlier parts are already resolved in real, so its bytes name the folder to search.
            // In an absolute path real is still empty at the first name, which lies in the root.
            const QByteArray folder = EncodeFileName(real.isEmpty() ? QStringLiteral("/") : real);
            const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), ::closedir);
            int matches = 0;
            // A folder that cannot be opened leaves matches at 0, so the shown part is kept.
            while (dir) {
                const dirent* entry = ::readdir(dir.get());
                if (!entry)
                    break;
                // As the dialog decoded it, a run of bad bytes to one replacement character.
                if (QFile::decodeName(entry->d_name) == part) {
                    chosen = DecodeFileName(QByteArrayView(entry->d_name));
                    ++matches;
                }
            }
            // Two entries that look alike cannot be told apart: keep what was shown.
            if (matches != 1)
                chosen = part;
        }
        if (i > 0)
            real += QLatin1Char('/');
        real += chosen;
    }
    return real;
}

} // namespace quillet
