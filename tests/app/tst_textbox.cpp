/*
 * Drives the text box through its public calls, key events, mime data, the input method, the
 * context menu and accessibility, and checks what text, selection and signals come out. A typical
 * test puts a text with particular line ends into a fresh box, edits it and compares Text, Length
 * and the selection with exact strings. Positions count characters, so a CR LF takes two. Undo is
 * a single step that toggles: a second Undo brings the edit back. SetSelStart has to come before
 * SetSelLength, because setting the start collapses the selection.
 */
#include "TestSupport.h"
#include "textbox/TextBox.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace quillet;

// Lets LineEnd travel as a typed column: randomEdits_data stores it in a row and QFETCH takes it
// out again.
Q_DECLARE_METATYPE(quillet::LineEnd)

namespace {

// Gives the characters that a typed Return should add for a line end, so that randomEdits can make
// the same edit in its model. CrLf has no case of its own and comes out of the default branch.
QString LineEndText(LineEnd e)
{
    switch (e) {
    case LineEnd::Lf:
        return QStringLiteral("\n");
    case LineEnd::Cr:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\r\n");
    }
}

// Exposes the protected mime hooks, as a paste or drop would use them.
class MimeBox : public TextBox {
public:
    using TextBox::createMimeDataFromSelection;
    using TextBox::insertFromMimeData;
};

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the slot it is named after. Each test builds its own box, so no text or undo step passes from
// one to the next. The clipboard is the one thing they share, so a test that reads it first puts
// there what it expects.
class TstTextBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void loadTextAcrossChunks();
    void selection_data();
    void selection();
    void positionInsideCrLf();
    void setSelText();
    void appendText();
    void typedLinesTakeDefaultLineEnd();
    void pasteIsPlainAndNormalised();
    void copyIsExact();
    void randomEdits_data();
    void randomEdits();
    void undoToggles();
    void undoRestoresLineEnds();
    void changeRaisedOncePerChange();
    void loadTextProgressAndNoInput();
    void fonts();
    void colours();
    void menuShortcutsWinOverBox();
    void refusedKeys();
    void inputMethodLineBreak();
    void contextMenuUsesExactPaths();
    void clickInSelectionPlacesCaret();
    void shiftF10OpensTheContextMenu();
    void deadKeyStaysInTheTypingRun();
    void editsStopAtTheLimit_data();
    void editsStopAtTheLimit();
};

void TstTextBox::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one line") << QStringLiteral("abc");
    QTest::newRow("crlf") << QStringLiteral("a\r\nb\r\nc");
    QTest::newRow("trailing crlf") << QStringLiteral("abc\r\n");
    QTest::newRow("only crlf") << QStringLiteral("\r\n");
    QTest::newRow("lone cr at end") << QStringLiteral("abc\r");
    // The first CR is a line end alone and only the second belongs to the LF. Pairing from the
    // wrong side would lose or add a character.
    QTest::newRow("cr then crlf") << QStringLiteral("a\r\r\nb");
    QTest::newRow("lf lf") << QStringLiteral("\n\n");
    QTest::newRow("mixed") << QStringLiteral("a\nb\rc\r\nd\n\r\ne\r");
    // The length of 6 is passed because fromUtf16 would otherwise stop at the first NUL, after
    // "a".
    QTest::newRow("nul") << QString::fromUtf16(u"a\0b\r\n\0", 6);
    QTest::newRow("nbsp 2028") << QString::fromUtf16(u"a\u00a0b\u2028c");
    // QTextDocument uses U+2029 between blocks and U+FDD0 and U+FDD1 as frame marks. As characters
    // of the user's text they must still come back unchanged, and not turn into line ends.
    QTest::newRow("2029 and frame marks") << QString::fromUtf16(u"a\u2029b\ufdd0c\ufdd1d\r\ne");
    QTest::newRow("controls") << QString::fromUtf16(u"\u000b\u000c\u0085\ufffc\t");
    QTest::newRow("lf first then crlf") << QStringLiteral("x\ny\r\nz\r\n");
}

void TstTextBox::roundTrip()
{
    QFETCH(QString, text);
    TextBox box;
    box.SetText(text);
    QCOMPARE(box.Text(), text);
    QCOMPARE(box.Length(), text.size());
    // Selecting everything reads the text by a second way, which has to agree with Text down to
    // the kind of each line end.
    box.SetSelStart(0);
    box.SetSelLength(box.Length());
    QCOMPARE(box.SelText(), text);
    QCOMPARE(box.SelLength(), text.size());
    // The empty function means no progress is reported. LoadText must then leave the same text as
    // SetText did, here over a box that already holds it.
    box.LoadText(text, {});
    QCOMPARE(box.Text(), text);
}

void TstTextBox::loadTextAcrossChunks()
{
    // A CR LF across the 2 MiB chunk boundary, and a change of line end in a later chunk.
    QString text(qsizetype(2) << 20, QLatin1Char('a'));
    // The CR takes index 2097151 and the LF appended next takes 2097152, so the pair lies across
    // the boundary. Read as two line ends, or with one half dropped, it would show in Length or
    // Text.
    text[text.size() - 1] = QLatin1Char('\r');
    text += QStringLiteral("\nline\r\n") + QString(3 << 20, QLatin1Char('b')) + QStringLiteral("\nend\rx");
    TextBox box;
    box.LoadText(text, {});
    QCOMPARE(box.Length(), text.size());
    QVERIFY(box.Text() == text);
}

