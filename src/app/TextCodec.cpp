#include "app/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

namespace quillet {

namespace {

// Bytes 0x80..0x9F of Windows-1252; the five undefined ones map to the C1 control of the
// same number so that decoding never loses a byte.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

// The byte for a character of U+0080..U+009F or above U+00FF, or -1 when there is none.
int SpecialByte1252(char16_t c)
{
    for (int i = 0; i < 32; ++i) {
        if (kHigh1252[i] == c)
            return 0x80 + i;
    }
    return -1;
}

constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};

bool HasBom(const QByteArray& bytes)
{
    return bytes.size() >= 3 && std::memcmp(bytes.constData(), kBom, 3) == 0;
}

QString Decode1252(const QByteArray& bytes)
{
    char16_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = char16_t(i);
    for (int i = 0; i < 32; ++i)
        table[0x80 + i] = kHigh1252[i];

    QString text(bytes.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i)
        out[i] = table[in[i]];
    return text;
}

QByteArray Encode1252(QStringView text, bool* ok)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    const char16_t* in = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out[i] = static_cast<unsigned char>(c);
            continue;
        }
        const int b = SpecialByte1252(c);
        if (b < 0) {
            *ok = false;
            return {};
        }
        out[i] = static_cast<unsigned char>(b);
    }
    *ok = true;
    return bytes;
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

bool FitsWindows1252(QStringView text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            continue;
        if (SpecialByte1252(c) < 0)
            return false;
    }
    return true;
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
        result.text = Decode1252(bytes);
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
        result.bytes = Encode1252(text, &ok);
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
