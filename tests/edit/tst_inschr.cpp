// The insert-character window: its 36 buttons and what a click does to the document.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "edit/Inschr.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSFrame.h"
#include "threed/SSPanel.h"
#include "ui/Twips.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

// Goes through the menu as a user does, then looks the window up by type among the editor's
// children, so a later call gives back the same window while it exists.
Inschr* showInschr(Quillet& w)
{
    w.mnuEditInschr->trigger();
    return w.findChild<Inschr*>();
}

// The buttons are found by object name, so button counts from 1 to 36, not from 0.
void click(Inschr& win, int button)
{
    QTest::mouseClick(win.findChild<QPushButton*>(QStringLiteral("Command%1").arg(button)), Qt::LeftButton);
}

} // namespace

class tst_Inschr : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buttons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("code");
        // The codes run from 161 to 199 without 163, 166 and 180, which leaves 39 - 3 = 36. Button
        // n takes codes[n - 1], and twelve entries make one row of the window.
        const int codes[36] = {161, 162, 164, 165, 167, 168, 169, 170, 171, 172, 173, 174,
                               175, 176, 177, 178, 179, 181, 182, 183, 184, 185, 186, 187,
                               188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199};
        for (int n = 1; n <= 36; ++n)
            QTest::addRow("Command%d", n) << n << codes[n - 1];
    }

    // Each button shows its character at its place and appends it at the very end of the
    // document, wherever the caret was.
    void buttons()
    {
        QFETCH(int, button);
        QFETCH(int, code);
        auto w = startEditor();
        w->Text1->SetText(QStringLiteral("ab\r\ncd"));
        // SetText marks the document changed, so the marker is cleared here; otherwise the
        // Modified check below would pass without the click.
        w->SetModified(false);
        // Offset 3 lies between the CR and the LF, so a character put in at the caret would give a
        // different text from one added at the end.
        w->Text1->SetSelStart(3);
        Inschr* win = showInschr(*w);
        QVERIFY(win && win->isVisible());

        auto* b = win->findChild<QPushButton*>(QStringLiteral("Command%1").arg(button));
        QVERIFY(b);
        QCOMPARE(b->parentWidget(), win->Frame1);
        QCOMPARE(b->text(), QString(QChar(code)));
        // Button 14 has row 13 / 12 = 1 and column 13 % 12 = 1, so it sits at 120 + 360 = 480 and
        // 240 + 360 = 600 twips.
        const int row = (button - 1) / 12, column = (button - 1) % 12;
        QCOMPARE(b->geometry(), TwipsRect(120 + 360 * column, 240 + 360 * row, 375, 375));

        click(*win, button);
        QCOMPARE(w->Text1->Text(), QStringLiteral("ab\r\ncd") + QChar(code));
        QCOMPARE(w->Text1->Length(), 7);
        QCOMPARE(w->Text1->SelStart(), 0);
        QCOMPARE(w->Text1->SelLength(), 0);
        QVERIFY(w->Modified());
        // The panel shows the text length divided by 6 in whole numbers: 7 / 6 gives 1.
        QCOMPARE(w->SSPanel4->Caption(), QStringLiteral("1"));
        QVERIFY(win->isVisible());
    }

    void aSelectionIsNotReplaced()
    {
        auto w = startEditor();
        w->Text1->SetText(QStringLiteral("keep this text"));
        w->Text1->SetSelStart(5);
        w->Text1->SetSelLength(4);
        // Button 26 is codes[25] = 189, which is 0xBD, the one-half sign. The selected word "this"
        // has to survive.
        click(*showInschr(*w), 26);
        QCOMPARE(w->Text1->Text(), QStringLiteral("keep this text\u00BD"));
        QCOMPARE(w->Text1->SelStart(), 0);
        QCOMPARE(w->Text1->SelLength(), 0);
    }

    void clicksAppendInOrder()
    {
        auto w = startEditor();
        Inschr* win = showInschr(*w);
        click(*win, 11);
        QCOMPARE(w->Text1->Text(), QStringLiteral("\u00AD"));
        QVERIFY(w->Modified());
        click(*win, 36);
        click(*win, 1);
        QCOMPARE(w->Text1->Text(), QStringLiteral("\u00AD\u00C7\u00A1"));
    }

    // A click gives the box a whole new text, which leaves the text box's undo nothing to take back.
    void undoAfterAClickKeepsTheText()
    {
        auto w = startEditor();
        QTest::keyClicks(w->Text1, QStringLiteral("ab"));
        click(*showInschr(*w), 14);
        w->mnuEditUndo->trigger();
        QCOMPARE(w->Text1->Text(), QStringLiteral("ab\u00B0"));
        // A second undo must change nothing either, which rules out an undo that swaps between two
        // states.
        w->mnuEditUndo->trigger();
        QCOMPARE(w->Text1->Text(), QStringLiteral("ab\u00B0"));
    }

    void offersNoPoundBrokenBarOrAcute()
    {
        auto w = startEditor();
        Inschr* win = showInschr(*w);
        const QList<QPushButton*> buttons = win->Frame1->findChildren<QPushButton*>();
        // Without this count the loop below would also pass on an empty list.
        QCOMPARE(buttons.size(), 36);
        for (QPushButton* b : buttons) {
            for (ushort absent : {163, 166, 180})
                QVERIFY2(b->text() != QString(QChar(absent)), qPrintable(b->objectName()));
        }
    }

    void doneHidesAndTheMenuShowsTheSameWindow()
    {
        auto w = startEditor();
        // A QPointer turns null if the window is deleted, so the comparison after Done proves that
        // the window was hidden and shown again, not rebuilt.
        QPointer<Inschr> win = showInschr(*w);
        QCOMPARE(win->windowTitle(), QStringLiteral("Quillet '97 - Insert character"));
        QCOMPARE(win->Frame1->Caption(), QStringLiteral("Characters available"));
        QCOMPARE(win->SSCommand1->Caption(), QStringLiteral("Done"));
        QTest::mouseClick(win->SSCommand1, Qt::LeftButton);
        QVERIFY(!win->isVisible());
        QCOMPARE(showInschr(*w), win.data());
        QVERIFY(win->isVisible());
    }
};

QTEST_MAIN(tst_Inschr)
#include "tst_inschr.moc"