void TstTextBox::selection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    const QString mixed = QStringLiteral("ab\r\ncd\nef\r\ngh");
    const QString crlf = QStringLiteral("ab\r\ncd\r\nef\r\ngh");
    // In mixed, "ab" is at 0, CR LF at 2 and 3, "cd" at 4, LF at 6, "ef" at 7, CR LF at 9 and 10,
    // "gh" at 11. So start 5 with length 6 covers "d", LF, "ef" and CR LF.
    QTest::newRow("mixed caret") << mixed << 4 << 0;
    QTest::newRow("mixed across crlf") << mixed << 1 << 4;
    QTest::newRow("mixed across lf and crlf") << mixed << 5 << 6;
    QTest::newRow("mixed to end") << mixed << 7 << 6;
    QTest::newRow("crlf line") << crlf << 4 << 2;
    QTest::newRow("crlf across two") << crlf << 4 << 8;
    QTest::newRow("crlf last line") << crlf << 12 << 2;
    QTest::newRow("crlf whole") << crlf << 0 << 14;
    // Only "gh" is left from 12 on, so a length of 99 has to come back as 2.
    QTest::newRow("past end clamps") << crlf << 12 << 99;
}

void TstTextBox::selection()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    TextBox box;
    box.SetText(text);
    // Setting the start alone leaves a caret with length 0; the length then extends from there and
    // must not move the start.
    box.SetSelStart(start);
    QCOMPARE(box.SelStart(), start);
    QCOMPARE(box.SelLength(), 0);
    box.SetSelLength(length);
    // QString::mid cuts off at the end of the text just as the box should, so the row that asks
    // for too much needs no case of its own.
    const QString expected = text.mid(start, length);
    QCOMPARE(box.SelStart(), start);
    QCOMPARE(box.SelLength(), expected.size());
    QCOMPARE(box.SelText(), expected);
}

void TstTextBox::positionInsideCrLf()
{
    // Between the CR and the LF there is no place for the caret: it goes to the line's end.
    TextBox box;
    box.SetText(QStringLiteral("ab\r\ncd"));
    // The CR is at 2 and the LF at 3. Position 3 goes back to 2, 99 is brought down to the length
    // 6, and -5 is brought up to 0.
    box.SetSelStart(3);
    QCOMPARE(box.SelStart(), 2);
    box.SetSelStart(99);
    QCOMPARE(box.SelStart(), 6);
    box.SetSelStart(-5);
    QCOMPARE(box.SelStart(), 0);
}

void TstTextBox::setSelText()
{
    TextBox box;
    box.SetText(QStringLiteral("one\r\ntwo\r\nthree"));
    box.SetSelStart(5);
    box.SetSelLength(3); // "two"
    // The new text has 8 characters: "<p>" 3, LF 1, "x" 1, CR LF 2, "y" 1. The caret therefore
    // ends at 5 + 8 = 13. Its LF and CR LF both stay as given, unlike in a paste, and "<p>" must
    // not be read as markup.
    box.SetSelText(QStringLiteral("<p>\nx\r\ny"));
    QCOMPARE(box.Text(), QStringLiteral("one\r\n<p>\nx\r\ny\r\nthree"));
    QCOMPARE(box.Length(), box.Text().size());
    QCOMPARE(box.SelStart(), 5 + 8);
    QCOMPARE(box.SelLength(), 0);

    box.SetSelStart(0);
    // A lone CR is a line end of one character, so the caret moves from 0 to 1 and the positions
    // after it shift by one.
    box.SetSelText(QStringLiteral("\r"));
    QCOMPARE(box.Text(), QStringLiteral("\rone\r\n<p>\nx\r\ny\r\nthree"));
    QCOMPARE(box.SelStart(), 1);

    // Replacing across line ends, and deleting with the empty text.
    box.SetSelStart(2);
    // Positions 2 to 9 are "ne", CR LF, "<p>" and LF, three lines in part or whole. Removing them
    // joins "o" to "x", and the line ends after that point must stay with their own lines.
    box.SetSelLength(8);
    QCOMPARE(box.SelText(), QStringLiteral("ne\r\n<p>\n"));
    box.SetSelText(QString());
    QCOMPARE(box.Text(), QStringLiteral("\rox\r\ny\r\nthree"));
    QCOMPARE(box.Length(), box.Text().size());
}

