/*
 * Checks that character boundaries found through a piece table match those computed from the whole
 * line as one string. Each data row supplies a line that is hard to break up; the test places it
 * between two other lines, split over separate edits, then compares IsBoundary, Next and Previous
 * at every offset with the reference list.
 */
#include "textbox/CharacterBreaks.h"
#include "textbox/PieceTable.h"

#include <QRandomGenerator>
#include <QtTest>

using quillet::textbox::CharacterBreaks;
using quillet::textbox::PieceTable;

// The box asks ICU about a window around a position; the answers must be those of ICU over
// the whole line, however long the character or the run of characters that join.
class TstCharacterBreaks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowsAgreeWithTheWholeLine_data();
    void windowsAgreeWithTheWholeLine();
};

void TstCharacterBreaks::windowsAgreeWithTheWholeLine_data()
{
    QTest::addColumn<QString>("line");
    // Two regional indicators, four UTF-16 units. Flags pair up from the start of their run, so a
    // window opening inside the run cannot tell by itself where a pair begins.
    const QString flag = QString::fromUtf16(u"\U0001F1EB\U0001F1F7");
    QTest::newRow("a run of 300 flags") << QString(QStringLiteral("x") + flag.repeated(300) + QStringLiteral("y"));
    QTest::newRow("letters under a hundred marks")
        << QString(QStringLiteral("e") + QString(100, QChar(0x301)) + QStringLiteral("ab")).repeated(5);
    QTest::newRow("600 jamo") << QString::fromUtf16(u"\u1112\u1161\u11AB").repeated(200);
    QTest::newRow("ideographs and syllables")
        << QString::fromUtf16(u"\u6F22\uD55C\u11AB\uAC00\u0434\u0306").repeated(150);
    QString mixed;
    // The fixed seed gives the same line on every run.
    QRandomGenerator rng(7);
    const QStringList pieces = {QStringLiteral("a"),
                                QStringLiteral(" "),
                                flag,
                                QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467"),
                                QString::fromUtf16(u"\U0001F44D\U0001F3FD"),
                                QString::fromUtf16(u"1\uFE0F\u20E3"),
                                QString::fromUtf16(u"e\u0301"),
                                QString::fromUtf16(u"\u0915\u094D\u0937\u093F"),
                                QString::fromUtf16(u"\u1112\u1161"),
                                QString(QChar(0x200D)),
                                QString(QChar(0x301))};
    for (int i = 0; i < 1500; ++i)
        mixed += pieces[rng.bounded(int(pieces.size()))];
    QTest::newRow("a random mix") << mixed;
}

void TstCharacterBreaks::windowsAgreeWithTheWholeLine()
{
    QFETCH(QString, line);
    const CharacterBreaks breaks;
    const QList<qsizetype> b = breaks.Boundaries(line);
    // The line between two others, in a table of several pieces.
    PieceTable doc;
    // The cut ignores characters: the 515 units of the marks row are cut at 257, inside a run of
    // marks.
    doc.Reset(QString(QStringLiteral("before\r\n") + line.left(line.size() / 2)));
    doc.Replace(doc.Length(), 0, QString(line.mid(line.size() / 2) + QStringLiteral("\r\nafter")));
    // Length of "before\r\n", which turns an offset in the line into one in the document.
    const qsizetype base = 8;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const qsizetype pos = base + i;
        // For boundaries 0, 1, 5 and i = 3, the next is 5 and the previous is 1, the entry before
        // the first one not below i.
        const auto next = std::upper_bound(b.begin(), b.end(), i);
        const auto previous = std::lower_bound(b.begin(), b.end(), i);
        const QString where = QString::number(i);
        QVERIFY2(breaks.IsBoundary(doc, pos) == b.contains(i), qPrintable(where));
        // At the line's end the answer stays there instead of crossing the line break; Previous
        // likewise stays at the line's start.
        QVERIFY2(breaks.Next(doc, pos) == base + (next == b.end() ? line.size() : *next), qPrintable(where));
        QVERIFY2(breaks.Previous(doc, pos) == base + (previous == b.begin() ? 0 : *(previous - 1)), qPrintable(where));
    }
}

QTEST_MAIN(TstCharacterBreaks)
#include "tst_characterbreaks.moc"
