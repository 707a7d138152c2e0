// The Find window: its load, its buttons and the direction it remembers across loads.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "edit/Find.h"
#include "textbox/TextBox.h"
#include "threed/SSCheck.h"
#include "threed/SSCommand.h"
#include "threed/SSFrame.h"
#include "threed/SSOption.h"
#include "threed/SSPanel.h"

#include <QLineEdit>
#include <QPointer>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

// The null receiver delivers pending deferred deletes for every object. A test slot does not
// return to the event loop, so without this call a window deleted through deleteLater would still
// exist when the caller checks its QPointer.
void closeBox(QWidget* window)
{
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Each test starts its own editor, yet the chosen direction outlives a Find window. Qt Test calls
// the slots in declaration order, so firstLoad runs before any test here has clicked a direction.
class tst_Find : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstLoad()
    {
        auto w = startEditor();
        Find& find = ShowFind(*w);
        QVERIFY(find.isVisible());
        QCOMPARE(find.windowTitle(), QStringLiteral("Quillet '97 - Find"));
        QVERIFY(!(find.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(find.SSPanel1->Caption(), QStringLiteral("Find:"));
        QCOMPARE(find.SSFrame1->Caption(), QStringLiteral("Search direction"));
        QCOMPARE(find.chkCase->Caption(), QStringLiteral("Match upper / lower case"));
        QCOMPARE(find.optDirection->At(0)->Caption(), QStringLiteral("Up"));
        QCOMPARE(find.optDirection->At(1)->Caption(), QStringLiteral("Down"));
        QCOMPARE(find.optDirection->At(0)->parentWidget(), find.SSFrame1);
        QCOMPARE(find.Text1->text(), QString());
        QVERIFY(!find.SSCommand1->isEnabled());
        QVERIFY(find.SSCommand2->isEnabled());
        // Index 0 is Up and 1 is Down, in the order of the captions checked above.
        QCOMPARE(find.optDirection->Selected(), 0);
        QCOMPARE(find.chkCase->Value(), 0);
    }

    void findIsEnabledOnlyWithText()
    {
        auto w = startEditor();
        Find& find = ShowFind(*w);
        QTest::keyClick(find.Text1, Qt::Key_A);
        QVERIFY(find.SSCommand1->isEnabled());
        QTest::keyClick(find.Text1, Qt::Key_Backspace);
        QVERIFY(!find.SSCommand1->isEnabled());
        // A lone space counts as text: the button depends on the box being non-empty, not on its
        // trimmed content.
        QTest::keyClick(find.Text1, Qt::Key_Space);
        QVERIFY(find.SSCommand1->isEnabled());
    }

    // The rows vary direction, case matching and whether the text occurs in the document; the test
    // expects the same message for all of them.
    void findOnlySaysBluurgh_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("matchCase");
        QTest::newRow("up") << QStringLiteral("quill") << 0 << false;
        QTest::newRow("down, case") << QStringLiteral("Quill") << 1 << true;
        QTest::newRow("not in the text") << QStringLiteral("zebra") << 1 << false;
    }

    void findOnlySaysBluurgh()
    {
        QFETCH(QString, text);
        QFETCH(int, direction);
        QFETCH(bool, matchCase);
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        w->Text1->SetText(QStringLiteral("A quill and a Quill."));
        // Cleared after the text is set, so the final Modified check measures only what the search
        // does.
        w->SetModified(false);
        // Start 2 and length 5 select the lower-case "quill". The later "Quill" would also be a
        // candidate, so a search that moved the selection would show up in the checks below.
        w->Text1->SetSelStart(2);
        w->Text1->SetSelLength(5);
        Find& find = ShowFind(*w);
        QTest::keyClicks(find.Text1, text);
        QTest::mouseClick(find.optDirection->At(direction), Qt::LeftButton);
        if (matchCase)
            QTest::mouseClick(find.chkCase, Qt::LeftButton);
        QTest::mouseClick(find.SSCommand1, Qt::LeftButton);

        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, QStringLiteral("Bluurgh!"));
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet PotHoles"));
        QCOMPARE(boxes.asked[0].style, 32);
        QVERIFY(find.isVisible());
        QCOMPARE(w->Text1->Text(), QStringLiteral("A quill and a Quill."));
        QCOMPARE(w->Text1->SelStart(), 2);
        QCOMPARE(w->Text1->SelLength(), 5);
        QVERIFY(!w->Modified());
    }

    void statesAcrossCancelCloseBoxAndReload()
    {
        auto w = startEditor();
        // QPointer turns null when the window is destroyed, which lets the test tell a hidden
        // window from a deleted one.
        QPointer<Find> first = &ShowFind(*w);
        QTest::keyClicks(first->Text1, QStringLiteral("needle"));
        QTest::mouseClick(first->optDirection->At(1), Qt::LeftButton);
        QTest::mouseClick(first->chkCase, Qt::LeftButton);

        // Cancel only hides: everything is kept and the load does not run again.
        QTest::mouseClick(first->SSCommand2, Qt::LeftButton);
        QVERIFY(!first->isVisible());
        // The same address proves that the hidden window is shown again rather than replaced.
        QCOMPARE(&ShowFind(*w), first.data());
        QCOMPARE(first->Text1->text(), QStringLiteral("needle"));
        QCOMPARE(first->optDirection->Selected(), 1);
        QCOMPARE(first->chkCase->Value(), 1);
        QVERIFY(first->SSCommand1->isEnabled());

        // The close box discards the window; the next load keeps only the direction.
        closeBox(first);
        QVERIFY(first.isNull());
        // A fresh window: its text, case box and Find button are back at their starting state,
        // while direction 1 comes from the window just closed.
        QPointer<Find> second = &ShowFind(*w);
        QCOMPARE(second->Text1->text(), QString());
        QCOMPARE(second->chkCase->Value(), 0);
        QVERIFY(!second->SSCommand1->isEnabled());
        QCOMPARE(second->optDirection->Selected(), 1);

        // Going back to Up shows that the remembered value is overwritten each time, not merely
        // set once to Down. The Find button is not pressed here, so choosing the option is enough.
        QTest::mouseClick(second->optDirection->At(0), Qt::LeftButton);
        closeBox(second);
        QCOMPARE(ShowFind(*w).optDirection->Selected(), 0);
    }
};

QTEST_MAIN(tst_Find)
#include "tst_find.moc"