void TstTextBox::appendText()
{
    TextBox box;
    box.SetText(QStringLiteral("a\nb"));
    QSignalSpy changes(&box, &TextBox::Change);
    // Text and a line break arrive together and still count as one change. The LF already in the
    // box keeps its kind beside the new CR LF.
    box.AppendText(QStringLiteral("\r\nc\u00e9"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(box.Text(), QString::fromUtf16(u"a\nb\r\nc\u00e9"));
    QCOMPARE(box.Length(), box.Text().size());
}

void TstTextBox::typedLinesTakeDefaultLineEnd()
{
    TextBox box;
    box.SetText(QStringLiteral("a\nb"));
    // The default is for lines typed from now on. The Return at 1 adds an LF, and the later switch
    // to CrLf must leave both earlier LFs as they are.
    box.SetDefaultLineEnd(LineEnd::Lf);
    box.SetSelStart(1);
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.Text(), QStringLiteral("a\n\nb"));
    box.SetDefaultLineEnd(LineEnd::CrLf);
    QTest::keyClick(&box, Qt::Key_Return);
    // Shift+Enter has to give the same line break as Return. Qt's text editors would put a U+2028
    // here by default.
    QTest::keyClick(&box, Qt::Key_Enter, Qt::ShiftModifier);
    QCOMPARE(box.Text(), QStringLiteral("a\n\r\n\r\n\nb"));
    QCOMPARE(box.Length(), box.Text().size());
    QTest::keyClick(&box, Qt::Key_Tab);
    QCOMPARE(box.Text(), QStringLiteral("a\n\r\n\r\n\t\nb"));
    // Backspace takes a whole CR LF.
    QTest::keyClick(&box, Qt::Key_Backspace);
    // The first Backspace took the tab. This one stands behind the second typed CR LF and takes
    // both its characters, leaving the first typed one in place.
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(box.Text(), QStringLiteral("a\n\r\n\nb"));
}

void TstTextBox::pasteIsPlainAndNormalised()
{
    MimeBox box;
    box.SetText(QStringLiteral("ab"));
    box.SetSelStart(1);
    // Mime data with HTML and no plain text inserts nothing at all: neither the markup nor the
    // word inside it.
    QMimeData html;
    html.setHtml(QStringLiteral("<b>bold</b>"));
    box.insertFromMimeData(&html);
    QCOMPARE(box.Text(), QStringLiteral("ab"));

    QMimeData plain;
    // LF, CR LF and CR all become the default line end, CR LF here, so 7 characters grow to 9 and
    // the caret goes from 1 to 10. When plain text is there too, the HTML beside it is left alone.
    plain.setText(QStringLiteral("x\ny\r\nz\r"));
    plain.setHtml(QStringLiteral("<i>ignored</i>"));
    box.insertFromMimeData(&plain);
    QCOMPARE(box.Text(), QStringLiteral("ax\r\ny\r\nz\r\nb"));
    QCOMPARE(box.SelStart(), 10);
    QCOMPARE(box.Length(), box.Text().size());
}

void TstTextBox::copyIsExact()
{
    MimeBox box;
    box.SetText(QString::fromUtf16(u"a\u00a0b\r\nc\nd"));
    box.SetSelStart(1);
    // Positions 1 to 5 are the no-break space, "b", CR, LF and "c". QTextDocument's own plain text
    // would turn the no-break space into an ordinary space and the CR LF into an LF.
    box.SetSelLength(5);
    // The caller owns the mime data this returns, so it is held in a unique_ptr.
    std::unique_ptr<QMimeData> data(box.createMimeDataFromSelection());
    QCOMPARE(data->text(), QString::fromUtf16(u"\u00a0b\r\nc"));
    QVERIFY(!data->hasHtml());
}

void TstTextBox::randomEdits_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<LineEnd>("lineEnd");
    QTest::addColumn<quint32>("seed");
    // The seed is fixed for each row, so a failing step comes back on the next run. It is written
    // 1u because the value's type must match the quint32 column.
    QTest::newRow("crlf doc, crlf typed") << QStringLiteral("one\r\ntwo\r\nthree") << LineEnd::CrLf << 1u;
    QTest::newRow("lf doc, crlf typed") << QStringLiteral("one\ntwo\nthree\n") << LineEnd::CrLf << 2u;
    QTest::newRow("mixed doc, lf typed") << QStringLiteral("a\rb\r\nc\nd\u2029e") << LineEnd::Lf << 3u;
    QTest::newRow("empty doc, cr typed") << QString() << LineEnd::Cr << 4u;
    QTest::newRow("every kind, crlf typed") << QStringLiteral("a\rb\r\nc\nd\u2029e\r\n\n\r") << LineEnd::CrLf << 5u;
}

