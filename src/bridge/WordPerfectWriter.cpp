/*
 * Builds a WordPerfect 5.1 document from plain text as one byte array: a fixed 66-byte prefix,
 * then the text as characters and function codes. Each paragraph from SplitParagraphs is walked
 * with ForEachCharacter, which passes a surrogate pair as one character. A tab becomes a function
 * placed by the number of tabs before it, and any other character takes the first form that fits:
 * its ASCII byte, a single-byte code, an extended character from the table, or a question mark.
 * The table is built on first use and shared by later calls.
 */
#include "bridge/WordPerfectWriter.h"

#include "bridge/WriterText.h"

#include <QHash>

namespace quillet {

namespace {

// Brackets an extended character: this byte, the code, the set, then this byte again.
constexpr unsigned char kExtendedCharacter = 0xC0;
// Opens and closes the nine-byte tab function; the ASCII tab byte itself is not written to the
// text.
constexpr unsigned char kTab = 0xC1;
constexpr unsigned char kHardReturn = 0x0A;
constexpr unsigned char kHardPage = 0x0C;
constexpr unsigned char kHardSpace = 0xA0;
// The byte is not the Unicode value: U+00AD is written as 0xAC, while U+00AC, the not sign, has to
// go through the table to set 6.
constexpr unsigned char kSoftHyphen = 0xAC;

// WordPerfect's units: 1200 to the inch. Its default page has a one-inch margin and tab
// stops every half inch.
constexpr int kLeftMargin = 1200;
constexpr int kTabStep = 600;

// One row of the mapping: a Unicode character and the set and code that stand for it. Set and code
// each fit in a byte, which lets characterTable pack both into 16 bits.
struct WpCharacter {
    char32_t unicode;
    unsigned char set;
    unsigned char code;
};

// Set 1 is multinational (accented letters and spacing accents), set 4 typographic
// symbols, set 6 mathematical and scientific symbols.
// clang-format off
constexpr WpCharacter kCharacters[] = {
    // Spacing accents and signs of set 1.
    {0x00B7, 1, 1}, {0x02DC, 1, 2}, {0x02C6, 1, 3}, {0x00B4, 1, 6}, {0x00A8, 1, 7}, {0x00AF, 1, 8},
    {0x00B0, 1, 14}, {0x00B8, 1, 17},
    // Letters of set 1.
    {0x00DF, 1, 23}, {0x0138, 1, 24}, {0x00C1, 1, 26}, {0x00E1, 1, 27}, {0x00C2, 1, 28}, {0x00E2, 1, 29},
    {0x00C4, 1, 30}, {0x00E4, 1, 31}, {0x00C0, 1, 32}, {0x00E0, 1, 33}, {0x00C5, 1, 34}, {0x00E5, 1, 35},
    {0x00C6, 1, 36}, {0x00E6, 1, 37}, {0x00C7, 1, 38}, {0x00E7, 1, 39}, {0x00C9, 1, 40}, {0x00E9, 1, 41},
    {0x00CA, 1, 42}, {0x00EA, 1, 43}, {0x00CB, 1, 44}, {0x00EB, 1, 45}, {0x00C8, 1, 46}, {0x00E8, 1, 47},
    {0x00CD, 1, 48}, {0x00ED, 1, 49}, {0x00CE, 1, 50}, {0x00EE, 1, 51}, {0x00CF, 1, 52}, {0x00EF, 1, 53},
    {0x00CC, 1, 54}, {0x00EC, 1, 55}, {0x00D1, 1, 56}, {0x00F1, 1, 57}, {0x00D3, 1, 58}, {0x00F3, 1, 59},
    {0x00D4, 1, 60}, {0x00F4, 1, 61}, {0x00D6, 1, 62}, {0x00F6, 1, 63}, {0x00D2, 1, 64}, {0x00F2, 1, 65},
    {0x00DA, 1, 66}, {0x00FA, 1, 67}, {0x00DB, 1, 68}, {0x00FB, 1, 69}, {0x00DC, 1, 70}, {0x00FC, 1, 71},
    {0x00D9, 1, 72}, {0x00F9, 1, 73}, {0x0178, 1, 74}, {0x00FF, 1, 75}, {0x00C3, 1, 76}, {0x00E3, 1, 77},
    {0x0110, 1, 78}, {0x0111, 1, 79}, {0x00D8, 1, 80}, {0x00F8, 1, 81}, {0x00D5, 1, 82}, {0x00F5, 1, 83},
    {0x00DD, 1, 84}, {0x00FD, 1, 85}, {0x00D0, 1, 86}, {0x00F0, 1, 87}, {0x00DE, 1, 88}, {0x00FE, 1, 89},
    {0x0102, 1, 90}, {0x0103, 1, 91}, {0x0100, 1, 92}, {0x0101, 1, 93}, {0x0104, 1, 94}, {0x0105, 1, 95},
    {0x0106, 1, 96}, {0x0107, 1, 97}, {0x010C, 1, 98}, {0x010D, 1, 99}, {0x0108, 1, 100}, {0x0109, 1, 101},
    {0x010A, 1, 102}, {0x010B, 1, 103}, {0x010E, 1, 104}, {0x010F, 1, 105}, {0x011A, 1, 106}, {0x011B, 1, 107},
    {0x0116, 1, 108}, {0x0117, 1, 109}, {0x0112, 1, 110}, {0x0113, 1, 111}, {0x0118, 1, 112}, {0x0119, 1, 113},
    {0x01F4, 1, 114}, {0x01F5, 1, 115}, {0x011E, 1, 116}, {0x011F, 1, 117}, {0x01E6, 1, 118}, {0x01E7, 1, 119},
    {0x0122, 1, 120}, {0x0123, 1, 121}, {0x011C, 1, 122}, {0x011D, 1, 123}, {0x0120, 1, 124}, {0x0121, 1, 125},
    {0x0124, 1, 126}, {0x0125, 1, 127}, {0x0126, 1, 128}, {0x0127, 1, 129}, {0x0130, 1, 130}, {0x012A, 1, 132},
    {0x012B, 1, 133}, {0x012E, 1, 134}, {0x012F, 1, 135}, {0x0128, 1, 136}, {0x0129, 1, 137}, {0x0132, 1, 138},
    {0x0133, 1, 139}, {0x0134, 1, 140}, {0x0135, 1, 141}, {0x0136, 1, 142}, {0x0137, 1, 143}, {0x0139, 1, 144},
    {0x013A, 1, 145}, {0x013D, 1, 146}, {0x013E, 1, 147}, {0x013B, 1, 148}, {0x013C, 1, 149}, {0x013F, 1, 150},
    {0x0140, 1, 151}, {0x0141, 1, 152}, {0x0142, 1, 153}, {0x0143, 1, 154}, {0x0144, 1, 155}, {0x0149, 1, 157},
    {0x0147, 1, 158}, {0x0148, 1, 159}, {0x0145, 1, 160}, {0x0146, 1, 161}, {0x0150, 1, 162}, {0x0151, 1, 163},
    {0x014C, 1, 164}, {0x014D, 1, 165}, {0x0152, 1, 166}, {0x0153, 1, 167}, {0x0154, 1, 168}, {0x0155, 1, 169},
    {0x0158, 1, 170}, {0x0159, 1, 171}, {0x0156, 1, 172}, {0x0157, 1, 173}, {0x015A, 1, 174}, {0x015B, 1, 175},
    {0x0160, 1, 176}, {0x0161, 1, 177}, {0x015E, 1, 178}, {0x015F, 1, 179}, {0x015C, 1, 180}, {0x015D, 1, 181},
    {0x0164, 1, 182}, {0x0165, 1, 183}, {0x0162, 1, 184}, {0x0163, 1, 185}, {0x0166, 1, 186}, {0x0167, 1, 187},
    {0x016C, 1, 188}, {0x016D, 1, 189}, {0x0170, 1, 190}, {0x0171, 1, 191}, {0x016A, 1, 192}, {0x016B, 1, 193},
    {0x0172, 1, 194}, {0x0173, 1, 195}, {0x016E, 1, 196}, {0x016F, 1, 197}, {0x0168, 1, 198}, {0x0169, 1, 199},
    {0x0174, 1, 200}, {0x0175, 1, 201}, {0x0176, 1, 202}, {0x0177, 1, 203}, {0x0179, 1, 204}, {0x017A, 1, 205},
    {0x017D, 1, 206}, {0x017E, 1, 207}, {0x017B, 1, 208}, {0x017C, 1, 209}, {0x014A, 1, 210}, {0x014B, 1, 211},
    // Set 4.
    {0x25CF, 4, 0}, {0x25CB, 4, 1}, {0x25A0, 4, 2}, {0x2022, 4, 3}, {0x00B6, 4, 5}, {0x00A7, 4, 6},
    {0x00A1, 4, 7}, {0x00BF, 4, 8}, {0x00AB, 4, 9}, {0x00BB, 4, 10}, {0x00A3, 4, 11}, {0x00A5, 4, 12},
    {0x20A7, 4, 13}, {0x0192, 4, 14}, {0x00AA, 4, 15}, {0x00BA, 4, 16}, {0x00BD, 4, 17}, {0x00BC, 4, 18},
    {0x00A2, 4, 19}, {0x00B2, 4, 20}, {0x207F, 4, 21}, {0x00AE, 4, 22}, {0x00A9, 4, 23}, {0x00A4, 4, 24},
    {0x00BE, 4, 25}, {0x00B3, 4, 26}, {0x201B, 4, 27}, {0x2019, 4, 28}, {0x2018, 4, 29}, {0x201F, 4, 30},
    {0x201D, 4, 31}, {0x201C, 4, 32}, {0x2013, 4, 33}, {0x2014, 4, 34}, {0x2039, 4, 35}, {0x203A, 4, 36},
    {0x25A1, 4, 38}, {0x2020, 4, 39}, {0x2021, 4, 40}, {0x2122, 4, 41}, {0x2120, 4, 42}, {0x211E, 4, 43},
    {0x25E6, 4, 45}, {0x25AA, 4, 47}, {0x25AB, 4, 49}, {0x2012, 4, 50}, {0xFB00, 4, 51}, {0xFB03, 4, 52},
    {0xFB04, 4, 53}, {0xFB01, 4, 54}, {0xFB02, 4, 55}, {0x2026, 4, 56}, {0x20A3, 4, 58}, {0x20A2, 4, 59},
    {0x20A0, 4, 60}, {0x20A4, 4, 61}, {0x201A, 4, 62}, {0x201E, 4, 63}, {0x2153, 4, 64}, {0x2154, 4, 65},
    {0x215B, 4, 66}, {0x215C, 4, 67}, {0x215D, 4, 68}, {0x215E, 4, 69}, {0x24C2, 4, 70}, {0x24C5, 4, 71},
    {0x20AC, 4, 72}, {0x2105, 4, 73}, {0x2106, 4, 74}, {0x2030, 4, 75}, {0x2116, 4, 76}, {0x00B9, 4, 78},
    // Set 6.
    {0x2212, 6, 0}, {0x00B1, 6, 1}, {0x2264, 6, 2}, {0x2265, 6, 3}, {0x221D, 6, 4}, {0x2215, 6, 6},
    {0x2216, 6, 7}, {0x00F7, 6, 8}, {0x2223, 6, 9}, {0x223C, 6, 12}, {0x2248, 6, 13}, {0x2261, 6, 14},
    {0x2208, 6, 15}, {0x2229, 6, 16}, {0x2225, 6, 17}, {0x2211, 6, 18}, {0x221E, 6, 19}, {0x00AC, 6, 20},
    {0x2192, 6, 21}, {0x2190, 6, 22}, {0x2191, 6, 23}, {0x2193, 6, 24}, {0x2194, 6, 25}, {0x2195, 6, 26},
    {0x22C5, 6, 31}, {0x2218, 6, 33}, {0x2219, 6, 34}, {0x212B, 6, 35}, {0x00B5, 6, 37}, {0x203E, 6, 38},
    {0x00D7, 6, 39}, {0x222B, 6, 40}, {0x220F, 6, 41}, {0x2213, 6, 42}, {0x2207, 6, 43}, {0x2202, 6, 44},
    {0x2032, 6, 45}, {0x2033, 6, 46}, {0x2113, 6, 49}, {0x210F, 6, 50},
};
// clang-format on

const QHash<char32_t, quint16>& characterTable()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. The set goes in the high byte and the code in the low one: é, set 1 code 41, is
    // stored as 0x0129. Were a character listed twice, the later row would win.
    static const QHash<char32_t, quint16> table = [] {
        QHash<char32_t, quint16> t;
        for (const WpCharacter& c : kCharacters)
            t.insert(c.unicode, quint16(c.set << 8 | c.code));
        return t;
    }();
    return table;
}

// Appends the low byte first, the order used for the 16-bit numbers here: 0xFFFB goes out as FB
// FF.
void appendU16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

// The tab function: type (left tab), the tab stop it moves to, closed by its own code.
void appendTab(QByteArray& out, int tabsBefore)
{
    // Stops are counted from the left margin, and a paragraph's first tab goes to the first stop
    // after it: 1200 + 600 * 1 = 1800, the second to 2400. Only the tabs before it count, not the
    // text between them.
    const quint16 position = quint16(kLeftMargin + kTabStep * (tabsBefore + 1));
    out.append(char(kTab));
    out.append(char(0x00));
    // For a paragraph's first tab, 1800 is 0x0708, so the whole function reads C1 00 08 07 08 07
    // 00 00 C1.
    appendU16(out, position);
    appendU16(out, position);
    appendU16(out, 0);
    out.append(char(kTab));
}

// Appends any character but a tab, which the caller must take out first; here it would end as a
// question mark. The single-byte cases return before the lookup, since the table has no rows for
// them.
void appendCharacter(QByteArray& out, char32_t c, const QHash<char32_t, quint16>& table)
{
    // Printable ASCII stands for itself. DEL and the control characters fall through, and all but
    // the form feed end as question marks because the table does not list them.
    if (c >= 0x20 && c < 0x7F) {
        out.append(char(c));
        return;
    }
    if (c == u'\f') {
        out.append(char(kHardPage));
        return;
    }
    if (c == 0x00A0) {
        out.append(char(kHardSpace));
        return;
    }
    if (c == 0x00AD) {
        out.append(char(kSoftHyphen));
        return;
    }
    // A character above U+FFFF arrives whole, so an emoji gives one question mark, not two; a lone
    // surrogate gives one as well.
    const auto found = table.constFind(c);
    if (found == table.constEnd()) {
        out.append('?');
        return;
    }
    out.append(char(kExtendedCharacter));
    // The code comes before the set, the low byte of the packed value first: é, stored as 0x0129,
    // becomes C0 29 01 C0.
    out.append(char(found.value() & 0xFF));
    out.append(char(found.value() >> 8));
    out.append(char(kExtendedCharacter));
}

} // namespace

