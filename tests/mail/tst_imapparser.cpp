/*
 * Checks the IMAP reply parser on byte strings, without a server or a mail account. One table
 * feeds ParseNode() a value and compares its rendered form, the unread remainder and whether it
 * was refused; the others cover the literal length announced at a line's end and the conversion of
 * INTERNALDATE to seconds. The rows travel as QByteArray and become std::string just before the
 * call.
 */
#include "mail/system/ImapParser.h"

#include <QtTest>

#include <string>

using namespace quillet;

namespace {

// A value as text: lists in parentheses, NIL bare, every atom, string and literal in quotes
// (so NIL and "NIL" differ).
std::string render(const imap::Node& n)
{
    // A list is tested for first and recurses into its items, with a space before all but the
    // first; an empty list gives "()".
    if (n.isList) {
        std::string out = "(";
        for (size_t i = 0; i < n.items.size(); ++i)
            out += (i ? " " : "") + render(n.items[i]);
        return out + ")";
    }
    if (n.isNil)
        return "NIL";
    // The value is not escaped, so a quote or backslash inside it appears bare in the expected
    // text.
    return "\"" + n.value + "\"";
}

// Passing the size keeps zero bytes, which a conversion from a C string would stop at.
QByteArray bytes(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace

class TestImapParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Server replies are hostile: every value parses to what the grammar says, stops where it
    // ends (the rest stays for the caller), never reads past the input, and lists nested past
    // the limit are refused instead of recursing on.
    void parsesOneValue_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("parsed");
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<bool>("refused");

        const auto row = [](const char* name, const std::string& input, const std::string& parsed,
                            const std::string& rest, bool refused = false) {
            QTest::newRow(name) << bytes(input) << bytes(parsed) << bytes(rest) << refused;
        };
        row("atoms", "(UID 17 FLAGS) tail", "(\"UID\" \"17\" \"FLAGS\")", " tail");
        // Spaces and parentheses between the square brackets do not end the atom; the space after
        // <0> does.
        row("section with spaces is one atom", "BODY[HEADER.FIELDS (FROM SUBJECT)]<0> {3}",
            "\"BODY[HEADER.FIELDS (FROM SUBJECT)]<0>\"", " {3}");
        row("nested lists", "(a (b (c)) () d)", "(\"a\" (\"b\" (\"c\")) () \"d\")", "");
        row("NIL is not the string NIL", "(NIL \"NIL\" nil)", "(NIL \"NIL\" \"nil\")", "");
        row("quoted string with escapes", "\"a\\\"b\\\\c d\" x", "\"a\"b\\c d\"", " x");
        // The nine bytes are x)CRLF(y)CRLF. The parenthesis and line ends among them are data, and
        // the list goes on with UID.
        row("literal with CR LF and parentheses inside", "(BODY[] {9}\r\nx)\r\n(y)\r\n UID 5)\r\n",
            "(\"BODY[]\" \"x)\r\n(y)\r\n\" \"UID\" \"5\")", "\r\n");
        row("literal stops at its length", "{2}\r\nabcd", "\"ab\"", "cd");
        row("empty literal", "({0}\r\n x)", "(\"\" \"x\")", "");
        row("list ends at the line end", "(a\r\n b)", "(\"a\")", "\r\n b)");
        // 32 open lists are the deepest that parse; the next row adds one more and is refused.
        row("32 deep", std::string(32, '(') + "x" + std::string(32, ')'),
            std::string(32, '(') + "\"x\"" + std::string(32, ')'), "");
        row("33 deep refused", std::string(33, '(') + "x" + std::string(33, ')'), "", "", true);
        row("33 deep refused though never closed", std::string(10000, '('), "", "", true);
        row("truncated quoted string", "\"abc", "\"abc\"", "");
        // The lone backslash at the end of the input has nothing to escape and stays in the value.
        row("truncated escape", "\"abc\\", "\"abc\\\"", "");
        row("truncated literal", "{10}\r\nabc", "\"abc\"", "");
        row("literal without its brace", "{10", "\"\"", "");
        // Twenty nines exceed the largest 64-bit number, 18446744073709551615. The literal then
        // takes all that is left, the closing parenthesis included, and the list ends with the
        // input.
        row("literal longer than a number holds", "({99999999999999999999}\r\nab) x", "(\"ab) x\")", "");
        row("truncated list", "(a (b \"c", "(\"a\" (\"b\" \"c\"))", "");
        row("nothing", "   ", "\"\"", "");
    }