// Makes 400 random edits in the box and the same ones in a plain string, the model, and compares
// the two after each step. Since each step starts from an agreed text, the first difference points
// at the operation that caused it.
void TstTextBox::randomEdits()
{
    QFETCH(QString, start);
    QFETCH(LineEnd, lineEnd);
    QFETCH(quint32, seed);

    TextBox box;
    box.resize(300, 200);
    box.show();
    box.SetText(start);
    box.SetDefaultLineEnd(lineEnd);
    QRandomGenerator rng(seed);
    QString model = start;
    const QString seps[] = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"), QString(QChar(0x2029)),
                            QString()};

    for (int step = 0; step < 400; ++step) {
        // Read before the key goes out: these are the places in the old text where the model has
        // to make its edit.
        const qsizetype s = box.SelStart(), l = box.SelLength();
        const int op = rng.bounded(13);
        // Kept for the undo check at the end of the step, which has to come back to exactly this
        // text.
        const QString before = model;
        auto replaceSel = [&](const QString& with) { model = model.left(s) + with + model.mid(s + l); };
        switch (op) {
        case 0:
        case 1: {
            const char c = char('a' + rng.bounded(26));
            QTest::keyClick(&box, c);
            replaceSel(QString(QLatin1Char(c)));
            break;
        }
        case 2:
            QTest::keyClick(&box, Qt::Key_Return);
            // A typed line end follows the default set above, whatever kinds the document already
            // holds.
            replaceSel(LineEndText(lineEnd));
            break;
        case 3:
        case 4: {
            // A CR LF is one line break, or two (a CR break and an LF break with nothing
            // between, which edits can make): the key takes both or just the one next to it.
            const bool back = op == 3;
            QTest::keyClick(&box, back ? Qt::Key_Backspace : Qt::Key_Delete);
            if (l > 0) {
                replaceSel(QString());
            } else if (back ? s > 0 : s < model.size()) {
                // Take "a", CR, LF, "b" with the caret at 3 and Backspace: at is 2, so one is "a",
                // CR, "b" and two is "ab".
                const qsizetype at = back ? s - 1 : s;
                const bool crlf = back ? (s >= 2 && model.mid(s - 2, 2) == QLatin1String("\r\n"))
                                       : model.mid(s, 2) == QLatin1String("\r\n");
                QString one = model, two = model;
                one.remove(at, 1);
                two.remove(back ? s - 2 : s, 2);
                // Where a CR LF is next to the key, the box may have taken one character or both.
                // The model follows the box only if its text is exactly the shorter removal.
                // Otherwise it expects both gone, and the comparison at the end of the step
                // catches anything else.
                model = crlf && box.Text() == one ? one : crlf ? two : one;
            }
            break;
        }
        case 5:
            QTest::keyClick(&box, rng.bounded(2) ? Qt::Key_Left : Qt::Key_Right,
                            rng.bounded(2) ? Qt::ShiftModifier : Qt::NoModifier);
            break;
        case 6:
            QTest::keyClick(&box, rng.bounded(2) ? Qt::Key_Up : Qt::Key_End,
                            rng.bounded(3) ? Qt::ShiftModifier : Qt::NoModifier);
            break;
        case 7: {
            // The five separators include U+2029, which is text and not a line end, and the empty
            // string. SetSelText takes them as they are, so the model inserts the same string
            // unchanged.
            QString insert = QStringLiteral("x") + seps[rng.bounded(5)] + QStringLiteral("y") + seps[rng.bounded(5)];
            box.SetSelText(insert);
            replaceSel(insert);
            break;
        }
        case 8:
            // The + 1 lets the caret land at the very end too. A start between a CR and its LF
            // gets moved by the box, which does no harm: the next step reads the real position
            // back.
            box.SetSelStart(rng.bounded(int(model.size()) + 1));
            box.SetSelLength(rng.bounded(6));
            break;
        case 9:
        case 10: {
            // Undo and redo: whatever step Qt merged, the toggle must come back to the same text.
            const QString now = box.Text();
            if (op == 9)
                box.Undo();
            else
                QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
            // Undo has to bring the length back into line with the text as well, so it is checked
            // before the toggle goes on.
            QCOMPARE(box.Length(), box.Text().size());
            box.Undo();
            QCOMPARE(box.Text(), now);
            if (rng.bounded(2))
                box.Undo();
            // The model cannot know how many typed characters Qt put into one step, so it takes
            // over the box's text here. The check just above covers the undo itself.
            model = box.Text();
            break;
        }
        case 12: {
            // Delete or type over a selection that starts at a line start.
            QTest::keyClick(&box, Qt::Key_Home);
            QTest::keyClick(&box, Qt::Key_Down, Qt::ShiftModifier);
            // The two keys have moved the selection, so s and l no longer fit and the replaced
            // range must be read again.
            const qsizetype from = box.SelStart(), length = box.SelLength();
            const bool type = rng.bounded(2);
            QTest::keyClick(&box, type ? Qt::Key_X : Qt::Key_Delete);
            model = model.left(from) + (type ? QStringLiteral("x") : QString()) + model.mid(from + length);
            break;
        }
        case 11:
            QTest::keyClick(&box, Qt::Key_Home, rng.bounded(2) ? Qt::ControlModifier : Qt::NoModifier);
            break;
        }
        // An edit that is an undo step of its own: undo must give back the exact text before it.
        const bool ownStep = op == 2 || op == 7 || op == 12 || ((op == 3 || op == 4) && l > 0);
        // Single typed letters and deletions of one character are left out, as Qt may merge them
        // with the step before and Undo would then go back further than before. An operation that
        // changed nothing has no step of its own either. One in three of the rest is tried, so
        // that the others can build up history.
        if (ownStep && before != model && rng.bounded(3) == 0) {
            QCOMPARE(box.Text(), model);
            box.Undo();
            QCOMPARE(box.Length(), box.Text().size());
            QCOMPARE(box.Text(), before);
            // The second Undo redoes the edit, so the box and the model agree again for the next
            // step.
            box.Undo();
            QCOMPARE(box.Text(), model);
        }
        const QString text = box.Text();
        QCOMPARE(box.Length(), text.size());
        if (text != model) {
            // Printed before the failing comparison, which would end the test without telling
            // which step and selection led there.
            qWarning() << "step" << step << "op" << op << "s" << s << "l" << l;
            QCOMPARE(text, model);
        }
    }
}

