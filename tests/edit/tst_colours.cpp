// Text and background colours from the View menu and the two colour boxes, read back
// from the text box's colour values and from the colours it paints with.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "textbox/TextBox.h"
#include "threed/SSPanel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

// The text is 36 characters long, so the panel that verifyDocumentUntouched reads must show 36 / 6
// = 6.
const QString kText = QStringLiteral("Colours are not part of the document");

// Goes through the open list and the Return key, as a user would. Setting the index from code
// would not emit the combo box's activated signal. The entry must match an item's text exactly,
// since findText gives -1 otherwise and no row becomes current.
void chooseFromList(QComboBox* combo, const QString& entry)
{
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    view->setCurrentIndex(combo->model()->index(combo->findText(entry), 0));
    QTest::keyClick(view, Qt::Key_Return);
}

// A Windows colour value (red in the lowest byte) as the colour on the screen.
QColor screenColour(quint32 value)
{
    // For example 0x000FF0 has 0xF0 in its lowest byte and 0x0F in the next, which gives red 240,
    // green 15 and blue 0.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Checks both the values the box reports and the palette it paints with, so the two cannot drift
// apart unnoticed. A failed comparison returns from this helper alone; the calling test is marked
// as failed but runs on.
void verifyColours(const TextBox& box, quint32 fore, quint32 back)
{
    QCOMPARE(box.ForeColor(), fore);
    QCOMPARE(box.BackColor(), back);
    QCOMPARE(box.palette().color(QPalette::Text), screenColour(fore));
    QCOMPARE(box.palette().color(QPalette::Base), screenColour(back));
}

std::unique_ptr<Quillet> startWithText()
{
    auto w = startEditor();
    w->Text1->SetText(kText);
    // Cleared after the text is set, so that a flag found set later comes from the command under
    // test.
    w->SetModified(false);
    return w;
}

// Colours belong to the view, so a colour command must leave the text, the modified flag and the
// count in the panel alone. The count is the length divided by 6 in whole numbers.
void verifyDocumentUntouched(const Quillet& w)
{
    QCOMPARE(w.Text1->Text(), kText);
    QVERIFY(!w.Modified());
    QCOMPARE(w.SSPanel4->Caption(), QString::number(kText.size() / 6));
}

} // namespace

