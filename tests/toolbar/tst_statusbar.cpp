// The status bar: its bevels, the clock, and the Advanced and Customise windows that switch
// the panels off and on and change their bevels.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "print/Printing.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSFrame.h"
#include "threed/SSPanel.h"
#include "toolbar/Advanced.h"
#include "toolbar/Customise.h"
#include "toolbar/StatusBar.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"

#include <QAction>
#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

// Works for any top-level window, since these tests click in the editor, in Advanced and in
// Customise, which have native windows of their own. The control must lie inside the given window,
// or mapTo() has no valid parent to map to.
void clickIn(QWidget* window, QWidget* c)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, c->mapTo(window, c->rect().center()));
}

// For tests that click and so need an exposed window. Tests that only read properties or geometry
// call startEditor() directly and skip the wait.
std::unique_ptr<Quillet> shownEditor()
{
    auto w = startEditor();
    if (!QTest::qWaitForWindowExposed(w.get()))
        qWarning("main window not exposed");
    return w;
}

// Finds the object by type, not by name. The tests use it to reach the Advanced and Customise
// windows.
StatusBar* statusBarOf(const Quillet& w)
{
    return w.findChild<StatusBar*>();
}

// Advanced as a user opens it: the toolbar's Adv button.
Advanced* openAdvanced(Quillet& w)
{
    clickIn(&w, w.SSCommand15);
    // Null if the click loaded no window, so most callers verify the result before they use it.
    Advanced* advanced = statusBarOf(w)->LoadedAdvanced();
    if (advanced && !QTest::qWaitForWindowExposed(advanced))
        qWarning("Advanced not exposed");
    return advanced;
}

// Searches below the main window's status bar only, because panel names such as SSPanel1 occur
// again in the Advanced window.
SSPanel* panelOf(const Quillet& w, const QString& name)
{
    return w.SSPanel1->findChild<SSPanel*>(name);
}

// The window to search is a parameter because the names repeat: SSCommand1 exists in the editor's
// toolbar, in Advanced and in Customise.
SSCommand* buttonOf(QWidget* window, const QString& name)
{
    return window->findChild<SSCommand*>(name);
}

} // namespace

