/*
 * Checks that text files survive being decoded and encoded again byte for byte, whichever route
 * they take: in one piece, read in chunks through callbacks, or cut into chunks decoded by several
 * threads. Each route is held to the same expected text, encoding and first line end, and the
 * round-trip rows serve both the plain test and the one for chunk seams. Bytes that are not valid
 * UTF-8 are expected to be read as Windows-1252, and text that Windows-1252 cannot hold to be
 * written as UTF-8. Two small helpers work out checksums and line starts on their own, so the
 * decoder is not compared with itself.
 */
#include "textbox/TextCodec.h"

#include <QtTest>

#include <cstring>

using namespace quillet;

namespace {

// Bit-by-bit CRC-32 in the reflected form, starting from all ones and complemented at the end.
// Empty input therefore gives 0.
quint32 Crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // The cast to uchar matters where char is signed: 0xE9 would otherwise widen to 0xFFFFFFE9
        // and disturb the upper 24 bits.
        crc ^= uchar(c);
        // Subtracting the low bit from 0 gives all ones or all zeros, so the polynomial is mixed
        // in only when the bit shifted out was set.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Lists where each line after the first begins; the first line's start, 0, is left out. For
// "a\r\nb\r" the result is 3 and 5: the CR at 1 is skipped because its LF counts for the pair, and
// the CR at the end counts alone. The last entry may equal the text's length, which means an empty
// last line.
std::vector<qsizetype> LineStartsOf(const QString& text)
{
    std::vector<qsizetype> starts;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The length test comes first so that text[i + 1] is not read past the end.
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            starts.push_back(i + 1);
    }
    return starts;
}

} // namespace

// The test columns carry these enums by metatype. The macro has to stand outside any namespace and
// before the first use of the types in a column.
Q_DECLARE_METATYPE(quillet::TextEncoding)
Q_DECLARE_METATYPE(quillet::LineEnd)

class TstTextCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds the rows of a test by its name plus _data and runs the test once for each, so
    // the two names must change together.
    void roundTrip_data();
    void roundTrip();
    void allBytesRoundTripAs1252();
    void decodes1252Table();
    void encodeFallsBackToUtf8();
    void bomWrittenForUtf8Bom();
    void firstLineEnd_data();
    void firstLineEnd();
    void decodedInChunks_data();
    void decodedInChunks();
    void decodedAcrossSeams_data();
    void decodedAcrossSeams();
    void streamedAsEncoded_data();
    void streamedAsEncoded();
    void halfCharactersAreReplacementCharacters_data();
    void halfCharactersAreReplacementCharacters();
};

