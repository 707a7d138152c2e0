#include "textbox/CharacterBreaks.h"
#include "textbox/TextBox.h"
#include "textbox/TextView.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QMimeData>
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

// A double-click as a window system delivers it; the button stays down when `hold`.
void DoubleClick(QWidget* widget, const QPoint& at, bool hold = false)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    if (!hold)
        QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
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
    void scrollThumbIsTheShareShown_data();
    void scrollThumbIsTheShareShown();
    void rowsAboveTheTopAreNotDrawn();
    void scrollEndFollowsAChangeOfWrap();
    void keystrokesRepaintWhatChanged();
    void editsKeepLayoutsRight_data();
    void editsKeepLayoutsRight();
    void badInput_data();
    void badInput();
    void accessibleTextAndCaret();
    void loadIsOneAccessibleChange();
    void wholeCharacters_data();
    void wholeCharacters();
    void mouseSelection_data();
    void mouseSelection();
    void clickEndsComposition();
    void dragShowsTheDropPlace();
    void selectionCoversWrapSpacesAndEmptyLines();
    void preeditStaysInsideTheText();
    void accessibleLinesAreRows();
    void accessibleSentencesAndWords_data();
    void accessibleSentencesAndWords();
    void deletingASelectionIsAnnounced();
    void outOfRangeEditsClampBothEnds_data();
    void outOfRangeEditsClampBothEnds();
    void keysTakeWholeCharacters_data();
    void keysTakeWholeCharacters();
    void clicksLandBetweenCharacters_data();
    void clicksLandBetweenCharacters();
    void screenReaderEditsTakeWholeCharacters_data();
    void screenReaderEditsTakeWholeCharacters();
    void randomEditsKeepWholeCharacters_data();
    void randomEditsKeepWholeCharacters();
    void commitAtTheTopRowKeepsTheTopARow();
    void caretKeysSkipThePreedit_data();
    void caretKeysSkipThePreedit();
    void inputMethodSelects();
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

void TstTextView::scrollThumbIsTheShareShown_data()
{
    QTest::addColumn<QString>("text");
    QString words;
    for (int i = 0; i < 200000; ++i)
        words += QStringLiteral("w%1 ").arg(i % 997, 3, 10, QLatin1Char('0'));
    QTest::newRow("one long line") << words;
    QString paragraphs;
    for (int i = 0; i < 2000; ++i)
        paragraphs += words.mid(i * 5, 1000) + QStringLiteral("\r\n");
    QTest::newRow("paragraphs of 1000 characters") << paragraphs;
    QString lines;
    for (int i = 0; i < 20000; ++i)
        lines += QStringLiteral("line %1\r\n").arg(i);
    QTest::newRow("short lines") << lines;
}

// The scroll bar's thumb is to its trough as the text shown is to the whole text, so a drag
// moves through the text in proportion, whatever the lengths of its lines.
void TstTextView::scrollThumbIsTheShareShown()
{
    QFETCH(QString, text);
    TextView view;
    Prepare(view, text, 300, 300);
    QScrollBar* bar = view.verticalScrollBar();
    for (int place : {0, 1, 2}) {
        bar->setValue(bar->maximum() * place / 2);
        const qsizetype top = view.TopOffset();
        const qsizetype shown =
            view.PositionAt(QPoint(view.viewport()->width() - 1, view.viewport()->height() - 1)) - top;
        QVERIFY(shown > 0);
        const double textShare = double(shown) / double(text.size());
        const double thumbShare = double(bar->pageStep()) / double(bar->maximum() - bar->minimum() + bar->pageStep());
        QVERIFY2(thumbShare < 2 * textShare && thumbShare > textShare / 2,
                 qPrintable(QStringLiteral("thumb %1, text shown %2").arg(thumbShare).arg(textShare)));
        // Where the thumb is, so is the text.
        QVERIFY(qAbs(double(top) / double(text.size()) - place / 2.0) < 0.02);
    }
}

// A run too long to wrap at words makes the whole text wrap anywhere; the rows after it, the
// last page among them, are those of the same text loaded.
void TstTextView::scrollEndFollowsAChangeOfWrap()
{
    // A paragraph whose rows end early at words, to the end of the text.
    const QString prose =
        QStringLiteral("short line\r\n").repeated(200) + QStringLiteral("abcdefghijklmnopqrs ").repeated(50);
    const QString run(20000, u'x');
    TextView edited;
    Prepare(edited, prose, 220, 400);
    edited.Replace(0, 0, run);
    TextView loaded;
    Prepare(loaded, run + prose, 220, 400);
    for (TextView* view : {&edited, &loaded}) {
        view->verticalScrollBar()->setValue(0);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    }
    QCOMPARE(edited.TopOffset(), loaded.TopOffset());
    QCOMPARE(edited.verticalScrollBar()->maximum(), loaded.verticalScrollBar()->maximum());
    QCOMPARE(edited.verticalScrollBar()->pageStep(), loaded.verticalScrollBar()->pageStep());
}

