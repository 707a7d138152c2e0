#include "textbox/TextBox.h"
#include "textbox/TextView.h"

#include <QAccessible>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace quillet;
using quillet::textbox::TextView;

namespace {

// A view of a fixed size and face, so rows wrap at known places.
void Prepare(TextView& view, const QString& text, int width = 220, int height = 160)
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(14);
    view.setFont(f);
    view.resize(width, height);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.Assign(text, {});
}

int RowY(const TextView& view, qsizetype pos)
{
    return view.PositionRect(pos).y();
}

// Screen-reader events seen while a handler is installed.
QList<QAccessible::Event> g_events;
QStringList g_texts;
void RecordEvent(QAccessibleEvent* event)
{
    g_events.append(event->type());
    if (event->type() == QAccessible::TextInserted)
        g_texts.append(static_cast<QAccessibleTextInsertEvent*>(event)->textInserted());
    if (event->type() == QAccessible::TextUpdated)
        g_texts.append(static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted());
}

} // namespace

class TstTextView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hitTestingRoundTripsAtWrapPoints();
    void wrapsAtWordBoundaries();
    void keysAcrossWrappedRows();
    void graphemesAndBreaks_data();
    void graphemesAndBreaks();
    void scrollingReachesEveryRow();
    void editsKeepLayoutsRight();
    void badInput_data();
    void badInput();
    void accessibleTextAndCaret();
    void loadIsOneAccessibleChange();
};

void TstTextView::hitTestingRoundTripsAtWrapPoints()
{
    TextView view;
    const QString text =
        QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa\r\nlambda mu\r\n\r\nnu");
    Prepare(view, text);
    // Every position is drawn where a click finds it again, wrap points included.
    int lastY = -1;
    for (qsizetype pos = 0; pos <= text.size(); ++pos) {
        if (pos > 0 && text[pos - 1] == u'\r' && pos < text.size() && text[pos] == u'\n')
            continue; // no caret between CR and LF
        const QRect r = view.PositionRect(pos);
        QVERIFY2(!r.isNull(), qPrintable(QString::number(pos)));
        QVERIFY(r.y() >= lastY);
        lastY = r.y();
        QCOMPARE(view.PositionAt(r.topLeft() + QPoint(0, r.height() / 2)), pos);
    }
    // Far right of a wrapped row is its last place, not the next row's first.
    const int firstRow = RowY(view, 0);
    const qsizetype endOfRow = view.PositionAt(QPoint(view.viewport()->width() - 1, firstRow + 2));
    QCOMPARE(RowY(view, endOfRow), firstRow);
    QVERIFY(endOfRow > 0 && text[endOfRow] == u' ');
}

void TstTextView::wrapsAtWordBoundaries()
{
    TextView view;
    const QString text = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa");
    Prepare(view, text);
    int rows = 1;
    for (qsizetype pos = 1; pos < text.size(); ++pos) {
        if (RowY(view, pos) != RowY(view, pos - 1)) {
            ++rows;
            QCOMPARE(text[pos - 1], QChar(u' ')); // a row begins after a space
        }
    }
    QVERIFY(rows >= 3);
    // A run longer than a row breaks anywhere rather than overflowing.
    TextView run;
    Prepare(run, QString(200, u'w'));
    QVERIFY(RowY(run, 199) > RowY(run, 0));
    QVERIFY(run.PositionRect(199).x() < run.viewport()->width());
}