// The tests share only the temporary home. Each one starts its own editor, so hidden panels and
// changed bevels do not carry over.
class tst_StatusBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Has to run before any editor starts; Qt Test calls it once, ahead of the first test.
    void initTestCase() { m_home = std::make_unique<TempHome>(); }

    // The three inner panels are placed relative to the status bar and stand 105 twips apart: the
    // clock ends at 240 + 3615 = 3855 and the date starts at 3960; the date ends at 7815 and the
    // word count starts at 7920. That one ends at 11535, leaving 240 of the bar's 11775, the same
    // margin as on the left.
    void bevelsAtStart_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("inner");
        QTest::addColumn<QRect>("place");
        QTest::newRow("status bar") << "SSPanel1" << 2 << 2 << TwipsRect(120, 6960, 11775, 615);
        QTest::newRow("clock") << "SSPanel2" << 2 << 1 << TwipsRect(240, 120, 3615, 375);
        QTest::newRow("date") << "SSPanel3" << 2 << 1 << TwipsRect(3960, 120, 3855, 375);
        QTest::newRow("word count") << "SSPanel4" << 2 << 1 << TwipsRect(7920, 120, 3615, 375);
    }
    // Checks the look before anything is clicked. The clock's values of 2 and 1 are the ones
    // customiseLayoutAndOk() returns to.
    void bevelsAtStart()
    {
        QFETCH(QString, panel);
        auto w = startEditor();
        auto* p = w->client()->findChild<SSPanel*>(panel);
        QVERIFY(p);
        // QTEST compares with the column of that name in the current row, so these columns need no
        // QFETCH.
        QTEST(p->BevelOuter(), "outer");
        QTEST(p->BevelInner(), "inner");
        QTEST(p->geometry(), "place");
        QVERIFY(p->isVisible());
    }

    // Covers the edges of the 12-hour form: hour 0 and hour 12 both read as 12, the hour has no
    // leading zero, and seconds are cut off, not rounded, so 11:59:59.999 is still "11:59 AM".
    void clockText_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("midnight") << QTime(0, 0) << "12:00 AM";
        QTest::newRow("just after midnight") << QTime(0, 59, 59) << "12:59 AM";
        QTest::newRow("morning") << QTime(9, 5) << "9:05 AM";
        QTest::newRow("ten") << QTime(10, 30) << "10:30 AM";
        QTest::newRow("before noon") << QTime(11, 59, 59, 999) << "11:59 AM";
        QTest::newRow("noon") << QTime(12, 0) << "12:00 PM";
        QTest::newRow("afternoon") << QTime(13, 7) << "1:07 PM";
        QTest::newRow("late") << QTime(23, 59) << "11:59 PM";
    }
    // Tests the conversion by itself first, then the same time through the panel, then the delay
    // until the next tick.
    void clockText()
    {
        QFETCH(QTime, time);
        QTEST(StatusBar::ClockText(time), "text");

        // The panel shows it, also while it is switched off, and the clock sleeps until the
        // next second turns instead of waking all the time.
        auto w = startEditor();
        StatusBar* bar = statusBarOf(*w);
        // The time is captured by value, so the clock stands still at the row's time and the
        // result does not depend on when the test runs.
        bar->SetTimeSource([time] { return time; });
        w->SSPanel2->hide();
        bar->Tick();
        QTEST(w->SSPanel2->Caption(), "text");
        // For 11:59:59.999 this is 1 ms, for a time without milliseconds 1000 ms. The allowed
        // interval runs from there to less than 100 ms more, so waking early, with the old second
        // still showing, counts as a failure.
        const int toNextSecond = 1000 - time.msec();
        QVERIFY(w->Timer1->isActive());
        // A single-shot timer fires once, so the clock goes on only if each tick starts it again
        // with a fresh delay.
        QVERIFY(w->Timer1->isSingleShot());
        QVERIFY2(w->Timer1->interval() >= toNextSecond && w->Timer1->interval() < toNextSecond + 100,
                 qPrintable(QString::number(w->Timer1->interval())));
    }

    // Uses the real time. It is read before and after the start because the minute may turn in
    // between; either text is accepted.
    void clockShowsTheTimeFromTheStart()
    {
        const QString before = StatusBar::ClockText(QTime::currentTime());
        auto w = startEditor();
        const QString after = StatusBar::ClockText(QTime::currentTime());
        QVERIFY2(w->SSPanel2->Caption() == before || w->SSPanel2->Caption() == after,
                 qPrintable(w->SSPanel2->Caption()));
        QVERIFY(w->Timer1->isActive());
    }

    // The first four buttons are 960 twips apart and 855 high, which leaves gaps of 105. Exit
    // stands apart at the bottom: 4800 + 855 = 5655, 240 above the end of the panel. The names do
    // not follow the positions, as SSCommand5 sits above SSCommand4.
    void advancedLayout_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("top");
        QTest::addColumn<QString>("caption");
        QTest::newRow("word count") << "SSCommand1" << 240 << "De-activate word count";
        QTest::newRow("clock") << "SSCommand2" << 1200 << "De-activate clock";
        QTest::newRow("date") << "SSCommand3" << 2160 << "De-activate day/date";
        QTest::newRow("customise") << "SSCommand5" << 3120 << "Customise status bars...";
        QTest::newRow("exit") << "SSCommand4" << 4800 << "Exit advanced options";
    }
    // Opens the window through the menu item, whereas openAdvanced() uses the toolbar button, so
    // both ways in are covered.
    void advancedLayout()
    {
        QFETCH(QString, button);
        QFETCH(int, top);
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        w->mnuOptionsAdvanced->trigger();
        Advanced* advanced = statusBarOf(*w)->LoadedAdvanced();
        QVERIFY(advanced && advanced->isVisible());
        QCOMPARE(advanced->windowTitle(), QStringLiteral("Advanced options"));
        // Only the size is compared; the left and top values given here have no effect on the
        // check.
        QCOMPARE(advanced->size(), TwipsRect(240, 1590, 2925, 5940).size());
        // Equal limits mean that the user cannot resize the window.
        QCOMPARE(advanced->minimumSize(), advanced->maximumSize());
        QVERIFY(!(advanced->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(advanced->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(advanced->SSPanel1->geometry(), TwipsRect(120, 0, 2655, 5895));
        SSCommand* b = buttonOf(advanced->SSPanel1, button);
        QVERIFY(b);
        QCOMPARE(b->geometry(), TwipsRect(240, top, 2175, 855));
        QTEST(b->Caption(), "caption");
        // This is the value before any click. switchButtons() finds 2 after switching off and 4
        // after switching on again.
        QCOMPARE(b->Font3D(), 0);
        QVERIFY(!b->Picture().isNull());
    }

    // Each button of Advanced shows a picture of its own, none the blank page that stands in
    // for a picture the program lacks.
    void advancedButtonsHaveTheirOwnPictures()
    {
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        w->mnuOptionsAdvanced->trigger();
        Advanced* advanced = statusBarOf(*w)->LoadedAdvanced();
        QVERIFY(advanced);
        // Renders the icon to pixels, because QIcon has no comparison by content.
        const auto image = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
        const QImage blank = image(ToolbarPicture(QStringLiteral("no-such-picture")));
        QList<QImage> seen;
        for (SSCommand* b : {advanced->SSCommand1, advanced->SSCommand2, advanced->SSCommand3, advanced->SSCommand5,
                             advanced->SSCommand4}) {
            const QImage picture = image(b->Picture());
            QVERIFY2(picture != blank, qPrintable(b->objectName()));
            // Each picture is compared with those before it, so on a duplicate the message names
            // the later button.
            QVERIFY2(!seen.contains(picture), qPrintable(b->objectName()));
            seen.append(picture);
        }
    }

    // "shown" is the caption while the panel is visible and "off" the one while it is hidden. The
    // caption names what the next click does, so it reads as the opposite of the present state.
    void switchButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("off");
        QTest::newRow("word count") << "SSCommand1"
                                    << "SSPanel4"
                                    << "De-activate word count"
                                    << "Activate word count";
        QTest::newRow("clock") << "SSCommand2"
                               << "SSPanel2"
                               << "De-activate clock"
                               << "Activate clock";
        QTest::newRow("date") << "SSCommand3"
                              << "SSPanel3"
                              << "De-activate day/date"
                              << "Activate day/date";
    }
    // Follows one button through its life: off, on, off, Exit and reopen, then close and reopen.
    // The order matters, since the panel must be hidden when the window is discarded to show that
    // a new window starts from its own defaults.
    void switchButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, panel);
        QFETCH(QString, shown);
        QFETCH(QString, off);
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        Advanced* advanced = openAdvanced(*w);
        QVERIFY(advanced);
        SSCommand* b = buttonOf(advanced, button);
        SSPanel* p = panelOf(*w, panel);
        const QList<SSPanel*> all = {w->SSPanel2, w->SSPanel3, w->SSPanel4};
        // Taken before the first click, to show later that switching a panel off and on moves none
        // of them.
        QList<QRect> places;
        for (SSPanel* each : all)
            places << each->geometry();

        clickIn(advanced, b);
        QVERIFY(p->isHidden());
        QCOMPARE(b->Caption(), off);
        QCOMPARE(b->Font3D(), 2);
        // Hidden must be true for the chosen panel and false for the other two.
        for (SSPanel* each : all)
            QCOMPARE(each->isHidden(), each == p);

        clickIn(advanced, b);
        QVERIFY(!p->isHidden());
        QCOMPARE(b->Caption(), shown);
        QCOMPARE(b->Font3D(), 4);
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(all[i]->geometry(), places[i]);

        // Exit only hides the window: shown again, it is the same one with the same captions.
        clickIn(advanced, b);
        clickIn(advanced, advanced->SSCommand4);
        QVERIFY(!advanced->isVisible());
        // Comparing pointers shows that the window was kept and not rebuilt.
        QCOMPARE(openAdvanced(*w), advanced);
        QVERIFY(advanced->isVisible());
        QCOMPARE(b->Caption(), off);
        QVERIFY(p->isHidden());

        // The close box discards it: the next one offers to switch the panel off again, and
        // going by its caption, a click leaves the panel off.
        QPointer<Advanced> old = advanced;
        advanced->close();
        // Deletion after closing is deferred to the event loop, which does not run here by itself.
        // Handling the posted deletions now is what lets the QPointer turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());
        // The old window and its button are gone, so both pointers have to be fetched again before
        // use.
        advanced = openAdvanced(*w);
        QVERIFY(advanced);
        b = buttonOf(advanced, button);
        // The new window does not look at the panel: the caption offers to switch it off although
        // it is already hidden.
        QCOMPARE(b->Caption(), shown);
        QCOMPARE(b->Font3D(), 0);
        QVERIFY(p->isHidden());
        // The click does what the caption says, hiding a hidden panel, and only the caption
        // changes. From here on the two agree again.
        clickIn(advanced, b);
        QVERIFY(p->isHidden());
        QCOMPARE(b->Caption(), off);
        QVERIFY(boxes.asked.isEmpty());
    }

    // A print shows every panel again; the switch button still reads as off, and going by its
    // caption its next click leaves the panel shown.
    void printShowsASwitchedOffPanel()
    {
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        Advanced* advanced = openAdvanced(*w);
        clickIn(advanced, advanced->SSCommand2);
        QVERIFY(w->SSPanel2->isHidden());

        Printing* printing = w->findChild<Printing*>();
        // Sends the pages to a file in the temporary home, so the test needs no printer.
        printing->Pages().SetPdfOutput(m_home->path(QStringLiteral("status.pdf")));
        // Sent straight to the widget and not through a window, so the print form does not have to
        // be exposed first.
        QTest::mouseClick(printing->ShowPrintme().SSCommand1, Qt::LeftButton);
        QVERIFY(boxes.asked.isEmpty());
        QVERIFY(!w->SSPanel2->isHidden());
        QCOMPARE(advanced->SSCommand2->Caption(), QStringLiteral("Activate clock"));

        // The caption still says "Activate", so this click shows a panel that is already visible
        // and brings caption and panel back in step.
        clickIn(advanced, advanced->SSCommand2);
        QVERIFY(!w->SSPanel2->isHidden());
        QCOMPARE(advanced->SSCommand2->Caption(), QStringLiteral("De-activate clock"));
        QCOMPARE(advanced->SSCommand2->Font3D(), 4);
    }

    // Changes the text between two clicks on the switch, so the count has to be up to date when
    // the panel comes back.
    void wordCountKeepsCountingWhileOff()
    {
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        Advanced* advanced = openAdvanced(*w);
        clickIn(advanced, advanced->SSCommand1);
        w->Text1->SetText(QStringLiteral("1234567890123"));
        clickIn(advanced, advanced->SSCommand1);
        QVERIFY(w->SSPanel4->isVisible());
        // Thirteen characters without a space give 2, so the count is an estimate from the length
        // and not a count of separated words.
        QCOMPARE(w->SSPanel4->Caption(), QStringLiteral("2"));
    }

    // Three groups of three buttons, the groups starting 1800 twips apart (360, 2160, 3960) and
    // the buttons 480 apart inside a group. Inset, raise and normal set the outer bevel to 1, 2
    // and 0, and the button's own Font3D is 4, 2 and 0 to match.
    void customiseButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("top");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("font3D");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<int>("bevel");
        QTest::newRow("inset word count") << "SSCommand1" << 360 << "Inset word count" << 4 << "SSPanel4" << 1;
        QTest::newRow("raise word count") << "SSCommand2" << 840 << "Raise word count" << 2 << "SSPanel4" << 2;
        QTest::newRow("normal word count") << "SSCommand3" << 1320 << "Normal word count" << 0 << "SSPanel4" << 0;
        QTest::newRow("inset date") << "SSCommand4" << 2160 << "Inset date" << 4 << "SSPanel3" << 1;
        QTest::newRow("raise date") << "SSCommand5" << 2640 << "Raise date" << 2 << "SSPanel3" << 2;
        QTest::newRow("normal date") << "SSCommand6" << 3120 << "Normal date" << 0 << "SSPanel3" << 0;
        QTest::newRow("inset time") << "SSCommand7" << 3960 << "Inset time" << 4 << "SSPanel2" << 1;
        QTest::newRow("raise time") << "SSCommand8" << 4440 << "Raise time" << 2 << "SSPanel2" << 2;
        QTest::newRow("normal time") << "SSCommand9" << 4920 << "Normal time" << 0 << "SSPanel2" << 0;
    }
    // Checks the place and look of one button, then that its click changes the outer bevel of its
    // own panel and nothing on the other two.
    void customiseButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, top);
        QFETCH(QString, panel);
        QFETCH(int, bevel);
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        Advanced* advanced = openAdvanced(*w);
        clickIn(advanced, advanced->SSCommand5);
        Customise* customise = statusBarOf(*w)->LoadedCustomise();
        QVERIFY(customise && QTest::qWaitForWindowExposed(customise));
        // Searched inside Frame1, so the button must also belong to the frame.
        SSCommand* b = buttonOf(customise->Frame1, button);
        QVERIFY(b);
        QCOMPARE(b->geometry(), TwipsRect(120, top, 2655, 375));
        QTEST(b->Caption(), "caption");
        QTEST(b->Font3D(), "font3D");

        // A start from a look other than the one the button gives, so its effect shows.
        SSPanel* p = panelOf(*w, panel);
        // An inset button, with bevel 1, starts from 2; raise (2) and normal (0) start from 1.
        // Without this, a raise button would find the panel at 2 already and pass without doing
        // anything.
        p->SetBevelOuter(bevel == 1 ? 2 : 1);
        const QList<SSPanel*> all = {w->SSPanel2, w->SSPanel3, w->SSPanel4};
        QList<int> othersBefore;
        // Read after the change above; the entry of the chosen panel is stored too but skipped in
        // the comparison.
        for (SSPanel* each : all)
            othersBefore << each->BevelOuter();
        clickIn(customise, b);
        QCOMPARE(p->BevelOuter(), bevel);
        QCOMPARE(p->BevelInner(), 1);
        for (int i = 0; i < all.size(); ++i)
            if (all[i] != p)
                QCOMPARE(all[i]->BevelOuter(), othersBefore[i]);
        // A choice takes effect at once and leaves the window open, so several can be made in a
        // row.
        QVERIFY(customise->isVisible());
    }

    void customiseLayoutAndOk()
    {
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        Advanced* advanced = openAdvanced(*w);
        clickIn(advanced, advanced->SSCommand5);
        Customise* customise = statusBarOf(*w)->LoadedCustomise();
        QVERIFY(customise && QTest::qWaitForWindowExposed(customise));
        QCOMPARE(customise->windowTitle(), QStringLiteral("Quillet '97 - Customise status bars..."));
        QCOMPARE(customise->size(), TwipsRect(1140, 1515, 4155, 6285).size());
        QCOMPARE(customise->minimumSize(), customise->maximumSize());
        QVERIFY(!(customise->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(customise->Frame1->Caption(), QStringLiteral("Word count, date and time bars"));
        QCOMPARE(customise->Frame1->geometry(), TwipsRect(600, 120, 2895, 5415));
        // Each line falls between two groups: the word count buttons end at 1320 + 375 = 1695 and
        // the date buttons start at 2160, with this line at 1920. The second, at 3720, lies
        // between 3495 and 3960.
        QCOMPARE(customise->Line1->geometry().top(), Twips(1920));
        QCOMPARE(customise->Line2->geometry().top(), Twips(3720));
        for (QFrame* line : {customise->Line1, customise->Line2}) {
            QCOMPARE(line->geometry().left(), Twips(120));
            // QRect::right() is the last column inside the rectangle, one less than left plus
            // width, hence the + 1.
            QCOMPARE(line->geometry().right() + 1, Twips(2760));
        }
        QCOMPARE(customise->SSCommand10->Caption(), QStringLiteral("OK"));
        // Lies below the frame, which ends at 120 + 5415 = 5535, with a gap of 105 and the same
        // left edge and width.
        QCOMPARE(customise->SSCommand10->geometry(), TwipsRect(600, 5640, 2895, 495));

        // "Normal time" then "Raise time" gives back the look at start; OK hides the window.
        clickIn(customise, customise->SSCommand9);
        // Both clicks are needed: the panel starts at 2, so "Raise time" alone would show no
        // change.
        clickIn(customise, customise->SSCommand8);
        QCOMPARE(w->SSPanel2->BevelOuter(), 2);
        QCOMPARE(w->SSPanel2->BevelInner(), 1);
        clickIn(customise, customise->SSCommand10);
        QVERIFY(!customise->isVisible());
        // The status bar still holds the window after OK, which is why the next opening can bring
        // back the same one.
        QCOMPARE(statusBarOf(*w)->LoadedCustomise(), customise);
        // Shown again from the Advanced window, it is the same one.
        clickIn(advanced, advanced->SSCommand5);
        QCOMPARE(statusBarOf(*w)->LoadedCustomise(), customise);
        QVERIFY(customise->isVisible());
        QVERIFY(boxes.asked.isEmpty());
    }

private:
    // Also supplies the path for the PDF file in printShowsASwitchedOffPanel().
    std::unique_ptr<TempHome> m_home;
};

// Supplies main() with a QApplication, which the widgets need before the first one is made.
QTEST_MAIN(tst_StatusBar)
#include "tst_statusbar.moc"