// Scrolled into a wrapped paragraph, nothing of the row above the top one shows in the margin:
// neither its descenders nor its selection.
void TstTextView::rowsAboveTheTopAreNotDrawn()
{
    TextView view;
    Prepare(view, QStringLiteral("gjpqy ").repeated(60));
    view.Select(0, view.Document().Length());
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QVERIFY(view.TopOffset() > 0);
    const int margin = view.PositionRect(view.TopOffset()).y();
    QVERIFY(margin > 0);
    const QImage shot = view.viewport()->grab().toImage();
    const QRgb background = shot.pixel(0, 0);
    for (int y = 0; y < margin; ++y)
        for (int x = 0; x < shot.width(); ++x)
            QVERIFY2(shot.pixel(x, y) == background, qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    // The top row itself is drawn.
    bool drawn = false;
    for (int x = 0; x < shot.width() && !drawn; ++x)
        drawn = shot.pixel(x, margin + 2) != background;
    QVERIFY(drawn);
}

// A keystroke repaints only the rows it changed; what reaches the screen must still be the
// whole box as it is now, however the paragraph wrapped again.
void TstTextView::keystrokesRepaintWhatChanged()
{
    TextView view;
    const QString paragraph = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu");
    Prepare(view, paragraph + QStringLiteral("\r\n") + paragraph + QStringLiteral("\r\nlast"), 220, 300);
    view.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    const auto shown = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto fresh = [&] { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    shown();
    view.Select(20, 20);
    // Typing and deleting inside a row, a line split and joined again, deleting at a line's end.
    const QList<int> keys{Qt::Key_W,         Qt::Key_W,      Qt::Key_Space,     Qt::Key_Backspace,
                          Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_End,
                          Qt::Key_Delete,    Qt::Key_Delete, Qt::Key_X};
    auto check = [&](int key) {
        QTest::keyClick(&view, Qt::Key(key));
        const QImage screen = shown();
        QCOMPARE(screen.size(), fresh().size());
        QVERIFY2(screen == fresh(), qPrintable(QStringLiteral("after %1 at %2").arg(key).arg(view.Caret())));
    };
    for (int key : keys)
        check(key);
    // At the start of a wrapped row: its first word may move up to the row above, or down.
    const QList<int> rowStartKeys{Qt::Key_I,         Qt::Key_Space,     Qt::Key_Backspace,
                                  Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Delete,
                                  Qt::Key_Space,     Qt::Key_Left,      Qt::Key_Delete};
    for (int key : rowStartKeys) {
        qsizetype start, next;
        view.RowRange(5, &start, &next);
        if (key == Qt::Key_I)
            view.Select(next + 1, next + 1);
        check(key);
    }
}

void TstTextView::editsKeepLayoutsRight_data()
{
    QTest::addColumn<int>("words");
    QTest::newRow("a paragraph of many segments") << 3000;
    QTest::newRow("a data line of shorter segments") << 30000;
}

// Layouts kept across edits must match a view that lays the same text out afresh, in a line
// of many segments as in short lines.
void TstTextView::editsKeepLayoutsRight()
{
    QFETCH(int, words);
    QString text;
    for (int i = 0; i < words; ++i)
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
    // Edits all over the shown part, so that some fall just past a segment's start while the
    // segment before it is shown: layouts the edit left whole are kept.
    for (qsizetype at = edited.TopOffset() + 3; at < edited.TopOffset() + 1500; at += 61) {
        edited.Replace(at, at % 3 == 0 ? 2 : 0, at % 2 ? QStringLiteral("q ") : QStringLiteral("qq"),
                       TextView::EditKind::Typing);
        edited.grab();
    }
    // Last, a change that keeps every unit's length: only a layout the edit left whole may stay.
    edited.Replace(edited.TopOffset() + 700, 2, QStringLiteral("WW"), TextView::EditKind::Typing);
    edited.grab();
    fresh.Assign(edited.Document().Text(), {});
    fresh.Select(edited.Caret(), edited.Caret());
    fresh.verticalScrollBar()->setValue(int(edited.TopOffset()));
    QCOMPARE(fresh.TopOffset(), edited.TopOffset());
    for (qsizetype pos = edited.TopOffset(); pos < edited.TopOffset() + 2000; ++pos)
        QCOMPARE(edited.PositionRect(pos), fresh.PositionRect(pos));
    QVERIFY(edited.grab().toImage() == fresh.grab().toImage());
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

// However a selection or an edit is asked for, it takes whole characters: a file never
// gets half of a surrogate pair, which would be saved as U+FFFD.
void TstTextView::wholeCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("selStart"); // the selection after the action
    QTest::addColumn<int>("selEnd");
    QTest::addColumn<QString>("after"); // the text after the action and a Delete
    const QString emoji = QString::fromUtf16(u"a \U0001F600 b");
    const QString accent = QString::fromUtf16(u"ae\u0301b");
    const QString family = QString::fromUtf16(u"x\U0001F468\u200D\U0001F469\u200D\U0001F467y");
    // A double-click a quarter of the way from `from` to `to`.
    QTest::newRow("double-click an emoji") << emoji << "double-click" << 2 << 4 << 2 << 4 << "a  b";
    QTest::newRow("double-click its right half") << emoji << "double-click" << 4 << 2 << 2 << 4 << "a  b";
    QTest::newRow("double-click a family emoji") << family << "double-click" << 1 << 9 << 1 << 9 << "xy";
    QTest::newRow("double-click a letter of another plane")
        << QString::fromUtf16(u"a \U0001D49C\U0001D49E c") << "double-click" << 4 << 2 << 2 << 6 << "a  c";
    QTest::newRow("double-click the right half of a word's last letter")
        << QStringLiteral("hello world") << "double-click" << 5 << 4 << 0 << 5 << " world";
    QTest::newRow("caret inside a pair") << emoji << "select" << 3 << 3 << 2 << 2 << "a  b";
    QTest::newRow("selection ending inside a pair") << emoji << "select" << 0 << 3 << 0 << 4 << " b";
    QTest::newRow("selection from inside a pair backwards") << emoji << "select" << 3 << 0 << 0 << 4 << " b";
    QTest::newRow("selection starting inside a pair") << emoji << "select" << 3 << 5 << 2 << 5 << "a b";
    QTest::newRow("caret between letter and accent") << accent << "select" << 2 << 2 << 1 << 1 << "ab";
    QTest::newRow("selection ending before the accent") << accent << "select" << 0 << 2 << 0 << 3 << "b";
    QTest::newRow("screen reader selects half") << emoji << "a11y-select" << 3 << 4 << 2 << 4 << "a  b";
    QTest::newRow("screen reader puts the caret inside") << emoji << "a11y-caret" << 3 << 3 << 2 << 2 << "a  b";
    QTest::newRow("screen reader deletes half") << emoji << "a11y-delete" << 2 << 3 << 2 << 2 << "a  b";
    QTest::newRow("screen reader inserts inside")
        << emoji << "a11y-insert" << 3 << 3 << 3 << 3 << QString::fromUtf16(u"a X\U0001F600 b");
    QTest::newRow("input method replaces half") << emoji << "im-replace" << 4 << 4 << 3 << 3 << "a X b";
}

void TstTextView::wholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, action);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, selStart);
    QFETCH(int, selEnd);
    QFETCH(QString, after);
    TextBox box;
    box.resize(300, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.SetText(text);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(iface && iface->textInterface() && iface->editableTextInterface());
    if (action == QLatin1String("double-click")) {
        const QRect a = box.PositionRect(from), b = box.PositionRect(to);
        DoubleClick(box.viewport(), QPoint((3 * a.x() + b.x()) / 4, a.center().y()));
    } else if (action == QLatin1String("select")) {
        box.Select(from, to);
    } else if (action == QLatin1String("a11y-select")) {
        iface->textInterface()->setSelection(0, from, to);
    } else if (action == QLatin1String("a11y-caret")) {
        iface->textInterface()->setCursorPosition(from);
    } else if (action == QLatin1String("a11y-delete")) {
        iface->editableTextInterface()->deleteText(from, to);
    } else if (action == QLatin1String("a11y-insert")) {
        iface->editableTextInterface()->insertText(from, QStringLiteral("X"));
    } else if (action == QLatin1String("im-replace")) {
        box.Select(from, to);
        QInputMethodEvent event;
        event.setCommitString(QStringLiteral("X"), -1, 1); // the unit before the caret
        QCoreApplication::sendEvent(&box, &event);
    }
    if (action.startsWith(QLatin1String("a11y-d")) || action.startsWith(QLatin1String("a11y-i")) ||
        action.startsWith(QLatin1String("im"))) {
        QCOMPARE(box.Text(), after);
        return;
    }
    QCOMPARE(box.SelectionStart(), qsizetype(selStart));
    QCOMPARE(box.SelectionEnd(), qsizetype(selEnd));
    QTest::keyClick(&box, Qt::Key_Delete);
    QCOMPARE(box.Text(), after);
}