void TstTextView::keysAcrossWrappedRows()
{
    TextView view;
    const QString text = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa\r\nlast");
    Prepare(view, text);
    view.setFocus();
    view.Select(2, 2);
    const QRect start = view.PositionRect(2);
    QTest::keyClick(&view, Qt::Key_Down);
    const QRect below = view.PositionRect(view.Caret());
    QVERIFY(below.y() > start.y());
    QVERIFY(qAbs(below.x() - start.x()) <= 9); // the nearest place in the next row
    QTest::keyClick(&view, Qt::Key_Up);
    QCOMPARE(view.Caret(), 2);

    // End stays in its row and is stable; Home goes to the row's start.
    QTest::keyClick(&view, Qt::Key_Down);
    const int row = view.PositionRect(view.Caret()).y();
    QTest::keyClick(&view, Qt::Key_End);
    const qsizetype end = view.Caret();
    QCOMPARE(view.PositionRect(end).y(), row);
    QTest::keyClick(&view, Qt::Key_End);
    QCOMPARE(view.Caret(), end);
    QTest::keyClick(&view, Qt::Key_Home);
    QCOMPARE(view.PositionRect(view.Caret()).y(), row);
    QCOMPARE(view.PositionRect(view.Caret()).x(), view.PositionRect(0).x());
    QVERIFY(text[view.Caret() - 1] == u' ');

    // Down through every row reaches the last line; Shift+Ctrl+Home selects back to the start.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&view, Qt::Key_Down);
    QVERIFY(view.Caret() > text.indexOf(u'\n'));
    QTest::keyClick(&view, Qt::Key_End);
    QCOMPARE(view.Caret(), text.size());
    QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(view.SelectionStart(), 0);
    QCOMPARE(view.SelectedText(), text);
    // Ctrl+Left and Ctrl+Right go by words and across the line break.
    view.Select(text.size() - 4, text.size() - 4);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(view.Caret(), text.indexOf(u'\r'));
    QTest::keyClick(&view, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(view.Caret(), text.indexOf(QLatin1String("kappa")));
    QTest::keyClick(&view, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(view.Caret(), text.indexOf(u'\r'));
}

void TstTextView::graphemesAndBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("right");       // where Right goes
    QTest::addColumn<QString>("deleted"); // the text after Delete at `from`
    QTest::addColumn<QString>("backed");  // the text after Backspace at `right`
    QTest::newRow("surrogate pair") << QString::fromUtf16(u"a\U0001F600b") << 1 << 3 << QStringLiteral("ab")
                                    << QStringLiteral("ab");
    QTest::newRow("combining mark") << QString::fromUtf16(u"ae\u0301b") << 1 << 3 << QStringLiteral("ab")
                                    << QString::fromUtf16(u"aeb");
    QTest::newRow("crlf") << QStringLiteral("a\r\nb") << 1 << 3 << QStringLiteral("ab") << QStringLiteral("ab");
    QTest::newRow("lone cr") << QStringLiteral("a\rb") << 1 << 2 << QStringLiteral("ab") << QStringLiteral("ab");
    QTest::newRow("cr cr lf") << QStringLiteral("a\r\r\nb") << 1 << 2 << QStringLiteral("a\r\nb")
                              << QStringLiteral("a\r\nb");
    QTest::newRow("rtl") << QString::fromUtf16(u"\u05d0\u05d1\u05d2") << 1 << 2 << QString::fromUtf16(u"\u05d0\u05d2")
                         << QString::fromUtf16(u"\u05d0\u05d2");
}

void TstTextView::graphemesAndBreaks()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, right);
    QFETCH(QString, deleted);
    QFETCH(QString, backed);
    TextView view;
    Prepare(view, text);
    view.Select(from, from);
    QTest::keyClick(&view, Qt::Key_Right);
    QCOMPARE(view.Caret(), right);
    QTest::keyClick(&view, Qt::Key_Left);
    QCOMPARE(view.Caret(), from);
    QTest::keyClick(&view, Qt::Key_Delete);
    QCOMPARE(view.Document().Text(), deleted);
    view.Undo();
    QCOMPARE(view.Document().Text(), text);
    view.Select(right, right);
    QTest::keyClick(&view, Qt::Key_Backspace);
    QCOMPARE(view.Document().Text(), backed);
}