void TstTextBox::undoToggles()
{
    TextBox box;
    box.SetText(QStringLiteral("hello"));
    // The caret has to be at the end, 5, for " world" to follow "hello".
    box.SetSelStart(5);
    box.SetSelText(QStringLiteral(" world"));
    box.Undo();
    QCOMPARE(box.Text(), QStringLiteral("hello"));
    box.Undo();
    QCOMPARE(box.Text(), QStringLiteral("hello world"));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), QStringLiteral("hello"));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), QStringLiteral("hello world"));

    // After undo and redo, a new edit next to the redone one is an undo step of its own.
    box.SetSelStart(box.Length());
    QTest::keyClick(&box, Qt::Key_Backspace);
    // This Undo brings the "d" back and the next one removes it again, which leaves "hello worl"
    // as a redone edit.
    box.Undo();
    box.Undo();
    QCOMPARE(box.Text(), QStringLiteral("hello worl"));
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(box.Text(), QStringLiteral("hello wor"));
    // Had the second Backspace been merged with the redone one, this would give "hello world" and
    // not "hello worl".
    box.Undo();
    QCOMPARE(box.Text(), QStringLiteral("hello worl"));
    box.Undo();
    QCOMPARE(box.Text(), QStringLiteral("hello wor"));

    // Assigning the text forgets the undo step.
    box.SetText(QStringLiteral("new"));
    // The spy starts after SetText, so it counts only what Undo does: with no step left, no text
    // changes and no signal goes out.
    QSignalSpy changes(&box, &TextBox::Change);
    box.Undo();
    QCOMPARE(box.Text(), QStringLiteral("new"));
    QCOMPARE(changes.count(), 0);
}

void TstTextBox::undoRestoresLineEnds()
{
    TextBox box;
    box.SetText(QStringLiteral("a\nb\r\nc\rd"));
    box.SetSelStart(2); // start of "b"
    // Backspace at 2 removes the LF between "a" and "b". Undo has to put back that LF and not the
    // default CR LF, which would make the length 9 and not 8.
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(box.Text(), QStringLiteral("ab\r\nc\rd"));
    box.Undo();
    QCOMPARE(box.Text(), QStringLiteral("a\nb\r\nc\rd"));
    QCOMPARE(box.Length(), 8);

    box.SetSelStart(0);
    box.SetSelLength(8);
    // Three different line ends go at once, and Undo must give each its own kind again, in the
    // right order.
    QTest::keyClick(&box, Qt::Key_Delete);
    QCOMPARE(box.Text(), QString());
    QCOMPARE(box.Length(), 0);
    box.Undo();
    QCOMPARE(box.Text(), QStringLiteral("a\nb\r\nc\rd"));
    box.Undo();
    QCOMPARE(box.Length(), 0);
}

void TstTextBox::changeRaisedOncePerChange()
{
    TextBox box;
    box.show();
    QSignalSpy changes(&box, &TextBox::Change);
    box.SetText(QStringLiteral("abc\r\ndef"));
    QCOMPARE(changes.count(), 1);
    // Assigning the same text again still raises Change.
    box.SetText(QStringLiteral("abc\r\ndef"));
    QCOMPARE(changes.count(), 2);
    // The signal must come once for the whole load, not for each chunk or progress call.
    box.LoadText(QStringLiteral("x\ny"), [](int) {});
    QCOMPARE(changes.count(), 3);

    changes.clear();
    QTest::keyClick(&box, Qt::Key_Q);
    QCOMPARE(changes.count(), 1);
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(changes.count(), 2);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(changes.count(), 3);
    box.SetSelStart(0);
    QTest::keyClick(&box, Qt::Key_Backspace); // at the start: nothing to delete
    // Moving the caret or selecting must not raise Change, so the count is still 3 after this and
    // the call below.
    QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
    box.SetSelLength(3);
    QCOMPARE(changes.count(), 3);
    // Inside the document this is a removal and an insertion, yet only one Change may come out.
    QTest::keyClick(&box, Qt::Key_W); // replaces the selection: one change
    QCOMPARE(changes.count(), 4);
    box.SetSelText(QStringLiteral("1\r\n2\n3"));
    QCOMPARE(changes.count(), 5);
    box.SetSelText(QString()); // nothing selected, nothing inserted
    QCOMPARE(changes.count(), 5);
    // Undo counts as a change like any other edit.
    box.Undo();
    QCOMPARE(changes.count(), 6);

    // Font and colour settings alter how the text looks, not the text, so none of these seven
    // calls may raise Change.
    box.SetFontName(QStringLiteral("Arial"));
    box.SetFontSize(30);
    box.SetFontBold(true);
    box.SetFontItalic(true);
    box.SetFontUnderline(true);
    box.SetForeColor(0xFF0000);
    box.SetBackColor(0x00FF00);
    QCOMPARE(changes.count(), 6);
}

