#include "textbox/TextCodec.h"

#include "platform/Windows1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace quillet {

namespace {

constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};

} // namespace

LineEnd FirstLineEnd(QStringView text)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == u'\n')
            return LineEnd::Lf;
        if (p[i] == u'\r')
            return (i + 1 < n && p[i + 1] == u'\n') ? LineEnd::CrLf : LineEnd::Cr;
    }
    return LineEnd::CrLf;
}

namespace {

// Where a chunk of UTF-8 can end without cutting a sequence in two: before the lead byte of
// a sequence that the chunk does not hold whole.
qsizetype CompleteUtf8(const char* data, qsizetype n)
{
    qsizetype i = n - 1;
    while (i > 0 && i > n - 4 && (uchar(data[i]) & 0xC0) == 0x80)
        --i;
    if (i < 0)
        return n;
    const uchar lead = uchar(data[i]);
    const qsizetype need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return i + need > n ? i : n;
}

bool ReadFull(const std::function<qint64(char*, qint64)>& read, char* data, qint64 size, qint64* got)
{
    *got = 0;
    while (*got < size) {
        const qint64 n = read(data + *got, size - *got);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        *got += n;
    }
    return true;
}

} // namespace

bool DecodeDocumentStream(const std::function<qint64(char* data, qint64 size)>& read,
                          const std::function<bool()>& rewind, qint64 sizeHint, DecodedText& result, qint64 chunk)
{
    chunk = std::max<qint64>(chunk, 4);
    QString text;
    text.reserve(qsizetype(std::max<qint64>(sizeHint, 0)));
    QByteArray buffer(qsizetype(chunk), Qt::Uninitialized);
    qsizetype carried = 0; // bytes of an unfinished sequence kept for the next chunk
    bool first = true, utf8 = true, bom = false;
    for (;;) {
        qint64 got;
        if (!ReadFull(read, buffer.data() + carried, chunk - carried, &got))
            return false;
        const qsizetype have = carried + qsizetype(got);
        const bool last = got == 0 || have < chunk;
        qsizetype from = 0;
        if (first) {
            first = false;
            bom = have >= 3 && std::memcmp(buffer.constData(), kBom, 3) == 0;
            from = bom ? 3 : 0;
        }
        const qsizetype usable = last ? have : CompleteUtf8(buffer.constData(), have);
        // Each piece decodes on its own, so a truncated or broken sequence is an error.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        text += decoder.decode(QByteArrayView(buffer.constData() + from, usable - from));
        if (decoder.hasError()) {
            utf8 = false;
            break;
        }
        carried = have - usable;
        std::memmove(buffer.data(), buffer.constData() + usable, size_t(carried));
        if (last)
            break;
    }
    if (utf8) {
        result.text = std::move(text);
        result.encoding = bom ? TextEncoding::Utf8Bom : TextEncoding::Utf8;
    } else {
        // Windows-1252 from the first byte: a mark followed by invalid UTF-8 stays
        // part of the text, which is the only way such a file can come back unchanged.
        text.clear();
        if (!rewind())
            return false;
        for (;;) {
            qint64 got;
            if (!ReadFull(read, buffer.data(), chunk, &got))
                return false;
            if (got == 0)
                break;
            text += DecodeWindows1252(QByteArrayView(buffer.constData(), qsizetype(got)));
        }
        result.text = std::move(text);
        result.encoding = TextEncoding::Windows1252;
    }
    result.firstLineEnd = FirstLineEnd(result.text);
    return true;
}

DecodedText DecodeDocument(const QByteArray& bytes)
{
    qint64 at = 0;
    const auto read = [&bytes, &at](char* data, qint64 size) {
        const qint64 n = std::min(size, qint64(bytes.size()) - at);
        std::memcpy(data, bytes.constData() + at, size_t(n));
        at += n;
        return n;
    };
    const auto rewind = [&at] {
        at = 0;
        return true;
    };
    // A chunk one byte larger than the bytes takes them in one piece.
    DecodedText result;
    DecodeDocumentStream(read, rewind, bytes.size(), result, std::min(qint64(bytes.size()) + 1, kDecodeChunk));
    return result;
}

namespace {

// Half a character (a lone surrogate, as an edit may leave) is written as U+FFFD wherever
// it stands. The stateful encoder does so inside the text, but keeps a high surrogate at the
// very end waiting for its other half, which never comes: that one is written here.
QByteArray Utf8Ending(QStringView text)
{
    if (!text.isEmpty() && text.back().isHighSurrogate())
        return QByteArrayLiteral("\xEF\xBF\xBD");
    return QByteArray();
}

} // namespace

bool StreamDocument(const std::function<bool(const std::function<bool(QStringView)>&)>& forEachSpan,
                    TextEncoding encoding, const std::function<bool(QByteArrayView)>& sink, TextEncoding* used)
{
    constexpr qsizetype kSlice = qsizetype(1) << 20;
    auto slices = [&](const std::function<bool(QStringView)>& each) {
        return forEachSpan([&](QStringView span) {
            for (qsizetype at = 0; at < span.size(); at += kSlice) {
                if (!each(span.mid(at, kSlice)))
                    return false;
            }
            return true;
        });
    };
    if (encoding == TextEncoding::Windows1252) {
        // Whether the code page holds every character is known only at the end, so it is
        // found out before a byte is written.
        bool fits = true;
        slices([&](QStringView slice) {
            EncodeWindows1252(slice, &fits);
            return fits;
        });
        if (fits) {
            if (used)
                *used = TextEncoding::Windows1252;
            bool ok = true;
            return slices([&](QStringView slice) { return sink(EncodeWindows1252(slice, &ok)); });
        }
        encoding = TextEncoding::Utf8;
    }
    if (used)
        *used = encoding;
    if (encoding == TextEncoding::Utf8Bom && !sink(QByteArrayView(reinterpret_cast<const char*>(kBom), 3)))
        return false;
    // Stateful, so a surrogate pair split between two slices is encoded as one character.
    QStringEncoder encoder(QStringEncoder::Utf8);
    QStringView lastSlice;
    const bool written = slices([&](QStringView slice) {
        lastSlice = slice;
        return sink(QByteArray(encoder.encode(slice)));
    });
    return written && sink(Utf8Ending(lastSlice));
}

EncodedText EncodeDocument(const QString& text, TextEncoding encoding)
{
    EncodedText result;
    result.bytes.reserve(text.size() + 3);
    StreamDocument([&text](const std::function<bool(QStringView)>& visit) { return visit(text); }, encoding,
                   [&result](QByteArrayView slice) {
                       result.bytes.append(slice);
                       return true;
                   },
                   &result.encoding);
    return result;
}

} // namespace quillet