void TstTextView::mouseSelection_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("at");   // pressed in the middle of this text's first character
    QTest::addColumn<QString>("drag"); // then dragged to here, when given
    QTest::addColumn<QString>("selected");
    QTest::newRow("double-click") << "double"
                                  << "eta"
                                  << ""
                                  << "beta";
    QTest::newRow("double-click and drag right") << "double"
                                                 << "eta"
                                                 << "mma"
                                                 << "beta gamma";
    QTest::newRow("double-click and drag left") << "double"
                                                << "eta"
                                                << "pha"
                                                << "alpha beta";
    QTest::newRow("double-click and drag down") << "double"
                                                << "eta"
                                                << "ee"
                                                << "beta gamma delta\r\nthree";
    QTest::newRow("triple-click") << "triple"
                                  << "ree"
                                  << ""
                                  << "three four\r\n";
    QTest::newRow("triple-click and drag down") << "triple"
                                                << "ree"
                                                << "ve"
                                                << "three four\r\nfive";
    QTest::newRow("triple-click and drag up") << "triple"
                                              << "ree"
                                              << "mma"
                                              << "alpha beta gamma delta\r\nthree four\r\n";
    QTest::newRow("triple-click the last line") << "triple"
                                                << "ive"
                                                << ""
                                                << "five";
}

void TstTextView::mouseSelection()
{
    QFETCH(QString, gesture);
    QFETCH(QString, at);
    QFETCH(QString, drag);
    QFETCH(QString, selected);
    TextView view;
    const QString text = QStringLiteral("alpha beta gamma delta\r\nthree four\r\nfive");
    Prepare(view, text, 400);
    auto point = [&](const QString& where) {
        const QRect r = view.PositionRect(text.indexOf(where));
        return r.topLeft() + QPoint(1, r.height() / 2);
    };
    const QPoint press = point(at);
    DoubleClick(view.viewport(), press, gesture == QLatin1String("double"));
    if (gesture == QLatin1String("triple"))
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, press);
    if (!drag.isEmpty())
        QTest::mouseMove(view.viewport(), point(drag));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, drag.isEmpty() ? press : point(drag));
    QCOMPARE(view.SelectedText(), selected);
}

// A click while an input method composes ends the composition first, so nothing of it
// stays drawn at the old place while the caret moves on.
void TstTextView::clickEndsComposition()
{
    TextView view;
    const QString text = QStringLiteral("first line\r\nsecond line here");
    Prepare(view, text, 400);
    view.setFocus();
    const QRect before = view.PositionRect(8);
    view.Select(5, 5);
    QInputMethodEvent compose(QStringLiteral("PRE"), {});
    QCoreApplication::sendEvent(&view, &compose);
    QVERIFY(view.PositionRect(8).x() > before.x()); // drawn in the row, not yet in the text
    const qsizetype here = text.indexOf(QLatin1String("here")) + 1;
    const QRect target = view.PositionRect(here);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, target.topLeft() + QPoint(0, target.height() / 2));
    QCOMPARE(view.Caret(), here);
    QCOMPARE(view.PositionRect(8), before);
    QCOMPARE(view.Document().Text(), text); // no input method here to commit it: it was dropped
    // What the input method sends next goes in at the caret, with nothing left of the old one.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("PRE"));
    QCoreApplication::sendEvent(&view, &commit);
    QCOMPARE(view.Document().Text(), QStringLiteral("first line\r\nsecond line hPREere"));
    QCOMPARE(view.PositionRect(8), before);
}