void TstTextBox::loadTextProgressAndNoInput()
{
    QString text;
    // Makes about 3.1 million characters, more than the 2 << 20 that loadTextAcrossChunks gives
    // for a chunk, so progress is reported at least twice.
    for (int i = 0; i < 120000; ++i)
        text += QStringLiteral("line of some words %1\r\n").arg(i);
    TextBox box;
    box.show();
    QSignalSpy changes(&box, &TextBox::Change);
    QList<int> seen;
    bool readOnlyDuring = true;
    // Progress runs up to 1000. Each call tries to disturb the load with keys, an Undo and a turn
    // of the event loop, the way a real window could while it shows progress. The box is read-only
    // meanwhile, so none of it may reach the text.
    box.LoadText(text, [&](int done) {
        seen.append(done);
        // One call that finds the box writable turns this false for good, so the check after the
        // load covers each call.
        readOnlyDuring = readOnlyDuring && box.isReadOnly();
        QTest::keyClick(&box, Qt::Key_X);
        QTest::keyClick(&box, Qt::Key_Return);
        box.Undo();
        QCoreApplication::processEvents();
    });
    QCOMPARE(changes.count(), 1);
    QVERIFY(seen.size() >= 2);
    QCOMPARE(seen.last(), 1000);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QVERIFY(readOnlyDuring);
    QVERIFY(!box.isReadOnly());
    QVERIFY(box.Text() == text);
    QCOMPARE(box.SelStart(), 0);
    // Typing works again once the load is over, and adds exactly one character.
    QTest::keyClick(&box, Qt::Key_X);
    QCOMPARE(box.Length(), text.size() + 1);
}

void TstTextBox::fonts()
{
    TextBox box;
    QCOMPARE(box.FontName(), QStringLiteral("Times New Roman"));
    QCOMPARE(box.FontSize(), 12.0);
    // FontName has to give the family as it was set, not the one Qt may pick to draw it.
    box.SetFontName(QStringLiteral("MS Sans Serif"));
    QCOMPARE(box.FontName(), QStringLiteral("MS Sans Serif"));
    QVERIFY(box.SetFontSize(20.5));
    QCOMPARE(box.FontSize(), 20.5);
    // Zero, negative, too large, NaN and infinite sizes are refused with false, and the last good
    // size stays.
    for (qreal bad : {0.0, -3.0, 2001.0, qQNaN(), qInf()}) {
        QVERIFY(!box.SetFontSize(bad));
        QCOMPARE(box.FontSize(), 20.5);
    }
    QVERIFY(!box.FontBold() && !box.FontItalic() && !box.FontUnderline());
    box.SetFontBold(true);
    box.SetFontItalic(true);
    box.SetFontUnderline(true);
    QVERIFY(box.FontBold() && box.FontItalic() && box.FontUnderline());
    // Clearing one style must leave the others and the family as they were.
    box.SetFontBold(false);
    QVERIFY(!box.FontBold() && box.FontItalic());
    QCOMPARE(box.FontName(), QStringLiteral("MS Sans Serif"));
    // New text must not bring back the default font.
    box.SetText(QStringLiteral("x"));
    QCOMPARE(box.FontSize(), 20.5);
}

void TstTextBox::colours()
{
    TextBox box;
    QCOMPARE(box.ForeColor(), 0x000000u);
    QCOMPARE(box.BackColor(), 0xFFFFFFu);
    // The lowest byte is red, the next green, the third blue: in 0xFF0 the low byte 0xF0 gives 240
    // and the next, 0x0F, gives 15. This is the reverse of the order in QRgb.
    box.SetForeColor(0xFF0);    // (240, 15, 0)
    box.SetBackColor(0xFF0000); // blue
    QCOMPARE(box.ForeColor(), 0xFF0u);
    QCOMPARE(box.palette().color(QPalette::Text), QColor(240, 15, 0));
    QCOMPARE(box.palette().color(QPalette::Base), QColor(0, 0, 255));
    // HideSelection off: the selection looks the same without the focus.
    QCOMPARE(box.palette().color(QPalette::Inactive, QPalette::Highlight),
             box.palette().color(QPalette::Active, QPalette::Highlight));
}