void TstTextView::scrollingReachesEveryRow()
{
    TextView view;
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    text += QStringLiteral("the end");
    Prepare(view, text);
    QScrollBar* bar = view.verticalScrollBar();
    // A page down moves the top by exactly the rows shown.
    const int rows = view.VisibleRows();
    QTest::keyClick(&view, Qt::Key_PageDown);
    QCOMPARE(view.TopOffset(), view.Document().LineStart(rows));
    // The bar's end shows the last line in the last row; its middle, the middle.
    bar->setValue(bar->maximum());
    QCOMPARE(view.TopOffset(), view.Document().LineStart(5000 - rows + 1));
    QVERIFY(!view.PositionRect(text.size()).isNull());
    bar->setValue(bar->maximum() / 2);
    QVERIFY(qAbs(view.Document().LineOf(view.TopOffset()) - (5000 - rows) / 2) < 150); // the bar measures characters
    // Ctrl+End and Ctrl+Home bring the caret into view.
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(!view.PositionRect(view.Caret()).isNull());
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view.TopOffset(), 0);
    // A wheel turn scrolls three rows.
    QWheelEvent wheel(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &wheel);
    QCOMPARE(view.TopOffset(), view.Document().LineStart(QApplication::wheelScrollLines()));
}

// Layouts kept across edits must match a view that lays the same text out afresh, in a line
// of many segments as in short lines.
void TstTextView::editsKeepLayoutsRight()
{
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("w%1 ").arg(i % 97);
    text += QStringLiteral("\r\nshort\r\nlines\r\n");
    TextView edited;
    Prepare(edited, text, 300, 400);
    edited.grab();
    for (int i = 0; i < 6; ++i) {
        edited.Replace(40 + i, 0, QStringLiteral("xy "), TextView::EditKind::Typing);
        edited.grab();
    }
    edited.Replace(10, 5, QString());
    edited.Select(0, 0);
    edited.grab();
    TextView fresh;
    Prepare(fresh, edited.Document().Text(), 300, 400);
    const qsizetype shown = edited.PositionAt(QPoint(299, 399));
    QVERIFY(shown > 100);
    for (qsizetype pos = 0; pos <= shown; ++pos)
        QCOMPARE(edited.PositionRect(pos), fresh.PositionRect(pos));
    // The same after scrolling into the middle of the long line and editing there.
    const qsizetype middle = text.size() / 2;
    edited.Select(middle, middle);
    fresh.Select(middle, middle);
    edited.grab();
    edited.Replace(middle - 30, 0, QStringLiteral("zz"), TextView::EditKind::Typing);
    edited.grab();
    fresh.Assign(edited.Document().Text(), {});
    fresh.Select(edited.Caret(), edited.Caret());
    fresh.verticalScrollBar()->setValue(int(edited.TopOffset())); // the bar counts characters here
    QCOMPARE(fresh.TopOffset(), edited.TopOffset());
    for (qsizetype pos = edited.TopOffset(); pos < edited.TopOffset() + 2000; ++pos)
        QCOMPARE(edited.PositionRect(pos), fresh.PositionRect(pos));
}

void TstTextView::badInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("nul") << QString::fromUtf16(u"a\0b\0\r\n\0", 7);
    QTest::newRow("lone cr and mixed") << QStringLiteral("\ra\rb\nc\r\nd\n\re\r");
    QTest::newRow("lone surrogates") << QString::fromUtf16(u"a\xd800\xdc00\xdc00 \xd800z\xd800");
    QTest::newRow("rtl and bidi") << QString::fromUtf16(
        u"abc \u05e9\u05dc\u05d5\u05dd 123 \u0645\u0631\u062d\u0628\u0627 def");
    QTest::newRow("combining sequences") << QString::fromUtf16(
        u"e\u0301\u0302\u0303 a\u0308\u0308 \u200d\u200d \u0301");
    QTest::newRow("one million empty lines") << QStringLiteral("\r\n").repeated(500000) + QString(500000, u'\n');
    QString longLine;
    longLine.reserve(50'000'000);
    for (int i = 0; i < 5'000'000; ++i)
        longLine += QLatin1String(i % 7 ? "abcdefghij" : "abcd efghi");
    QTest::newRow("a 50 MB line") << longLine;
    QTest::newRow("a long unbroken run") << QString(3'000'000, u'x');
}