// Pixels of a column of the viewport, top to bottom, that are not the background.
int Marked(const QImage& image, int x, int top, int height, QRgb background)
{
    int n = 0;
    for (int y = top; y < top + height; ++y)
        n += image.pixel(x, y) != background;
    return n;
}

void TstTextView::dragShowsTheDropPlace()
{
    TextView view;
    Prepare(view, QStringLiteral("hello\r\nworld"), 400);
    const QRect place = view.PositionRect(3);
    const QRgb background = view.viewport()->grab().toImage().pixel(place.x(), place.y() + 1);
    QMimeData data;
    data.setText(QStringLiteral("dragged"));
    const QPoint at = place.topLeft() + QPoint(0, place.height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    QVERIFY(move.isAccepted());
    // A caret between "hel" and "lo", though the box has no focus.
    const QImage shown = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(Marked(shown, place.x(), place.y(), place.height(), background) >= place.height() - 2);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view.viewport(), &leave);
    const QImage gone = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(Marked(gone, place.x(), place.y(), place.height(), background) < place.height() / 2);
}

void TstTextView::selectionCoversWrapSpacesAndEmptyLines()
{
    TextView view;
    const QString text = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta\r\n\r\nend");
    Prepare(view, text);
    view.Select(0, text.size());
    const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb highlight = view.palette().color(QPalette::Highlight).rgb();
    // The space a row wraps after: from its place to the row's end.
    qsizetype space = 1;
    while (RowY(view, space + 1) == RowY(view, 0))
        ++space;
    QCOMPARE(text[space], QChar(u' '));
    const QRect r = view.PositionRect(space);
    QCOMPARE(image.pixel(r.x() + 2, r.center().y()), highlight);
    // The empty line shows it is selected.
    const QRect empty = view.PositionRect(text.indexOf(QLatin1String("\r\n\r\n")) + 2);
    QCOMPARE(image.pixel(empty.x() + 2, empty.center().y()), highlight);
}

// A screen reader's line is a row of the box: a wrapped paragraph is read row by row.
void TstTextView::accessibleLinesAreRows()
{
    TextView view;
    const QString text = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu "
                                        "nu xi omicron pi rho sigma tau\r\nnext");
    Prepare(view, text, 220, 300);
    QAccessibleTextInterface* t = QAccessible::queryAccessibleInterface(&view)->textInterface();
    QVERIFY(t);
    int rows = 0;
    for (int pos = 0; pos < text.indexOf(u'\r');) {
        int s = -1, e = -1;
        const QString row = t->textAtOffset(pos, QAccessible::LineBoundary, &s, &e);
        QCOMPARE(s, pos);
        QCOMPARE(row, text.mid(s, e - s));
        // Every character of the row is shown on the same row of the box, and the next
        // character on the next one.
        for (int i = s; i < e - 1; ++i)
            QCOMPARE(RowY(view, i), RowY(view, s));
        QVERIFY(RowY(view, e) > RowY(view, s));
        // The middle of the row gives the same row; before and after give the neighbours.
        QCOMPARE(t->textAtOffset((s + e) / 2, QAccessible::LineBoundary, &s, &e), row);
        int ns = -1, ne = -1;
        const QString after = t->textAfterOffset(pos, QAccessible::LineBoundary, &ns, &ne);
        QCOMPARE(ns, e);
        QCOMPARE(after, text.mid(ns, ne - ns));
        if (pos > 0) {
            int ps = -1, pe = -1;
            t->textBeforeOffset(pos, QAccessible::LineBoundary, &ps, &pe);
            QCOMPARE(pe, pos);
        }
        pos = e;
        ++rows;
    }
    QVERIFY(rows >= 4);
    int s = -1, e = -1;
    QCOMPARE(t->textAtOffset(text.indexOf(u'\r') + 3, QAccessible::LineBoundary, &s, &e), QStringLiteral("next"));
    QCOMPARE(t->textAtOffset(10, QAccessible::ParagraphBoundary, &s, &e), text.left(text.indexOf(u'\n') + 1));
}

void TstTextView::accessibleSentencesAndWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");
    const QString sentences = QStringLiteral("One two three. Four five? Six\r\nSeven.");
    QTest::newRow("first sentence") << sentences << int(QAccessible::SentenceBoundary) << 4
                                    << QStringLiteral("One two three. ");
    QTest::newRow("second sentence") << sentences << int(QAccessible::SentenceBoundary) << 20
                                     << QStringLiteral("Four five? ");
    QTest::newRow("sentence ends the line")
        << sentences << int(QAccessible::SentenceBoundary) << 27 << QStringLiteral("Six\r\n");
    QTest::newRow("next line's sentence")
        << sentences << int(QAccessible::SentenceBoundary) << 33 << QStringLiteral("Seven.");
    const QString words = QStringLiteral("  lead words  trail  \r\nx");
    QTest::newRow("word") << words << int(QAccessible::WordBoundary) << 8 << QStringLiteral("words  ");
    QTest::newRow("blank after a word") << words << int(QAccessible::WordBoundary) << 12 << QStringLiteral("words  ");
    QTest::newRow("trailing blank") << words << int(QAccessible::WordBoundary) << 20 << QStringLiteral("trail  ");
    QTest::newRow("blanks that begin the line") << words << int(QAccessible::WordBoundary) << 1 << QStringLiteral("  ");
}

