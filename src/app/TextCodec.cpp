#include "app/TextCodec.h"

#include "platform/Windows1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

namespace quillet {

namespace {

constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};

bool HasBom(const QByteArray& bytes)
{
    return bytes.size() >= 3 && std::memcmp(bytes.constData(), kBom, 3) == 0;
}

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

DecodedText DecodeDocument(const QByteArray& bytes)
{
    DecodedText result;
    const qsizetype skip = HasBom(bytes) ? 3 : 0;
    // One pass: Qt's decoder flags overlong forms, surrogates, values above U+10FFFF and
    // truncated sequences. A second mark after the first stays a character of the text.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(bytes).sliced(skip));
    if (!decoder.hasError()) {
        result.text = std::move(text);
        result.encoding = skip ? TextEncoding::Utf8Bom : TextEncoding::Utf8;
    } else {
        // Also a byte-order mark followed by invalid UTF-8: the mark's three bytes then stay
        // part of the text, which is the only way such a file can come back unchanged.
        text = QString();
        result.text = DecodeWindows1252(bytes);
        result.encoding = TextEncoding::Windows1252;
    }
    result.firstLineEnd = FirstLineEnd(result.text);
    return result;
}

EncodedText EncodeDocument(const QString& text, TextEncoding encoding)
{
    EncodedText result;
    if (encoding == TextEncoding::Windows1252) {
        bool ok = false;
        result.bytes = EncodeWindows1252(text, &ok);
        if (ok) {
            result.encoding = TextEncoding::Windows1252;
            return result;
        }
        encoding = TextEncoding::Utf8;
    }
    result.encoding = encoding;
    if (encoding == TextEncoding::Utf8Bom) {
        // The encoder writes its mark only in front of some text.
        QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::WriteBom);
        result.bytes =
            text.isEmpty() ? QByteArray(reinterpret_cast<const char*>(kBom), 3) : QByteArray(encoder.encode(text));
    } else {
        result.bytes = text.toUtf8();
    }
    return result;
}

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
    return slices([&](QStringView slice) { return sink(QByteArray(encoder.encode(slice))); });
}

} // namespace quillet