// Columns are the file's bytes and what decoding must report for them. Text without a line end is
// expected to report CrLf. decodedAcrossSeams fetches the same four columns, so a change of name
// or type here reaches that test too.
void TstTextCodec::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<LineEnd>("lineEnd");
    QTest::addColumn<QString>("text");

    const auto utf8 = TextEncoding::Utf8;
    const auto bom = TextEncoding::Utf8Bom;
    const auto w1252 = TextEncoding::Windows1252;
    QTest::newRow("empty") << QByteArray() << utf8 << LineEnd::CrLf << QString();
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << utf8 << LineEnd::CrLf << QStringLiteral("a\r\nb\r\n");
    // The first line end decides, not the commonest or the last: LF comes before the CR LF and the
    // lone CR, so Lf is expected.
    QTest::newRow("mixed") << QByteArray("a\nb\r\nc\rd") << utf8 << LineEnd::Lf << QStringLiteral("a\nb\r\nc\rd");
    QTest::newRow("lone cr at end") << QByteArray("abc\r") << utf8 << LineEnd::Cr << QStringLiteral("abc\r");
    // The length is given because a NUL would otherwise end the literal early, leaving just "a".
    QTest::newRow("nul") << QByteArray("a\0b\0", 4) << utf8 << LineEnd::CrLf << QString::fromUtf16(u"a\0b\0", 4);
    QTest::newRow("utf8 accents") << QByteArray("caf\xC3\xA9 na\xC3\xAFve") << utf8 << LineEnd::CrLf
                                  << QString::fromUtf16(u"caf\u00e9 na\u00efve");
    // U+2028 and U+2029 are not line ends here, so the row still reports CrLf. The literal is
    // broken up because b, c and d are hex digits and would be taken into the escape before them.
    QTest::newRow("utf8 nbsp 2028 2029") << QByteArray("a\xC2\xA0"
                                                       "b\xE2\x80\xA8"
                                                       "c\xE2\x80\xA9"
                                                       "d")
                                         << utf8 << LineEnd::CrLf << QString::fromUtf16(u"a\u00a0b\u2028c\u2029d");
    QTest::newRow("utf8 four bytes") << QByteArray("\xF0\x9F\x98\x80") << utf8 << LineEnd::CrLf
                                     << QString::fromUtf16(u"\U0001F600");
    QTest::newRow("bom") << QByteArray("\xEF\xBB\xBFhi\n") << bom << LineEnd::Lf << QStringLiteral("hi\n");
    QTest::newRow("bom only") << QByteArray("\xEF\xBB\xBF") << bom << LineEnd::CrLf << QString();
    // Only the first mark is taken off; the second is U+FEFF in the text and must be written back
    // after the new mark.
    QTest::newRow("two boms") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << bom << LineEnd::CrLf
                              << QString(QChar(0xFEFF)) + QLatin1Char('x'); // fromUtf16 would drop it
    // A mark that does not open the file is plain text, so the encoding stays Utf8 without a mark.
    QTest::newRow("utf8 without bom starting with feff")
        << QByteArray("x\xEF\xBB\xBF") << utf8 << LineEnd::CrLf << QString::fromUtf16(u"x\ufeff");
    // 0xE9 opens a three-byte sequence in UTF-8, but a CR follows, so the whole file is read as
    // Windows-1252.
    QTest::newRow("1252 accents") << QByteArray("caf\xE9\r\n") << w1252 << LineEnd::CrLf
                                  << QString::fromUtf16(u"caf\u00e9\r\n");
    QTest::newRow("1252 specials") << QByteArray("\x80\x93x\x94") << w1252 << LineEnd::CrLf
                                   << QString::fromUtf16(u"\u20ac\u201cx\u201d");
    // These five bytes have no character in Windows-1252. Each becomes the code point of the same
    // number, which is what lets it be written back.
    QTest::newRow("1252 undefined") << QByteArray("\x81\x8D\x8F\x90\x9D") << w1252 << LineEnd::CrLf
                                    << QString::fromUtf16(u"\u0081\u008d\u008f\u0090\u009d");
    // C0 AF would be "/" spelled in two bytes, which UTF-8 forbids, so it must not be accepted as
    // UTF-8.
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << w1252 << LineEnd::CrLf
                              << QString::fromUtf16(u"\u00c0\u00af");
    QTest::newRow("overlong three bytes")
        << QByteArray("\xE0\x80\xAF") << w1252 << LineEnd::CrLf << QString::fromUtf16(u"\u00e0\u20ac\u00af");
    QTest::newRow("lone continuation") << QByteArray("a\x80") << w1252 << LineEnd::CrLf
                                       << QString::fromUtf16(u"a\u20ac");
    // ED A0 80 would stand for U+D800, half of a surrogate pair, which is not valid in UTF-8.
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << w1252 << LineEnd::CrLf
                               << QString::fromUtf16(u"\u00ed\u00a0\u20ac");
    QTest::newRow("truncated") << QByteArray("ab\xE2\x82") << w1252 << LineEnd::CrLf
                               << QString::fromUtf16(u"ab\u00e2\u201a");
    // The sequence works out to 0x100000 + 0x10000 = U+110000, one past the last code point.
    QTest::newRow("above 10FFFF") << QByteArray("\xF4\x90\x80\x80") << w1252 << LineEnd::CrLf
                                  << QString::fromUtf16(u"\u00f4\u0090\u20ac\u20ac");
    // A mark before invalid UTF-8 stays in the text, so the file still comes back as it was.
    QTest::newRow("bom then invalid") << QByteArray("\xEF\xBB\xBF\xFF\n") << w1252 << LineEnd::Lf
                                      << QString::fromUtf16(u"\u00ef\u00bb\u00bf\u00ff\n");
}