class tst_Colours : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuItems_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<quint32>("fore");
        QTest::addColumn<quint32>("back");
        const quint32 black = 0x000000;
        const quint32 white = 0xFFFFFF;
        // Blue sits in the third byte, so 0xFF0000 is blue here and 0x0000FF is red, the reverse
        // of the usual HTML order.
        QTest::newRow("text blue is pure") << QStringList{"mnuViewTxtBlue"} << quint32(0xFF0000) << white;
        QTest::newRow("text red is 240, 15, 0") << QStringList{"mnuViewTxtRed"} << quint32(0x000FF0) << white;
        // The text green is not the background green: 0x0FF000 has 0xF0 in the middle byte and
        // 0x0F in the high one, while the background uses 0x00FF00. Red differs in the same way.
        QTest::newRow("text green is 0, 240, 15") << QStringList{"mnuViewTxtGreen"} << quint32(0x0FF000) << white;
        QTest::newRow("background blue") << QStringList{"mnuViewBkBlue"} << black << quint32(0xFF0000);
        QTest::newRow("background red is pure") << QStringList{"mnuViewBkRed"} << black << quint32(0x0000FF);
        QTest::newRow("background green is pure") << QStringList{"mnuViewBkGreen"} << black << quint32(0x00FF00);
        // Text and background may end up the same colour; no command steps in to keep the text
        // readable.
        QTest::newRow("blue on blue is allowed")
            << QStringList{"mnuViewTxtBlue", "mnuViewBkBlue"} << quint32(0xFF0000) << quint32(0xFF0000);
        QTest::newRow("a text colour keeps the background")
            << QStringList{"mnuViewBkGreen", "mnuViewTxtRed"} << quint32(0x000FF0) << quint32(0x00FF00);
        QTest::newRow("the last text colour wins")
            << QStringList{"mnuViewTxtRed", "mnuViewTxtGreen"} << quint32(0x0FF000) << white;
        QTest::newRow("Reset all resets both")
            << QStringList{"mnuViewTxtGreen", "mnuViewBkRed", "mnuViewReset"} << black << white;
    }

    void menuItems()
    {
        QFETCH(QStringList, items);
        QFETCH(quint32, fore);
        QFETCH(quint32, back);
        auto w = startWithText();
        // The items run in the order of the list, which the rows with several items rely on. They
        // are found by object name, so a misspelt name in a row gives a null pointer here.
        for (const QString& item : items)
            w->findChild<QAction*>(item)->trigger();
        verifyColours(*w->Text1, fore, back);
        // The boxes keep what they show; the menu items carry no check marks.
        QCOMPARE(w->Combo5->currentText(), QStringLiteral("Reset all"));
        QCOMPARE(w->Combo6->currentText(), QStringLiteral("Reset all"));
        for (const QAction* a : w->mnuView->actions())
            QVERIFY(!a->isChecked());
        verifyDocumentUntouched(*w);
    }

    void boxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<quint32>("fore");
        QTest::addColumn<quint32>("back");
        // Every row starts from red text on a green background.
        const quint32 red = 0x000FF0;
        const quint32 green = 0x00FF00;
        QTest::newRow("text blue") << "Combo6"
                                   << "Text colour blue" << quint32(0xFF0000) << green;
        // This row chooses the colour the text already has, so the result equals the start.
        QTest::newRow("text red") << "Combo6"
                                  << "Text colour red" << red << green;
        QTest::newRow("text green") << "Combo6"
                                    << "Text colour green" << quint32(0x0FF000) << green;
        // Reset all in either box resets both colours: from red on green, the text turns black as
        // well as the background white.
        QTest::newRow("text box Reset all also whitens the background")
            << "Combo6"
            << "Reset all" << quint32(0) << quint32(0xFFFFFF);
        QTest::newRow("background blue") << "Combo5"
                                         << "Background colour blue" << red << quint32(0xFF0000);
        QTest::newRow("background red") << "Combo5"
                                        << "Background colour red" << red << quint32(0x0000FF);
        QTest::newRow("background green") << "Combo5"
                                          << "Background colour green" << red << green;
        QTest::newRow("background box Reset all also blackens the text")
            << "Combo5"
            << "Reset all" << quint32(0) << quint32(0xFFFFFF);
    }

    void boxes()
    {
        QFETCH(QString, box);
        QFETCH(QString, entry);
        QFETCH(quint32, fore);
        QFETCH(quint32, back);
        auto w = startWithText();
        // The menu sets the starting colours without changing what the boxes show, so both still
        // read "Reset all". The two Reset all rows therefore choose an entry already on display,
        // and the box has to act on the choice, not on a change of its text.
        w->mnuViewTxtRed->trigger();
        w->mnuViewBkGreen->trigger();
        auto* combo = w->findChild<QComboBox*>(box);
        chooseFromList(combo, entry);
        verifyColours(*w->Text1, fore, back);
        QCOMPARE(combo->currentText(), entry);
        verifyDocumentUntouched(*w);
    }

    void arrowKeysInABoxChoose()
    {
        auto w = startWithText();
        w->activateWindow();
        // Keyboard focus takes effect only in an active window, so the test waits for that before
        // it sets the focus.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Starts from a known entry: one Down reaches entry 1, red, and the next reaches green.
        // Each step must apply its colour at once, without Return.
        w->Combo6->setCurrentIndex(0);
        w->Combo6->setFocus();
        QTest::keyClick(w->Combo6, Qt::Key_Down);
        QCOMPARE(w->Combo6->currentText(), QStringLiteral("Text colour red"));
        verifyColours(*w->Text1, 0x000FF0, 0xFFFFFF);
        QTest::keyClick(w->Combo6, Qt::Key_Down);
        verifyColours(*w->Text1, 0x0FF000, 0xFFFFFF);
    }

    // An entry longer than its box shows from its beginning, chosen by list or arrow key.
    void longEntriesShowTheirBeginning()
    {
        auto w = startWithText();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        for (QComboBox* combo : {w->Combo5, w->Combo6}) {
            const QString entry = combo->itemText(0);
            chooseFromList(combo, entry);
            QCOMPARE(combo->currentText(), entry);
            // A line edit scrolls to keep its cursor in view and puts the cursor at the end of a
            // text set from code. Position 0 is therefore what keeps the start of a long entry
            // visible.
            QCOMPARE(combo->lineEdit()->cursorPosition(), 0);
            combo->setFocus();
            QTest::keyClick(combo, Qt::Key_Down);
            QCOMPARE(combo->currentText(), combo->itemText(1));
            QCOMPARE(combo->lineEdit()->cursorPosition(), 0);
        }
        // A text set by a command, too: New sets "Reset all".
        w->Combo5->setEditText(w->Combo5->itemText(2));
        // Nothing here answers a message box, so the document is marked unmodified before New
        // runs.
        w->SetModified(false);
        w->mnuFileNew->trigger();
        QCOMPARE(w->Combo5->lineEdit()->cursorPosition(), 0);
    }

    // The box records its own last choice, not the current colour: after blue from the box and red
    // from the menu it still says blue while the text is red.
    void menuLeavesTheBoxShowingItsChoice()
    {
        auto w = startWithText();
        chooseFromList(w->Combo6, QStringLiteral("Text colour blue"));
        w->mnuViewTxtRed->trigger();
        QCOMPARE(w->Combo6->currentText(), QStringLiteral("Text colour blue"));
        verifyColours(*w->Text1, 0x000FF0, 0xFFFFFF);
    }

    void questionModeExplains_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("background-colour box") << "Combo5"
                                               << "Background colour blue"
                                               << "Use this feature to change the colour of the background.";
        // Reset all is explained like any colour, with the text that belongs to its box, and
        // resets nothing.
        QTest::newRow("background-colour box, Reset all") << "Combo5"
                                                          << "Reset all"
                                                          << "Use this feature to change the colour of the background.";
        QTest::newRow("text-colour box") << "Combo6"
                                         << "Text colour blue"
                                         << "Use this feature to change the text colour.";
    }

    void questionModeExplains()
    {
        QFETCH(QString, box);
        QFETCH(QString, entry);
        QFETCH(QString, explanation);
        ScriptedMsgBoxes boxes;
        auto w = startWithText();
        // Green on red differs from the defaults and from what each row chooses, so a choice that
        // was applied by mistake would show. The colours are set before Question mode starts.
        w->mnuViewTxtGreen->trigger();
        w->mnuViewBkRed->trigger();
        w->SetMousePointer(Quillet::PointerQuestion);
        auto* combo = w->findChild<QComboBox*>(box);
        chooseFromList(combo, entry);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, explanation);
        QCOMPARE(boxes.asked[0].style, 40);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97 Question mode"));
        // The box moves to the chosen entry even though its colour is not applied, and Question
        // mode stays on after the explanation.
        QCOMPARE(combo->currentText(), entry);
        verifyColours(*w->Text1, 0x0FF000, 0x0000FF);
        QCOMPARE(w->MousePointer(), int(Quillet::PointerQuestion));
        verifyDocumentUntouched(*w);
    }

    // The View menu has no Question-mode branch.
    void menuActsInQuestionMode()
    {
        // Stands in for the message boxes, so the empty list at the end shows that the menu item
        // asked nothing.
        ScriptedMsgBoxes boxes;
        auto w = startWithText();
        w->SetMousePointer(Quillet::PointerQuestion);
        w->mnuViewBkBlue->trigger();
        verifyColours(*w->Text1, 0x000000, 0xFF0000);
        QVERIFY(boxes.asked.isEmpty());
    }
};

QTEST_MAIN(tst_Colours)
#include "tst_colours.moc"