// Writes the prefix, then the paragraphs. Empty text is one empty paragraph, which adds nothing,
// so the result is then the 66 bytes of the prefix alone.
QByteArray WordPerfectDocument(QStringView text)
{
    // The prefix: signature, where the document text starts, product WordPerfect, file type
    // document, version 5.1, not encrypted. After it one empty index block of the prefix
    // packets, which readers look for.
    constexpr quint32 kIndexStart = 16;
    // Three 16-bit numbers and 44 zero bytes: 6 + 44 = 50. The size is also written into the block
    // itself, so it has to change along with what is appended below.
    constexpr quint32 kIndexSize = 50;
    constexpr quint32 kDocumentStart = kIndexStart + kIndexSize;

    QByteArray out;
    // Only an estimate: one byte per UTF-16 unit and an eighth more for tabs and extended
    // characters, which take nine and four bytes. The array still grows when that is too little.
    out.reserve(qsizetype(kDocumentStart) + text.size() + text.size() / 8);
    // The hex escape ends at W because that is not a hex digit, so the literal holds exactly four
    // bytes.
    out.append("\xFFWPC", 4);
    // The start of the text as four bytes, lowest first: 16 + 50 = 66 goes out as 42 00 00 00. A
    // wrong value would make readers start in the prefix or skip text.
    for (int i = 0; i < 4; ++i)
        out.append(char((kDocumentStart >> (8 * i)) & 0xFF));
    out.append(char(1));    // product: WordPerfect
    out.append(char(10));   // file type: document
    out.append(char(0));    // major version: 5.x
    out.append(char(1));    // minor version: 5.1
    appendU16(out, 0);      // encryption: none
    // These two bytes complete the 16 that kIndexStart counts: 4 + 4 + 4 + 2 + 2.
    appendU16(out, 0);      // reserved
    appendU16(out, 0xFFFB); // index block: its type, 5 indexes (itself and 4 packets), 50 bytes
    appendU16(out, 5);
    appendU16(out, quint16(kIndexSize));
    out.append(QByteArray(4 + 4 * 10, '\0')); // no next block, and 4 unused packet indexes

    const QHash<char32_t, quint16>& table = characterTable();
    bool first = true;
    for (QStringView paragraph : SplitParagraphs(text)) {
        // The return goes between paragraphs and not after the last: two lines "a" and "b" give 61
        // 0A 62. A line break at the end of the text is still kept, because SplitParagraphs then
        // adds an empty last paragraph.
        if (!first)
            out.append(char(kHardReturn));
        first = false;
        // Restarts for each paragraph, since tab stops are counted anew on every line.
        int tabs = 0;
        // The count is passed on before it is raised, so the first tab of a paragraph sees zero
        // tabs before it.
        ForEachCharacter(paragraph, [&](char32_t c) {
            if (c == u'\t')
                appendTab(out, tabs++);
            else
                appendCharacter(out, c, table);
        });
    }
    return out;
}

} // namespace quillet