void TstTextCodec::roundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(LineEnd, lineEnd);
    QFETCH(QString, text);

    const DecodedText decoded = DecodeDocument(bytes);
    QCOMPARE(decoded.text, text);
    QCOMPARE(decoded.encoding, encoding);
    QCOMPARE(decoded.firstLineEnd, lineEnd);

    const EncodedText encoded = EncodeDocument(decoded.text, decoded.encoding);
    // Checked before the bytes, since encoding may fall back to UTF-8; a file read as Windows-1252
    // must be written as such.
    QCOMPARE(encoded.encoding, encoding);
    QCOMPARE(encoded.bytes, bytes);
}

void TstTextCodec::allBytesRoundTripAs1252()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    // 0x80 follows 0x7F with no lead byte, so the run is not valid UTF-8. Each byte must then give
    // exactly one unit, which makes 256.
    const DecodedText decoded = DecodeDocument(bytes);
    QCOMPARE(decoded.encoding, TextEncoding::Windows1252);
    QCOMPARE(decoded.text.size(), 256);
    QCOMPARE(QByteArray(EncodeDocument(decoded.text, TextEncoding::Windows1252)), bytes);
}

void TstTextCodec::decodes1252Table()
{
    // Windows-1252 differs from Latin-1 only from 0x80 to 0x9F, so 0x80, 0x8A and 0x9F move to
    // other code points while 0xA0, 0xE9 and 0xFF keep their numbers.
    const QString t = DecodeDocument(QByteArray("\x80\x81\x8A\x9F\xA0\xE9\xFF")).text;
    QCOMPARE(t, QString::fromUtf16(u"\u20ac\u0081\u0160\u0178\u00a0\u00e9\u00ff"));
}

// One character without a Windows-1252 byte turns the whole text to UTF-8, and the result says
// which encoding was really used. Callers have to read it back and not assume the one they asked
// for.
void TstTextCodec::encodeFallsBackToUtf8()
{
    const QString euro = QString::fromUtf16(u"\u20ac5");
    EncodedText e = EncodeDocument(euro, TextEncoding::Windows1252);
    QCOMPARE(e.encoding, TextEncoding::Windows1252);
    QCOMPARE(e.bytes, QByteArray("\x80"
                                 "5"));

    const QString snowman = QString::fromUtf16(u"caf\u00e9 \u2603");
    e = EncodeDocument(snowman, TextEncoding::Windows1252);
    QCOMPARE(e.encoding, TextEncoding::Utf8);
    QCOMPARE(e.bytes, snowman.toUtf8());

    // U+0080 has no byte of its own in Windows-1252 (0x80 is the euro sign).
    e = EncodeDocument(QString(QChar(0x80)), TextEncoding::Windows1252);
    QCOMPARE(e.encoding, TextEncoding::Utf8);
}

void TstTextCodec::bomWrittenForUtf8Bom()
{
    const EncodedText e = EncodeDocument(QStringLiteral("x"), TextEncoding::Utf8Bom);
    QCOMPARE(e.bytes, QByteArray("\xEF\xBB\xBFx"));
    // An empty document still gets its mark, so that a file holding nothing else comes back as it
    // was.
    QCOMPARE(QByteArray(EncodeDocument(QString(), TextEncoding::Utf8Bom)), QByteArray("\xEF\xBB\xBF"));
}

void TstTextCodec::firstLineEnd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<LineEnd>("lineEnd");
    QTest::newRow("none") << QStringLiteral("abc") << LineEnd::CrLf;
    QTest::newRow("lf first") << QStringLiteral("a\nb\r\n") << LineEnd::Lf;
    QTest::newRow("cr first") << QStringLiteral("a\rb\n") << LineEnd::Cr;
    QTest::newRow("crlf first") << QStringLiteral("a\r\nb\n") << LineEnd::CrLf;
    // A CR with nothing after it counts as a lone CR.
    QTest::newRow("cr at end") << QStringLiteral("a\r") << LineEnd::Cr;
}

void TstTextCodec::firstLineEnd()
{
    QFETCH(QString, text);
    QFETCH(LineEnd, lineEnd);
    QCOMPARE(FirstLineEnd(text), lineEnd);
}