void TstTextView::badInput()
{
    QFETCH(QString, text);
    TextBox box;
    box.resize(400, 300);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.LoadText(text, [](int) {});
    QVERIFY(box.Text() == text);
    QCOMPARE(box.Length(), text.size());
    box.grab(); // paints the first page
    QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
    box.grab();
    QTest::keyClick(&box, Qt::Key_PageUp);
    QTest::keyClick(&box, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&box, Qt::Key_Right);
    QTest::keyClick(&box, Qt::Key_Left, Qt::ControlModifier);
    box.SetSelStart(box.Length() / 2);
    box.grab();
    QTest::keyClick(&box, Qt::Key_Q);
    QCOMPARE(box.Length(), text.size() + 1);
    box.Undo();
    QVERIFY(box.Text() == text);
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum() / 3);
    box.grab();
    QVERIFY(box.Text() == text);
}

void TstTextView::accessibleTextAndCaret()
{
    TextBox box;
    box.resize(300, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QString text = QStringLiteral("first line\r\nsecond words here\nthird");
    box.SetText(text);
    box.SetSelStart(14);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QVERIFY(iface->state().multiLine && iface->state().editable);
    QAccessibleTextInterface* t = iface->textInterface();
    QVERIFY(t);
    QCOMPARE(t->characterCount(), text.size());
    QCOMPARE(t->text(0, t->characterCount()), text);
    QCOMPARE(t->cursorPosition(), 14);
    int s = -1, e = -1;
    QCOMPARE(t->textAtOffset(14, QAccessible::LineBoundary, &s, &e), QStringLiteral("second words here\n"));
    QCOMPARE(s, 12);
    QCOMPARE(t->textAtOffset(20, QAccessible::WordBoundary, &s, &e), QStringLiteral("words "));
    QCOMPARE(t->textAfterOffset(14, QAccessible::LineBoundary, &s, &e), QStringLiteral("third"));
    QCOMPARE(t->textBeforeOffset(14, QAccessible::LineBoundary, &s, &e), QStringLiteral("first line\r\n"));
    QVERIFY(!t->characterRect(14).isEmpty());
    box.SetSelLength(6);
    t->selection(0, &s, &e);
    QCOMPARE(s, 14);
    QCOMPARE(e, 20);
    t->setCursorPosition(3);
    QCOMPARE(box.SelStart(), 3);
    QAccessibleEditableTextInterface* edit = iface->editableTextInterface();
    QVERIFY(edit);
    edit->insertText(0, QStringLiteral(">"));
    QCOMPARE(box.Text(), QStringLiteral(">") + text);
}

void TstTextView::loadIsOneAccessibleChange()
{
    TextBox box;
    box.show();
    // Needs a platform with a screen-reader bridge: the end-to-end accessibility test runs it
    // on a private AT-SPI bus.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("no accessibility bus");
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
    g_events.clear();
    g_texts.clear();
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(RecordEvent);
    QString text;
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    box.LoadText(text, [](int) {});
    const auto textEvents = [] {
        int n = 0;
        for (QAccessible::Event e : g_events)
            n += e == QAccessible::TextInserted || e == QAccessible::TextRemoved || e == QAccessible::TextUpdated ||
                 e == QAccessible::VisibleDataChanged;
        return n;
    };
    QCOMPARE(textEvents(), 1);
    for (const QString& t : g_texts)
        QVERIFY(t.size() < 100000);
    // A keystroke is announced as the character typed.
    g_events.clear();
    g_texts.clear();
    box.SetSelStart(7);
    QTest::keyClick(&box, Qt::Key_W);
    QCOMPARE(textEvents(), 1);
    QCOMPARE(g_texts, QStringList{QStringLiteral("w")});
    QVERIFY(g_events.contains(QAccessible::TextCaretMoved));
    QAccessible::installUpdateHandler(previous);
}

QTEST_MAIN(TstTextView)
#include "tst_textview.moc"