void TstTextView::accessibleSentencesAndWords()
{
    QFETCH(QString, text);
    QFETCH(int, boundary);
    QFETCH(int, offset);
    QFETCH(QString, expected);
    TextView view;
    Prepare(view, text, 600);
    QAccessibleTextInterface* t = QAccessible::queryAccessibleInterface(&view)->textInterface();
    int s = -1, e = -1;
    QCOMPARE(t->textAtOffset(offset, QAccessible::TextBoundaryType(boundary), &s, &e), expected);
    QCOMPARE(text.mid(s, e - s), expected);
}

// Deleting the selected text ends the selection, and screen readers hear of it.
void TstTextView::deletingASelectionIsAnnounced()
{
    TextView view;
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("no accessibility bus");
    Prepare(view, QStringLiteral("one two three"));
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
    view.setFocus();
    view.Select(4, 8);
    g_events.clear();
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(RecordEvent);
    QTest::keyClick(&view, Qt::Key_Delete);
    QCOMPARE(view.Document().Text(), QStringLiteral("one three"));
    QVERIFY(g_events.contains(QAccessible::TextSelectionChanged));
    // Undo ends a selection as well.
    g_events.clear();
    view.Select(0, 3);
    QVERIFY(g_events.contains(QAccessible::TextSelectionChanged));
    g_events.clear();
    view.Undo();
    QVERIFY(g_events.contains(QAccessible::TextSelectionChanged));
    QAccessible::installUpdateHandler(previous);
}

// Text being composed is laid out in place but is no part of the text: rows inside or after
// it still start at offsets of the text.
void TstTextView::preeditStaysInsideTheText()
{
    TextView view;
    // 39 characters in two rows, in a box of one row.
    const QString text = QStringLiteral("alpha beta gamma delta epsilon zeta eta");
    Prepare(view, text, 220, 30);
    QCOMPARE(view.VisibleRows(), 1);
    view.setFocus();
    view.Select(20, 20);
    QInputMethodEvent compose(QString(60, u'k'), {});
    QCoreApplication::sendEvent(&view, &compose);
    QWheelEvent wheel(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &wheel);
    QVERIFY2(view.TopOffset() <= view.Document().Length(), qPrintable(QString::number(view.TopOffset())));
    QVERIFY(view.TopOffset() <= 20); // at most the place of the composed text
    view.grab();
    QCOMPARE(view.Document().Text(), text);
}

void TstTextView::outOfRangeEditsClampBothEnds_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expected");
    QTest::newRow("delete from before the start") << "delete" << -5 << 3 << QStringLiteral("3456789");
    QTest::newRow("replace from before the start") << "replace" << -4 << 2 << QStringLiteral("X23456789");
    QTest::newRow("delete past the end") << "delete" << 8 << 20 << QStringLiteral("01234567");
    QTest::newRow("replace wholly past the end") << "replace" << 12 << 15 << QStringLiteral("0123456789X");
    QTest::newRow("delete wholly before the start") << "delete" << -9 << -2 << QStringLiteral("0123456789");
    QTest::newRow("engine replace from before the start") << "engine" << -5 << 3 << QStringLiteral("X3456789");
}

// A screen reader's edit, or an engine call, that reaches outside the text touches only the
// part of its range inside it.
void TstTextView::outOfRangeEditsClampBothEnds()
{
    QFETCH(QString, call);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expected);
    TextView view;
    Prepare(view, QStringLiteral("0123456789"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(iface && iface->editableTextInterface());
    if (call == QLatin1String("delete"))
        iface->editableTextInterface()->deleteText(start, end);
    else if (call == QLatin1String("replace"))
        iface->editableTextInterface()->replaceText(start, end, QStringLiteral("X"));
    else
        view.Replace(start, end - start, QStringLiteral("X"));
    QCOMPARE(view.Document().Text(), expected);
}

namespace {

// ICU's character boundaries of the whole text: the reference the box is held to.
QList<qsizetype> Reference(const QString& text)
{
    return textbox::CharacterBreaks().Boundaries(text);
}

qsizetype NextIn(const QList<qsizetype>& b, qsizetype pos)
{
    return *std::upper_bound(b.begin(), b.end(), pos);
}

qsizetype PreviousIn(const QList<qsizetype>& b, qsizetype pos)
{
    return *(std::lower_bound(b.begin(), b.end(), pos) - 1);
}

// The characters the keys were tried on; `whole`: Backspace takes all of it, else its last
// code point (as other Linux text areas do for a letter's marks, jamo and clusters).
struct Sample {
    const char* name;
    const char16_t* before; // what precedes it, when that changes where it ends
    const char16_t* text;
    bool whole;
};
const Sample kSamples[] = {
    {"family", u"", u"\U0001F468\u200D\U0001F469\u200D\U0001F467", true},
    {"flag", u"", u"\U0001F1EB\U0001F1F7", true},
    {"flag after an emoji", u"\U0001F600", u"\U0001F1EB\U0001F1F7", true},
    {"flag after Devanagari", u"\u0915", u"\U0001F1EB\U0001F1F7", true},
    {"flag after a flag", u"\U0001F1EB\U0001F1F7", u"\U0001F1E9\U0001F1EA", true},
    {"skin tone", u"", u"\U0001F44D\U0001F3FD", true},
    {"keycap", u"", u"1\uFE0F\u20E3", true},
    {"tag sequence", u"", u"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F", true},
    {"letter and two marks", u"", u"e\u0301\u0323", false},
    {"variation selector", u"", u"\u2269\uFE00", false},
    {"Hangul jamo", u"", u"\u1112\u1161\u11AB", false},
    {"Devanagari cluster", u"", u"\u0915\u094D\u0937\u093F", false},
    {"syllable and a trailing jamo", u"\uAC00", u"\uD55C\u11AB", false},
    {"ideograph after ideographs", u"\u6F22\u5B57", u"\u6587", true},
    {"Cyrillic letter and a mark", u"\u0434", u"\u0438\u0306", false},
    {"letter of another plane", u"", u"\U0001D49C", true},
};

} // namespace

void TstTextView::keysTakeWholeCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at"); // where the character begins
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("whole");
    for (const Sample& c : kSamples) {
        const QString before = QString::fromUtf16(c.before), ch = QString::fromUtf16(c.text);
        QTest::addRow("%s at the start", c.name)
            << before + ch + u'y' << int(before.size()) << int(ch.size()) << c.whole;
        const QString mid = QStringLiteral("abc def x") + before;
        QTest::addRow("%s in the middle", c.name)
            << mid + ch + QStringLiteral("y ghi") << int(mid.size()) << int(ch.size()) << c.whole;
        // A line without spaces, cut into laid-out segments near every 1024 characters: the
        // character lies across the first cut.
        const qsizetype at = textbox::LayoutCache::kMaxUnit - ch.size() / 2;
        const QString lead = QString(at - before.size(), u'a') + before;
        QTest::addRow("%s across the seam", c.name)
            << lead + ch + QString(600, u'b') << int(at) << int(ch.size()) << c.whole;
    }
}