void TstTextCodec::decodedInChunks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("ascii") << QByteArray("plain text\r\nline two\n");
    QTest::newRow("multibyte") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 end");
    QTest::newRow("mark") << QByteArray("\xEF\xBB\xBFmarked \xC3\xA9");
    QTest::newRow("second mark kept") << QByteArray("\xEF\xBB\xBF"
                                                    "a\xEF\xBB\xBF\xEF\xBB\xBF"
                                                    "b");
    // The first é is valid UTF-8 and only the later 0xE9 is not, so text already decoded has to be
    // given up and read again as Windows-1252.
    QTest::newRow("invalid late") << QByteArray("caf\xC3\xA9 and then \xE9 alone");
    // Nothing but the end of the input shows that this sequence is incomplete.
    QTest::newRow("truncated at the end") << QByteArray("abc \xE2\x82");
    QTest::newRow("mark then invalid") << QByteArray("\xEF\xBB\xBF\xFF\xFE");
    QTest::newRow("surrogate encoded") << QByteArray("a\xED\xA0\x80"
                                                     "b");
}

// Whatever the chunk size, so every sequence is cut at every place, the text is the one
// DecodeDocument gives for the whole.
void TstTextCodec::decodedInChunks()
{
    QFETCH(QByteArray, bytes);
    const DecodedText whole = DecodeDocument(bytes);
    // Starts at 4, the length of the longest UTF-8 sequence, and runs past the input's size so
    // that the last rounds take it in one read.
    for (qint64 chunk = 4; chunk <= bytes.size() + 4; ++chunk) {
        qint64 at = 0;
        const auto read = [&](char* data, qint64 size) {
            // Hands out no more than is left, so reads at the end return 0.
            const qint64 n = std::min<qint64>(size, bytes.size() - at);
            std::memcpy(data, bytes.constData() + at, size_t(n));
            at += n;
            return n;
        };
        DecodedText streamed;
        QVERIFY(DecodeDocumentStream(
            read,
            [&] {
                // Rewinds the source shared with read, so that the bytes can be gone through again
                // from the start.
                at = 0;
                return true;
            },
            bytes.size(), streamed, chunk));
        QCOMPARE(streamed.text, whole.text);
        QCOMPARE(streamed.encoding, whole.encoding);
        QCOMPARE(streamed.firstLineEnd, whole.firstLineEnd);
    }
    DecodedText failed;
    // A read that returns -1 must fail the decode, even with a stated size of 0.
    QVERIFY(!DecodeDocumentStream([](char*, qint64) { return qint64(-1); }, [] { return true; }, 0, failed));
}

void TstTextCodec::decodedAcrossSeams_data()
{
    // Takes over the columns as well as the rows, so it must come before the rows added below.
    roundTrip_data();
    const auto utf8 = TextEncoding::Utf8;
    const auto w1252 = TextEncoding::Windows1252;
    QTest::newRow("multibyte characters on every side of a seam")
        << QByteArray("ab\xC3\xA9\xC3\xBF\r\nc\xC2\xA0\xC3\xA9\nd\xC3\xA9") << utf8 << LineEnd::CrLf
        << QString::fromUtf16(u"ab\u00e9\u00ff\r\nc\u00a0\u00e9\nd\u00e9");
    QTest::newRow("beyond latin-1 late") << QByteArray("one\r\ntwo\r\n\xE2\x82\xAC\xF0\x9F\x98\x80!") << utf8
                                         << LineEnd::CrLf << QString::fromUtf16(u"one\r\ntwo\r\n\u20ac\U0001F600!");
    // The text breaks seven times, with lines starting at 1, 3, 5, 6, 7, 9 and 11. A seam between
    // a CR and its LF must not add an eighth.
    QTest::newRow("crlf pairs and lone crs")
        << QByteArray("\r\r\n\r\n\n\r\r\nx\r") << utf8 << LineEnd::Cr << QStringLiteral("\r\r\n\r\n\n\r\r\nx\r");
    QTest::newRow("1252 found in the last chunk")
        << QByteArray("caf\xC3\xA9\r\nplain\r\nend \xE9\r\n") << w1252 << LineEnd::CrLf
        << QString::fromUtf16(u"caf\u00c3\u00a9\r\nplain\r\nend \u00e9\r\n");
    // One byte a character in the file does not mean one byte a unit in memory: U+20AC and U+0178
    // lie above 0xFF.
    QTest::newRow("1252 beyond latin-1") << QByteArray("a\r\n\x80\xE9\r\n\x9F") << w1252 << LineEnd::CrLf
                                         << QString::fromUtf16(u"a\r\n\u20ac\u00e9\r\n\u0178");
    // The reverse case: é takes two bytes in the file but is U+00E9, so the text fits the one-byte
    // form.
    QTest::newRow("mark, then text one byte a unit")
        << QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\r\n\xC3\xA9t\xC3\xA9") << TextEncoding::Utf8Bom << LineEnd::CrLf
        << QString::fromUtf16(u"\u00e9t\u00e9\r\n\u00e9t\u00e9");
}