void TstTextBox::menuShortcutsWinOverBox()
{
    QMainWindow window;
    // The window takes ownership with setCentralWidget, so the box is not deleted here.
    auto* box = new TextBox;
    window.setCentralWidget(box);
    int copies = 0, pastes = 0, selects = 0, bolds = 0;
    auto addAction = [&](const QKeySequence& keys, int* counter) {
        auto* action = new QAction(&window);
        action->setShortcut(keys);
        // The lambda copies the pointer, since the counter parameter itself ends with this call
        // while the action lives on.
        connect(action, &QAction::triggered, [counter] { ++*counter; });
        window.addAction(action);
    };
    addAction(QKeySequence(Qt::CTRL | Qt::Key_C), &copies);
    addAction(QKeySequence(Qt::CTRL | Qt::Key_V), &pastes);
    addAction(QKeySequence(Qt::CTRL | Qt::Key_A), &selects);
    addAction(QKeySequence(Qt::CTRL | Qt::Key_B), &bolds);
    window.show();
    window.activateWindow();
    // Qt delivers window shortcuts only to an active window, so the test waits for that and then
    // for the focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());

    box->SetText(QStringLiteral("ab\r\ncd"));
    box->SetSelStart(0);
    box->SetSelLength(5);
    // A known clipboard text shows that Ctrl+C reached the window's action and the box copied
    // nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copies, 1);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(pastes, 1);
    QCOMPARE(box->Text(), QStringLiteral("ab\r\ncd"));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(selects, 1);
    QCOMPARE(bolds, 1);
    // The selection still has 5 characters, so Ctrl+A did not select everything in the box as
    // well.
    QCOMPARE(box->SelLength(), 5);

    // The box's own clipboard keys of a Windows edit box, exact text.
    QTest::keyClick(box, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ab\r\nc"));
    // Cuts the five selected characters and leaves "d". The two pastes below then put "ab", CR LF,
    // "c" in front of it twice.
    QTest::keyClick(box, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(box->Text(), QStringLiteral("d"));
    QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(box->Text(), QStringLiteral("ab\r\ncab\r\ncd"));
    // Ctrl+Z stays the box's.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->Text(), QStringLiteral("ab\r\ncd"));
}

void TstTextBox::refusedKeys()
{
    TextBox box;
    box.SetText(QStringLiteral("abc def"));
    box.SetSelStart(7);
    // No window stands behind the box here, so nothing else could take these keys: the box itself
    // must leave them without effect.
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier); // no select-all of its own
    QCOMPARE(box.SelLength(), 0);
    QTest::keyClick(&box, Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(box.Text(), QStringLiteral("abc def"));
    QTest::keyClick(&box, Qt::Key_Insert); // no overwrite mode: the Z below goes in front
    // In overwrite mode the Z would replace the "a" and give "zbc def".
    box.SetSelStart(0);
    QTest::keyClick(&box, Qt::Key_Z);
    QCOMPARE(box.Text(), QStringLiteral("zabc def"));
}

void TstTextBox::inputMethodLineBreak()
{
    TextBox box;
    box.SetText(QStringLiteral("ab"));
    box.SetSelStart(1);
    QInputMethodEvent event;
    // An input method may commit a line break as a bare LF. It must become the default line end
    // like a typed one, so the length is 6 and not 5.
    event.setCommitString(QStringLiteral("x\ny"));
    QCoreApplication::sendEvent(&box, &event);
    QCOMPARE(box.Text(), QStringLiteral("ax\r\nyb"));
    QCOMPARE(box.Length(), 6);
}

void TstTextBox::contextMenuUsesExactPaths()
{
    TextBox box;
    box.resize(300, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.SetText(QStringLiteral("a\r\n\nb\r\nc"));
    box.SetSelStart(3); // the empty line's start: Qt alone would keep the wrong line break
    box.SetSelLength(2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), box.mapToGlobal(QPoint(10, 10)));
    // The event goes to the viewport, where a real right click arrives. The menu has to open
    // without blocking, or this call would not return until it was closed.
    QCoreApplication::sendEvent(box.viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction* cut = nullptr;
    bool redo = false, undo = false;
    for (QAction* action : menu->actions()) {
        redo = redo || action->objectName() == QLatin1String("edit-redo");
        undo = undo || action->objectName() == QLatin1String("edit-undo");
        if (action->objectName() == QLatin1String("edit-cut"))
            cut = action;
    }
    // Undo toggles, so the menu offers no Redo beside it.
    QVERIFY(undo && !redo && cut);
    // Takes the LF at 3 and the "b" at 4. The CR LF before and the one after them must both
    // survive, and the clipboard must hold the LF as it was.
    cut->trigger();
    menu->close();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\nb"));
    QCOMPARE(box.Text(), QStringLiteral("a\r\n\r\nc"));
    box.Undo();
    QCOMPARE(box.Text(), QStringLiteral("a\r\n\nb\r\nc"));
}

void TstTextBox::clickInSelectionPlacesCaret()
{
    // No dragging of the selection (a Windows edit box has none, and a drag-move would remove
    // text behind the box's back): a press inside the selection just places the caret.
    TextBox box;
    box.resize(300, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.SetText(QStringLiteral("hello world"));
    box.SetSelStart(0);
    box.SetSelLength(5);
    // The middle of the rectangle at position 2 lies inside the selection from 0 to 5, and a click
    // there must put the caret at 2.
    const QPoint inside = box.PositionRect(2).center();
    QTest::mousePress(box.viewport(), Qt::LeftButton, {}, inside);
    // Checked before the release: with dragging on, Qt would keep the selection until then,
    // waiting to see whether a drag begins.
    QCOMPARE(box.SelLength(), 0);
    QTest::mouseRelease(box.viewport(), Qt::LeftButton, {}, inside);
    QCOMPARE(box.SelStart(), 2);
}

void TstTextBox::shiftF10OpensTheContextMenu()
{
    TextBox box;
    box.resize(300, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.SetText(QStringLiteral("abc"));
    QTest::keyClick(&box, Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    // Select All has no shortcut of the box's: Ctrl+A belongs to the window's menus.
    auto* selectAll = menu->findChild<QAction*>(QStringLiteral("select-all"));
    QVERIFY(selectAll);
    // Qt's own menu would add a tab and the shortcut to this text, so the comparison is with the
    // bare words.
    QCOMPARE(selectAll->text(), QStringLiteral("Select All"));
    menu->close();
}

// A character made with a dead key (delivered by the input method) is typed like any other:
// one Undo takes back the whole run.
void TstTextBox::deadKeyStaysInTheTypingRun()
{
    TextBox box;
    box.SetText(QStringLiteral("x"));
    box.SetSelStart(1);
    QTest::keyClick(&box, Qt::Key_C);
    QInputMethodEvent composed;
    composed.setCommitString(QString::fromUtf16(u"\u00e9"));
    // Arrives between two key presses. If it started a new undo step, the Undo below would stop
    // short of "x".
    QCoreApplication::sendEvent(&box, &composed);
    QTest::keyClick(&box, Qt::Key_T);
    QCOMPARE(box.Text(), QString::fromUtf16(u"xc\u00e9t"));
    box.Undo();
    QCOMPARE(box.Text(), QStringLiteral("x"));
}

void TstTextBox::editsStopAtTheLimit_data()
{
    // Columns: the way the text goes in, the selection, the text, and the result. No allowed edit
    // empties the box, so an empty result can stand for a refusal.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("after"); // empty: refused
    // The box holds "abcd" at its limit of four characters.
    QTest::newRow("typed at the caret") << "type" << 2 << 0 << "x"
                                        << "";
    QTest::newRow("typed at the end") << "type" << 4 << 0 << "x"
                                      << "";
    QTest::newRow("pasted") << "paste" << 4 << 0 << "xy"
                            << "";
    // What counts is the length after the edit: 4 - 1 + 2 = 5 is too long, although a selection is
    // being replaced.
    QTest::newRow("pasted over less") << "paste" << 1 << 1 << "xy"
                                      << "";
    QTest::newRow("SetSelText") << "set" << 0 << 0 << "x"
                                << "";
    QTest::newRow("input method") << "ime" << 3 << 0 << "x"
                                  << "";
    QTest::newRow("accessibility") << "accessible" << 1 << 2 << "xyz"
                                   << "";
    // From here on the result fits: 4 - 1 + 1 = 4 is still allowed, so the limit itself can be
    // reached.
    QTest::newRow("typed over a selection") << "type" << 1 << 1 << "x"
                                            << "axcd";
    QTest::newRow("pasted over as much") << "paste" << 0 << 2 << "xy"
                                         << "xycd";
    QTest::newRow("pasted over more") << "paste" << 0 << 3 << "x"
                                      << "xd";
    QTest::newRow("SetSelText deleting") << "set" << 1 << 2 << ""
                                         << "ad";
    QTest::newRow("input method over a selection") << "ime" << 3 << 1 << "x"
                                                   << "abcx";
    QTest::newRow("accessibility over as much") << "accessible" << 1 << 2 << "xy"
                                                << "axyd";
}

void TstTextBox::editsStopAtTheLimit()
{
    QFETCH(QString, how);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, inserted);
    QFETCH(QString, after);
    // Collects the message boxes in asked, so the test can count them and read their text. It has
    // to be there before any edit that may be refused.
    test::ScriptedMsgBoxes boxes;
    MimeBox box;
    box.resize(300, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.SetMaxLength(4);
    box.SetText(QStringLiteral("abc"));
    // SetText leaves no undo step behind, so the fourth character is added as an edit of its own.
    box.SetSelStart(3);
    box.SetSelText(QStringLiteral("d")); // the undo step a refused edit must keep
    box.SetSelStart(selStart);
    box.SetSelLength(selLength);
    QSignalSpy changes(&box, &TextBox::Change);

    if (how == QLatin1String("type")) {
        QTest::keyClicks(&box, inserted);
    } else if (how == QLatin1String("paste")) {
        QMimeData data;
        data.setText(inserted);
        box.insertFromMimeData(&data);
    } else if (how == QLatin1String("set")) {
        box.SetSelText(inserted);
    } else if (how == QLatin1String("ime")) {
        QInputMethodEvent event;
        event.setCommitString(inserted);
        QCoreApplication::sendEvent(&box, &event);
    } else {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&box);
        QVERIFY(iface && iface->editableTextInterface());
        // This call takes a start and an end, not a length: a selection of 2 from 1 becomes 1 and
        // 3.
        iface->editableTextInterface()->replaceText(selStart, selStart + selLength, inserted);
    }

    if (!after.isEmpty()) {
        QCOMPARE(box.Text(), after);
        QCOMPARE(changes.size(), 1);
        QVERIFY(boxes.asked.isEmpty());
        return;
    }
    QCOMPARE(box.Text(), QStringLiteral("abcd"));
    // A refused edit must leave the selection too. Removing the selected text first and only then
    // finding the new text too long would fail here.
    QCOMPARE(box.SelStart(), selStart);
    QCOMPARE(box.SelLength(), selLength);
    QCOMPARE(changes.size(), 0);
    // Exactly one message for one refused edit, also when several characters came in together.
    QCOMPARE(boxes.asked.size(), 1);
    QCOMPARE(boxes.asked.first().text,
             QStringLiteral("The document cannot grow past 4 characters; the text was not inserted."));
    QCOMPARE(boxes.asked.first().style, 48);
    // Takes back the "d", which shows that the refused edit neither replaced nor cleared the
    // earlier undo step.
    box.Undo();
    QCOMPARE(box.Text(), QStringLiteral("abc"));
}

// Widgets need a QApplication, which this main function creates. The moc output is included below
// because the Q_OBJECT class stands in a source file and not in a header.
QTEST_MAIN(TstTextBox)
#include "tst_textbox.moc"
