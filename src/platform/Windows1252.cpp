/*
 * Converts between UTF-16 text and one-byte text. Bytes 0x80..0x9F go through a 32-entry table,
 * and the other bytes equal their code points. Decoding widens that table to all 256 bytes and so
 * has no failing input, while encoding tries the direct ranges first, then searches the table, and
 * gives up at the first character without a byte.
 */
#include "platform/Windows1252.h"

namespace quillet {

namespace {

// Bytes 0x80..0x9F.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

// The byte for a character of U+0080..U+009F or above U+00FF, or -1 when there is none.
int SpecialByte(char16_t c)
{
    // The index is the offset from 0x80: U+201A at index 2 gives 0x82.
    for (int i = 0; i < 32; ++i) {
        if (kHigh1252[i] == c)
            return 0x80 + i;
    }
    return -1;
}

bool IsLatin1Byte(char16_t c)
{
    return c < 0x80 || (c >= 0xA0 && c <= 0xFF);
}

} // namespace

int Windows1252Byte(char32_t c)
{
    // This must come before the narrowing casts, which would turn U+10041 into 0x41.
    if (c > 0xFFFF)
        return -1;
    if (IsLatin1Byte(char16_t(c)))
        return int(c);
    return SpecialByte(char16_t(c));
}

QString DecodeWindows1252(QByteArrayView bytes)
{
    char16_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = char16_t(i);
    for (int i = 0; i < 32; ++i)
        table[0x80 + i] = kHigh1252[i];

    QString text(bytes.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i)
        out[i] = table[in[i]];
    return text;
}

QByteArray EncodeWindows1252(QStringView text, bool* ok)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    const char16_t* in = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (IsLatin1Byte(c)) {
            out[i] = static_cast<unsigned char>(c);
            continue;
        }
        const int b = SpecialByte(c);
        // Surrogate halves end up here too, so text with a character above U+FFFF fails as a
        // whole.
        if (b < 0) {
            *ok = false;
            return {};
        }
        out[i] = static_cast<unsigned char>(b);
    }
    *ok = true;
    return bytes;
}

} // namespace quillet