// Right, Left, Shift+Left, Delete and Backspace at and after a character, with ICU's
// boundaries as the answer.
void TstTextView::keysTakeWholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, at);
    QFETCH(int, length);
    QFETCH(bool, whole);
    const QList<qsizetype> b = Reference(text);
    QVERIFY(b.contains(at) && b.contains(at + length)); // the sample is one character there
    TextView view;
    Prepare(view, text);
    // Every Right from a little before the character steps to the next boundary.
    const qsizetype from = std::max<qsizetype>(0, at - 4);
    view.Select(from, from);
    for (qsizetype pos = from; pos <= at + length; pos = view.Caret()) {
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(view.Caret(), NextIn(b, pos));
    }
    view.Select(at + length, at + length);
    QTest::keyClick(&view, Qt::Key_Left);
    QCOMPARE(view.Caret(), qsizetype(at));
    view.Select(at + length, at + length);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(view.SelectedText(), text.mid(at, length));
    view.Select(at, at);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(view.SelectedText(), text.mid(at, length));

    view.Select(at, at);
    QTest::keyClick(&view, Qt::Key_Delete);
    QCOMPARE(view.Document().Text(), QString(text).remove(at, length));
    view.Undo();
    QCOMPARE(view.Document().Text(), text);

    view.Select(at + length, at + length);
    QTest::keyClick(&view, Qt::Key_Backspace);
    const qsizetype last = text[at + length - 1].isLowSurrogate() ? 2 : 1;
    const QString backed = whole ? QString(text).remove(at, length) : QString(text).remove(at + length - last, last);
    QCOMPARE(view.Document().Text(), backed);
    QCOMPARE(view.Caret(), whole ? at : at + length - last);
}

void TstTextView::clicksLandBetweenCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrapped"); // the line made long enough to wrap
    const QStringList texts = {
        QString::fromUtf16(u"acc e\u0301ntd"),
        QString::fromUtf16(u"na\u0308ive ca\u0327a"),
        QString::fromUtf16(u"x\U0001F44D\U0001F3FDy z"),
        QString::fromUtf16(u"ab \u1112\u1161\u11AB cd"),
        QStringLiteral("plain text"),
    };
    for (const QString& t : texts) {
        QTest::addRow("%s", qPrintable(t)) << t << false;
        QTest::addRow("%s wrapped", qPrintable(t)) << QStringLiteral("one two three four five ") + t << true;
    }
}

// Across every row, pixel by pixel, a click lands between two characters near where it was
// made, and further right never lands further left; typing after a click goes in there.
void TstTextView::clicksLandBetweenCharacters()
{
    QFETCH(QString, text);
    QFETCH(bool, wrapped);
    TextView view;
    Prepare(view, text, wrapped ? 160 : 400);
    const QList<qsizetype> b = Reference(text);
    const int width = view.viewport()->width();
    for (qsizetype rowStart = 0, next = 0; rowStart < text.size(); rowStart = next) {
        view.RowRange(rowStart, &rowStart, &next);
        const int y = view.PositionRect(rowStart).center().y();
        qsizetype last = rowStart;
        for (int x = 0; x < width; ++x) {
            // Where a click places the caret.
            const qsizetype pos = view.Boundary(view.PositionAt(QPoint(x, y)), false);
            const QString where = QStringLiteral("x %1 in the row at %2: %3").arg(x).arg(rowStart).arg(pos);
            QVERIFY2(b.contains(pos) && pos >= last, qPrintable(where));
            QVERIFY2(view.PositionRect(pos).x() <= x + 12, qPrintable(where));
            last = pos;
        }
        QVERIFY(next > rowStart);
    }
    const qsizetype target = b[b.size() / 2];
    const QRect r = view.PositionRect(target);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(r.x() + 2, r.center().y()));
    QTest::keyClicks(&view, QStringLiteral("X"));
    QCOMPARE(view.Document().Text(), QString(text).insert(target, u'X'));
}