// Cut into chunks at every place (a chunk then ends at the next line start, else where it splits
// neither a character nor a CR LF) and decoded side by side, with and without the one-byte
// form, the text, its line index and its CRC are those of the whole, and the text written
// back from the piece table is the file's bytes.
void TstTextCodec::decodedAcrossSeams()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(LineEnd, lineEnd);
    QFETCH(QString, text);
    // True for empty text as well, so the one-byte form is expected there when asked for.
    const bool fitsOneByte = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
    // From one byte a chunk up to a chunk larger than the file, so both the most seams and none at
    // all are covered.
    for (qint64 chunk = 1; chunk <= bytes.size() + 1; ++chunk) {
        for (const bool latin1 : {false, true}) {
            DecodedText decoded;
            DecodeOptions options;
            options.latin1 = latin1;
            options.chunk = chunk;
            options.threads = 3;
            QVERIFY(DecodeDocumentBytes(bytes, decoded, options));
            QCOMPARE(decoded.Text(), text);
            QCOMPARE(decoded.isLatin1, latin1 && fitsOneByte);
            QCOMPARE(decoded.encoding, encoding);
            QCOMPARE(decoded.firstLineEnd, lineEnd);
            QCOMPARE(decoded.lineStarts, LineStartsOf(text));
            QCOMPARE(decoded.lineBreaks, qint64(decoded.lineStarts.size()));
            // The checksum covers the file's bytes, mark included, and not the decoded text.
            QCOMPARE(decoded.crc, Crc32Of(bytes));
            textbox::PieceTable table;
            // Hands the stored text on to the table; keep the checks on decoded above this call.
            table.Reset(decoded.TakeStored());
            QCOMPARE(table.Text(), text);
            // One more than the list holds, because the first line's start is not in it. Empty
            // text has one line.
            QCOMPARE(table.LineCount(), qsizetype(LineStartsOf(text).size()) + 1);
            QByteArray written;
            QVERIFY(StreamDocument(
                [&](const std::function<bool(textbox::TextSpan)>& visit) { return table.ForEachSpan(visit); }, encoding,
                [&](QByteArrayView b) {
                    written += b;
                    return true;
                }));
            QCOMPARE(written, bytes);
            if (QTest::currentTestFailed()) {
                qWarning("chunk %lld, one byte %d", static_cast<long long>(chunk), int(latin1));
                return;
            }
        }
    }
    // A plan refused stops the decode before the text is made.
    DecodedText refused;
    DecodeOptions options;
    options.latin1 = true;
    DecodePlan seen;
    // The plan is copied out, as the checks below need it after the call. Returning false must
    // make the decode fail.
    options.admit = [&seen](const DecodePlan& plan) {
        seen = plan;
        return false;
    };
    QVERIFY(!DecodeDocumentBytes(bytes, refused, options));
    // The counts have to be exact although no text was made. Units are UTF-16 units: the four
    // bytes of U+1F600 count as 2.
    QCOMPARE(seen.units, qint64(text.size()));
    QCOMPARE(seen.latin1, fitsOneByte);
    QCOMPARE(seen.lineBreaks, qint64(LineStartsOf(text).size()));
}

