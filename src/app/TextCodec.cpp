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

} // namespace quillet