void TstTextView::screenReaderEditsTakeWholeCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expected");
    const QString crlf = QStringLiteral("ab\r\ncd");
    QTest::newRow("delete the LF of a CR LF") << crlf << "delete" << 3 << 4 << QStringLiteral("abcd");
    QTest::newRow("delete the CR of a CR LF") << crlf << "delete" << 2 << 3 << QStringLiteral("abcd");
    QTest::newRow("insert between CR and LF") << crlf << "insert" << 3 << 3 << QStringLiteral("abX\r\ncd");
    QTest::newRow("replace the LF") << crlf << "replace" << 3 << 4 << QStringLiteral("abXcd");
    QTest::newRow("replace a letter and the CR") << crlf << "replace" << 1 << 3 << QStringLiteral("aXcd");
    const QString flag = QString::fromUtf16(u"a\U0001F1EB\U0001F1F7b");
    QTest::newRow("delete half a flag") << flag << "delete" << 1 << 3 << QStringLiteral("ab");
    QTest::newRow("delete its other half") << flag << "delete" << 3 << 5 << QStringLiteral("ab");
    QTest::newRow("insert inside a flag")
        << flag << "insert" << 3 << 3 << QString::fromUtf16(u"aX\U0001F1EB\U0001F1F7b");
    QTest::newRow("replace half a flag") << flag << "replace" << 3 << 5 << QStringLiteral("aXb");
    const QString family = QString::fromUtf16(u"x\U0001F468\u200D\U0001F469\u200D\U0001F467y");
    QTest::newRow("delete a joiner") << family << "delete" << 3 << 4 << QStringLiteral("xy");
    QTest::newRow("delete a mark") << QString::fromUtf16(u"ae\u0301b") << "delete" << 2 << 3 << QStringLiteral("ab");
    QTest::newRow("whole characters stay") << family << "delete" << 0 << 1 << QString(family).mid(1);
}

void TstTextView::screenReaderEditsTakeWholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, call);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expected);
    TextView view;
    Prepare(view, text);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(iface && iface->editableTextInterface());
    if (call == QLatin1String("delete"))
        iface->editableTextInterface()->deleteText(start, end);
    else if (call == QLatin1String("insert"))
        iface->editableTextInterface()->insertText(start, QStringLiteral("X"));
    else
        iface->editableTextInterface()->replaceText(start, end, QStringLiteral("X"));
    QCOMPARE(view.Document().Text(), expected);
}

void TstTextView::randomEditsKeepWholeCharacters_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 10; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

// Random keys, clicks and screen-reader edits over texts of awkward characters, one long line
// among them, each checked against a model that takes its character edges from ICU.
void TstTextView::randomEditsKeepWholeCharacters()
{
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    QStringList pieces = {QStringLiteral("a"),    QStringLiteral("b"),  QStringLiteral(" "),
                          QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")};
    for (const Sample& c : kSamples)
        pieces.append(QString::fromUtf16(c.text));
    auto randomText = [&](int count, bool spaces) {
        QString s;
        for (int i = 0; i < count; ++i) {
            const QString& p = pieces[rng.bounded(int(pieces.size()))];
            s += spaces || (p != u' ' && !p.contains(u'\r') && !p.contains(u'\n')) ? p : QStringLiteral("c");
        }
        return s;
    };
    // Short lines, and one line of some 1500 units without a space.
    QString model = randomText(30, true) + QStringLiteral("\r\n") + randomText(500, false) + QStringLiteral("\r\n") +
                    randomText(20, true);
    TextView view;
    Prepare(view, model, 260, 200);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(iface && iface->editableTextInterface());
    auto place = [&](qsizetype pos) {
        view.Select(pos, pos);
        view.EnsureVisible(pos);
    };
    for (int step = 0; step < 250; ++step) {
        const QList<qsizetype> b = Reference(model);
        const qsizetype n = model.size();
        // A caret near the long line's seams now and then, else anywhere.
        qsizetype pos = rng.bounded(int(n) + 1);
        const qsizetype seam = model.indexOf(u'\n') + 1 + 1024;
        if (rng.bounded(3) == 0 && seam < n)
            pos = std::clamp<qsizetype>(seam - 6 + rng.bounded(12), 0, n);
        const int action = rng.bounded(8);
        const QString where = QStringLiteral("step %1 action %2 at %3").arg(step).arg(action).arg(pos);
        switch (action) {
        case 0: { // Delete
            place(pos);
            const qsizetype c = view.Caret();
            QVERIFY2(b.contains(c), qPrintable(where));
            QTest::keyClick(&view, Qt::Key_Delete);
            if (c < n)
                model.remove(c, NextIn(b, c) - c);
            break;
        }
        case 1: { // Backspace
            place(pos);
            const qsizetype c = view.Caret();
            QTest::keyClick(&view, Qt::Key_Backspace);
            if (c > 0) {
                const qsizetype p = PreviousIn(b, c);
                const QString cluster = model.mid(p, c - p);
                const bool lineBreak = cluster == QLatin1String("\r\n") || cluster == u'\r' || cluster == u'\n';
                if (lineBreak || textbox::BackspaceTakesWhole(cluster))
                    model.remove(p, c - p);
                else
                    model.remove(c - (model[c - 1].isLowSurrogate() ? 2 : 1), model[c - 1].isLowSurrogate() ? 2 : 1);
            }
            break;
        }
        case 2:
        case 3: { // Right or Left, steps from a random place
            place(pos);
            const bool right = action == 2;
            for (int k = 0; k < 3; ++k) {
                const qsizetype c = view.Caret();
                QTest::keyClick(&view, right ? Qt::Key_Right : Qt::Key_Left);
                const qsizetype want = right ? (c < n ? NextIn(b, c) : n) : (c > 0 ? PreviousIn(b, c) : 0);
                QVERIFY2(view.Caret() == want,
                         qPrintable(where + QStringLiteral(" from %1: %2").arg(c).arg(view.Caret())));
            }
            break;
        }
        case 4: { // a click somewhere in the box
            place(pos);
            const QPoint at(rng.bounded(view.viewport()->width()), rng.bounded(view.viewport()->height()));
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
            QVERIFY2(b.contains(view.Caret()) && !view.HasSelection(), qPrintable(where));
            break;
        }
        case 5: { // a screen reader deletes a range
            const qsizetype end = std::min<qsizetype>(n, pos + rng.bounded(5));
            iface->editableTextInterface()->deleteText(int(pos), int(end));
            if (end > pos) {
                const qsizetype a = *(std::upper_bound(b.begin(), b.end(), pos) - 1);
                const qsizetype e = *std::lower_bound(b.begin(), b.end(), end);
                model.remove(a, e - a);
            }
            break;
        }
        case 6: { // a screen reader inserts or replaces
            const QString t = randomText(1, true);
            const qsizetype end = rng.bounded(2) ? pos : std::min<qsizetype>(n, pos + rng.bounded(4));
            if (end == pos)
                iface->editableTextInterface()->insertText(int(pos), t);
            else
                iface->editableTextInterface()->replaceText(int(pos), int(end), t);
            const qsizetype a = *(std::upper_bound(b.begin(), b.end(), pos) - 1);
            const qsizetype e = end == pos ? a : *std::lower_bound(b.begin(), b.end(), end);
            model.replace(a, e - a, t);
            break;
        }
        case 7: { // typing at a whole place
            place(pos);
            const QString t = randomText(1, false);
            const qsizetype c = view.Caret();
            QTest::keyClicks(&view, t == QLatin1String("a") ? t : QStringLiteral("b"));
            model.insert(c, t == QLatin1String("a") ? t : QStringLiteral("b"));
            break;
        }
        }
        QVERIFY2(view.Document().Text() == model, qPrintable(where));
        if (step % 25 == 0)
            view.grab(); // and it paints
    }
}

// A commit at the start of the top row, while its composition is still shown there, leaves
// the top of the box at the start of a row.
void TstTextView::commitAtTheTopRowKeepsTheTopARow()
{
    TextView view;
    QString text;
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("line %1 with some words to wrap it over rows\r\n").arg(i);
    Prepare(view, text, 220, 80);
    view.setFocus();
    // Compositions of every length up to a few rows: one of them ends a row where the commit does.
    for (int composed = 1; composed <= 60; ++composed) {
        view.Assign(text, {});
        view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        const qsizetype top = view.TopOffset();
        QVERIFY(top > 0);
        view.Select(top, top, false);
        QInputMethodEvent compose(QString(composed, u'k'), {});
        QCoreApplication::sendEvent(&view, &compose);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("XY"));
        QCoreApplication::sendEvent(&view, &commit);
        QCOMPARE(view.Document().Text(), QString(text).insert(top, QStringLiteral("XY")));
        qsizetype start = 0, next = 0;
        view.RowRange(view.TopOffset(), &start, &next);
        QVERIFY2(view.TopOffset() == start && start == top,
                 qPrintable(
                     QStringLiteral("%1 composed: top %2, row at %3").arg(composed).arg(view.TopOffset()).arg(start)));
    }
}