void TstTextCodec::streamedAsEncoded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextEncoding>("encoding");
    // Holds a surrogate pair, a CR LF and a character outside Latin-1, so that the cuts in
    // streamedAsEncoded fall inside each kind of pair.
    const QString mixed = QString::fromUtf16(u"caf\u00e9 \U0001F600\r\n\u20ac x");
    QTest::newRow("utf-8") << mixed << TextEncoding::Utf8;
    QTest::newRow("utf-8 with mark") << mixed << TextEncoding::Utf8Bom;
    QTest::newRow("empty with mark") << QString() << TextEncoding::Utf8Bom;
    QTest::newRow("1252 that fits") << QString::fromUtf16(u"caf\u00e9 \u20ac\r\n") << TextEncoding::Windows1252;
    QTest::newRow("1252 that does not") << mixed << TextEncoding::Windows1252;
    QTest::newRow("half characters") << QString::fromUtf16(u"a\xD83D"
                                                           u" b \xDE00"
                                                           u"c\xD83D")
                                     << TextEncoding::Utf8;
    // The high half could still find its partner in a later span, so only the end of the text
    // settles it.
    QTest::newRow("half character at the end, in 1252")
        << QString::fromUtf16(u"caf\u00e9\xD83D") << TextEncoding::Windows1252;
}

// Half a character (a lone surrogate) is written as U+FFFD wherever it stands.
void TstTextCodec::halfCharactersAreReplacementCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("high inside") << QString::fromUtf16(u"a\xD83D"
                                                       u"b")
                                 << QByteArray("a\xEF\xBF\xBD"
                                               "b");
    // The b is added apart because it is a hex digit and would run into the escape.
    QTest::newRow("low inside") << QString::fromUtf16(u"a\xDE00") + QLatin1Char('b')
                                << QByteArray("a\xEF\xBF\xBD"
                                              "b");
    QTest::newRow("high at the end") << QString::fromUtf16(u"ab\xD83D") << QByteArray("ab\xEF\xBF\xBD");
    QTest::newRow("low at the start") << QString::fromUtf16(u"\xDE00z") << QByteArray("\xEF\xBF\xBDz");
}

void TstTextCodec::halfCharactersAreReplacementCharacters()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // The same bytes are asked of both writers, first the one for whole text and then the
    // streaming one below.
    QCOMPARE(EncodeDocument(text, TextEncoding::Utf8).bytes, bytes);
    QByteArray streamed;
    QVERIFY(
        StreamDocument([&](const std::function<bool(textbox::TextSpan)>& visit) { return visit(QStringView(text)); },
                       TextEncoding::Utf8,
                       [&](QByteArrayView b) {
                           streamed += b;
                           return true;
                       }));
    QCOMPARE(streamed, bytes);
}

// Written from spans split at every place, a surrogate pair's halves included, the bytes are
// those of the whole text encoded at once.
void TstTextCodec::streamedAsEncoded()
{
    QFETCH(QString, text);
    QFETCH(TextEncoding, encoding);
    const EncodedText whole = EncodeDocument(text, encoding);
    // The cuts at 0 and at the full length leave one span empty, which must change nothing. In the
    // mixed text, cut 6 ends the first span on the high half of U+1F600; the halves must still
    // join into one character and not become two U+FFFD.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        QByteArray bytes;
        TextEncoding used;
        const auto spans = [&](const std::function<bool(textbox::TextSpan)>& visit) {
            // A visit that returns false ends the walk, since && then skips the second span. The
            // lambda keeps no position, so each call gives the whole text again.
            return visit(QStringView(text).left(cut)) && visit(QStringView(text).mid(cut));
        };
        QVERIFY(StreamDocument(
            spans, encoding,
            [&](QByteArrayView b) {
                bytes += b;
                return true;
            },
            &used));
        QCOMPARE(bytes, whole.bytes);
        // For text that does not fit Windows-1252 this is Utf8, so the fallback must be reported
        // in streaming too.
        QCOMPARE(used, whole.encoding);
    }
    // A failing sink fails the whole.
    QVERIFY(
        !StreamDocument([&](const std::function<bool(textbox::TextSpan)>& visit) { return visit(QStringView(text)); },
                        encoding, [](QByteArrayView) { return false; }) ||
        (text.isEmpty() && encoding != TextEncoding::Utf8Bom));
}

// The codec needs no widgets, so this runs with a core application and no display.
QTEST_GUILESS_MAIN(TstTextCodec)
#include "tst_textcodec.moc"