    void parsesOneValue()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, parsed);
        QFETCH(QByteArray, rest);
        QFETCH(bool, refused);

        const std::string s = input.toStdString();
        size_t pos = 0;
        if (refused) {
            QVERIFY_THROWS_EXCEPTION(imap::MalformedReply, imap::ParseNode(s, pos));
            return;
        }
        const imap::Node n = imap::ParseNode(s, pos);
        QCOMPARE(bytes(render(n)), parsed);
        // Checked before substr(), which throws std::out_of_range when pos lies past the end.
        QVERIFY2(pos <= s.size(), "read past the end of the input");
        QCOMPARE(bytes(s.substr(pos)), rest);
    }

    void literalLength_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<qlonglong>("length"); // -1: no literal follows
        QTest::newRow("literal") << QByteArray("* 1 FETCH (BODY[] {123}\r\n") << 123LL;
        QTest::newRow("empty literal") << QByteArray("a {0}\r\n") << 0LL;
        // The plus sign marks a literal sent without waiting for the other side; it does not
        // change the length.
        QTest::newRow("non-synchronising") << QByteArray("a {12+}\r\n") << 12LL;
        QTest::newRow("no digits") << QByteArray("a {}\r\n") << -1LL;
        QTest::newRow("not a number") << QByteArray("a {1x}\r\n") << -1LL;
        QTest::newRow("brace before the line end") << QByteArray("a {5}x\r\n") << -1LL;
        // A carriage return alone does not end the line, and here a 5 also stands between the
        // brace and it.
        QTest::newRow("no line end") << QByteArray("a {24613}5\r") << -1LL;
        QTest::newRow("no brace") << QByteArray("a 5}\r\n") << -1LL;
    }
    void literalLength()
    {
        QFETCH(QByteArray, line);
        QFETCH(qlonglong, length);
        const std::optional<unsigned long long> n = imap::LiteralLength(line.toStdString());
        // No value becomes -1, which keeps it apart from the valid length 0 of an empty literal.
        QCOMPARE(n ? qlonglong(*n) : -1LL, length);
    }

    void internalDate_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qlonglong>("seconds"); // 0: not a date
        // 02:44:25 at seven hours behind UTC is 09:44:25 UTC, so the offset is subtracted with its
        // sign.
        QTest::newRow("west of UTC") << QByteArray("17-Jul-1996 02:44:25 -0700") << 837596665LL;
        // The day may be padded with a space. 05:30 at +0530 is midnight UTC, the first second of
        // 2027.
        QTest::newRow("east of UTC") << QByteArray(" 1-Jan-2027 05:30:00 +0530") << 1798761600LL;
        QTest::newRow("zone past four digits") << QByteArray("01-Jan-2000 00:00:00 +922222222") << 0LL;
        QTest::newRow("zone minutes past 59") << QByteArray("01-Jan-2000 00:00:00 +0099") << 0LL;
        QTest::newRow("no sign") << QByteArray("01-Jan-2000 00:00:00 x0100") << 0LL;
        QTest::newRow("no such month") << QByteArray("01-Foo-2000 00:00:00 +0000") << 0LL;
    }
    void internalDate()
    {
        QFETCH(QByteArray, text);
        QFETCH(qlonglong, seconds);
        QCOMPARE(qlonglong(imap::ParseInternalDate(text.toStdString())), seconds);
    }
};

QTEST_MAIN(TestImapParser)
#include "tst_imapparser.moc"