void TstTextView::caretKeysSkipThePreedit_data()
{
    QTest::addColumn<int>("composeAt");
    QTest::addColumn<int>("caret"); // where the caret is when the key is pressed
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    // "abcdefgh" and "abcdefgh" on two lines; four characters composed.
    QTest::newRow("End in the composing row") << 2 << 2 << int(Qt::Key_End) << 8;
    QTest::newRow("Down into the composing row") << 11 << 6 << int(Qt::Key_Down) << 12;
    QTest::newRow("Up from the composing row") << 11 << 11 << int(Qt::Key_Up) << 1;
}

// The composed text is shown in its row but is no part of the text: the caret's moves by
// rows count only the text.
void TstTextView::caretKeysSkipThePreedit()
{
    QFETCH(int, composeAt);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(int, expected);
    TextView view;
    Prepare(view, QStringLiteral("abcdefgh\r\nabcdefgh"), 400);
    view.setFocus();
    view.Select(composeAt, composeAt);
    QInputMethodEvent compose(QStringLiteral("PPPP"), {});
    QCoreApplication::sendEvent(&view, &compose);
    view.Select(caret, caret);
    QTest::keyClick(&view, Qt::Key(key));
    QCOMPARE(view.Caret(), qsizetype(expected));
}

// An input method may select text around the caret (to reconvert it, say), counted from the
// start of the text it was given.
void TstTextView::inputMethodSelects()
{
    TextView view;
    const QString text = QStringLiteral("first\r\nhello world");
    Prepare(view, text, 400);
    view.setFocus();
    view.Select(text.size(), text.size());
    const int base = int(text.indexOf(u'h'));
    QCOMPARE(view.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("hello world"));
    QInputMethodEvent select(QString(), {{QInputMethodEvent::Selection, 6, 5, QVariant()}});
    QCoreApplication::sendEvent(&view, &select);
    QCOMPARE(view.SelectionStart(), qsizetype(base + 6));
    QCOMPARE(view.SelectedText(), QStringLiteral("world"));
    // Backwards, with a commit first: the selection is found in the text after the commit.
    QInputMethodEvent commit(QString(), {{QInputMethodEvent::Selection, 5, -5, QVariant()}});
    commit.setCommitString(QStringLiteral("W"));
    QCoreApplication::sendEvent(&view, &commit);
    QCOMPARE(view.Document().Text(), QStringLiteral("first\r\nhello W"));
    QCOMPARE(view.SelectedText(), QStringLiteral("hello"));
    QCOMPARE(view.Caret(), qsizetype(base));
}

QTEST_MAIN(TstTextView)
#include "tst_textview.moc"
