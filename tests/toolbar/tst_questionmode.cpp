// Question mode: the Help button switches it, and every control with an explanation shows
// it instead of acting.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

// Title expected on both the notice that the mode has started and the explanations shown while it
// is on.
const QString kTitle = QStringLiteral("Quillet '97 Question mode");
// Expected only when the Help button switches the mode on; switching it off shows no box.
const QString kEnabled = QStringLiteral("Question mode enabled. Click on this icon again to disable it.");

// Every menu item a control can lead to; in Question mode none of them may run.
const char* const kCommands[] = {
    "mnuFileNew",      "mnuFileOpen",         "mnuFileClose",       "mnuFileSaveAs",    "mnuFileSave",
    "mnuHelpDiagnose", "mnuEdit4thDimension", "mnuOptionsAdvanced", "mnuFontsTypeBold", "mnuFontsTypeItalic",
    "mnuNetQMail",     "mnuEditCut",          "mnuEditCopy",        "mnuEditPaste",     "mnuFileExport",
    "mnuOptionsShow",  "mnuOptionsHide",
};

// Looks the control up by object name at any depth below the client widget. The result is null
// when no name matches, and the callers use it unchecked, so the names in the data tables must be
// exact object names.
QWidget* control(const Quillet& w, const QString& name)
{
    return w.client()->findChild<QWidget*>(name);
}

// The centre is in the coordinates of the main window, which is what click() needs. mapTo()
// requires the window to be an ancestor of the control.
QPoint centreOf(const Quillet& w, QWidget* c)
{
    return c->mapTo(&w, c->rect().center());
}

// The event goes to the native window, not straight to the widget, so Qt itself picks the receiver
// from the position. A hidden control therefore gets nothing, which hiddenToolbarKeepsTheModeOff()
// depends on; sending the event to the widget would bypass that.
void click(Quillet& w, QWidget* c)
{
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, centreOf(w, c));
}

void choose(QComboBox* combo, const QString& entry)
{
    // findText() gives -1 when the list has no such entry; the check then stops before the popup
    // is opened.
    const int index = combo->findText(entry);
    QVERIFY2(index >= 0, qPrintable(entry));
    // Picks the entry as a user would: the list must be open first, setting the view's index only
    // highlights the row, and Return commits it. Setting the index on the box itself would skip
    // the user's action that this test is about.
    combo->showPopup();
    combo->view()->setCurrentIndex(combo->model()->index(index, 0));
    QTest::keyClick(combo->view(), Qt::Key_Return);
}

// Starts an editor and hands its ownership to the test. The wait matters because click() works
// through the native window; if the wait times out, the test gets a warning and still carries on.
std::unique_ptr<Quillet> shownEditor()
{
    auto w = startEditor();
    if (!QTest::qWaitForWindowExposed(w.get()))
        qWarning("main window not exposed");
    return w;
}

// Adds up the emissions over all spies, so a single zero proves that none of the watched items
// ran.
int triggeredCommands(const std::vector<std::unique_ptr<QSignalSpy>>& spies)
{
    int n = 0;
    for (const auto& spy : spies)
        n += spy->count();
    return n;
}

} // namespace

// Each test starts its own editor, so the mode, the text and the toolbar state do not carry over
// from one test or data row to the next. Input goes in through clicks, list choices or menu
// actions, and the results are read from the recorded boxes and the state of the window.
class tst_QuestionMode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test, so the temporary home is in place before any editor starts.
    void initTestCase() { m_home = std::make_unique<TempHome>(); }

    void helpButtonSwitchesTheMode()
    {
        // Declared before the window, so it is destroyed after it.
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        QCOMPARE(w->MousePointer(), Quillet::PointerDefault);
        int pointerWhileAsked = -1;
        // This responder also samples the pointer while the box is being asked. It has to append
        // the request itself, since the checks below count the entries in boxes.asked.
        SetMsgBoxResponder([&](const MsgBoxRequest& r) {
            boxes.asked.append(r);
            pointerWhileAsked = w->MousePointer();
            return MsgResult::OK;
        });

        click(*w, w->SSCommand8);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, kEnabled);
        QCOMPARE(boxes.asked[0].title, kTitle);
        QCOMPARE(boxes.asked[0].style, 40);
        // The mode starts only once the box is dismissed.
        QCOMPARE(pointerWhileAsked, Quillet::PointerDefault);
        // The editor's own pointer value and the real Qt cursor are checked separately, since one
        // could change without the other.
        QCOMPARE(w->MousePointer(), Quillet::PointerQuestion);
        QCOMPARE(w->cursor().shape(), Qt::WhatsThisCursor);

        // The count stays at 1 because leaving the mode asks nothing.
        click(*w, w->SSCommand8);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(w->MousePointer(), Quillet::PointerDefault);
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
    }

    // How: "click" the control, "choose:<entry>" from a box's list, "menu" to run the item.
    void explanations_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("New") << "SSCommand12"
                             << "click"
                             << "Click on this button to create a blank, new Quillet '97 document.";
        QTest::newRow("Open") << "SSCommand1"
                              << "click"
                              << "Click on this icon to open an old document.";
        QTest::newRow("Close") << "SSCommand2"
                               << "click"
                               << "Click on this icon to close the present document.";
        QTest::newRow("Save (as)") << "SSCommand3"
                                   << "click"
                                   << "Click on this icon to save the present document with a new filename.";
        QTest::newRow("Save") << "SSCommand4"
                              << "click"
                              << "Click on this icon to 'quick-save' the present document with the last filename.";
        QTest::newRow("Print") << "SSCommand13"
                               << "click"
                               << "Click on this icon to print the entire present document.";
        QTest::newRow("Cut") << "SSCommand5"
                             << "click"
                             << "Click on this icon to cut selected text to the clipboard.";
        QTest::newRow("Copy") << "SSCommand6"
                              << "click"
                              << "Click on this icon to copy selected text to the clipboard.";
        QTest::newRow("Paste") << "SSCommand7"
                               << "click"
                               << "Click on this icon to insert text from the clipboard into your document.";
        QTest::newRow("Undo") << "SSCommand11"
                              << "click"
                              << "Undoes the last change made to your document.";
        QTest::newRow("Diag") << "SSCommand9"
                              << "click"
                              << "Click on this icon to view your system's hardware capabilities.";
        QTest::newRow("Date") << "SSCommand10"
                              << "click"
                              << "Click on this icon to insert the time and date into your document.";
        QTest::newRow("Adv") << "SSCommand15"
                             << "click"
                             << "This button shows the advanced toolbar.";
        QTest::newRow("Bold") << "SSCommand16"
                              << "click"
                              << "This turns the 'Bold' text feature on.";
        QTest::newRow("Italic") << "SSCommand17"
                                << "click"
                                << "This turns the 'Italic' text feature on.";
        QTest::newRow("Spell") << "SSCommand18"
                               << "click"
                               << "This feature checks your document for spelling errors. Requires MS Word to be "
                                  "present on user's system.";
        QTest::newRow("Mail") << "SSCommand19"
                              << "click"
                              << "This icon launches QuilletMail for networks.";
        // The text after the colon is the list entry to pick. Applying this one would hide the
        // toolbar, which the button check at the end of explanations() would notice.
        QTest::newRow("toolbar box") << "Combo2"
                                     << "choose:Toolbar hidden"
                                     << "Use this feature to toggle the toolbar on or off.";
        QTest::newRow("file-format box, save") << "Combo3"
                                               << "choose:Save file type as .Qlt"
                                               << "Use this feature to export your file, or save it as a '.Qlt'.";
        // Same box and same text as the row above: the explanation belongs to the box, not to the
        // chosen entry.
        QTest::newRow("file-format box, export") << "Combo3"
                                                 << "choose:Export..."
                                                 << "Use this feature to export your file, or save it as a '.Qlt'.";
        QTest::newRow("clock panel") << "SSPanel2"
                                     << "click"
                                     << "Time read using internal clock.";
        QTest::newRow("date panel") << "SSPanel3"
                                    << "click"
                                    << "Day and date.";
        QTest::newRow("word-count panel") << "SSPanel4"
                                          << "click"
                                          << "Word count using English standard approximation.";
        // The menu rows trigger the action directly and expect the same words as the matching
        // toolbar buttons.
        QTest::newRow("File > Print") << "mnuFilePrint"
                                      << "menu"
                                      << "Click on this icon to print the entire present document.";
        QTest::newRow("Edit > Undo") << "mnuEditUndo"
                                     << "menu"
                                     << "Undoes the last change made to your document.";
        QTest::newRow("Search > Check spelling")
            << "mnuSearchSpell"
            << "menu"
            << "This feature checks your document for spelling errors. Requires MS Word to be present on user's "
               "system.";
    }
    void explanations()
    {
        QFETCH(QString, name);
        QFETCH(QString, how);
        QFETCH(QString, explanation);
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        auto w = shownEditor();
        dialogs.installIn(*w);
        // A document on which every command would leave a trace: an undoable edit, a
        // selection, a clipboard text of its own.
        w->Text1->SetText(QStringLiteral("abc"));
        // Inserting "d" at position 3 turns "abc" into "abcd"; the selection then covers "ab".
        // With "clip" on the clipboard, a cut or copy would replace that text by "ab", and a paste
        // would give "clipcd".
        w->Text1->SetSelStart(3);
        w->Text1->SetSelText(QStringLiteral("d"));
        w->Text1->SetSelStart(0);
        w->Text1->SetSelLength(2);
        QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
        // Read after the edit and compared at the end, so the test needs no fixed value for the
        // flag.
        const bool modified = w->Modified();
        click(*w, w->SSCommand8);
        QCOMPARE(w->MousePointer(), Quillet::PointerQuestion);
        // Drops the notice from switching the mode on, leaving only explanations to be counted.
        boxes.asked.clear();

        // The spies are held by pointer because a QSignalSpy cannot be copied. The items behind
        // the "menu" rows are not in kCommands: the test triggers those itself, so watching them
        // would give a count of 2 instead of 0.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const char* item : kCommands)
            spies.emplace_back(
                std::make_unique<QSignalSpy>(w->findChild<QAction*>(QLatin1String(item)), &QAction::triggered));
        // Twice: the mode stays on, so the second go explains again.
        for (int round = 0; round < 2; ++round) {
            if (how == QLatin1String("click")) {
                click(*w, control(*w, name));
            } else if (how == QLatin1String("menu")) {
                w->findChild<QAction*>(name)->trigger();
            } else {
                auto* box = qobject_cast<QComboBox*>(control(*w, name));
                // "choose:" is 7 characters long, so "choose:Export..." yields "Export...".
                const QString entry = how.mid(int(qstrlen("choose:")));
                // In the second round the entry is already the current one, so an explanation tied
                // only to a change of entry would not appear again.
                choose(box, entry);
                // The box keeps the chosen entry, but nothing is applied.
                QCOMPARE(box->currentText(), entry);
            }
        }

        // One box for each of the two rounds.
        QCOMPARE(boxes.asked.size(), 2);
        for (const MsgBoxRequest& box : boxes.asked) {
            QCOMPARE(box.text, explanation);
            QCOMPARE(box.title, kTitle);
            QCOMPARE(box.style, 40);
        }
        QCOMPARE(w->MousePointer(), Quillet::PointerQuestion);
        QCOMPARE(triggeredCommands(spies), 0);
        QVERIFY(dialogs.asked.isEmpty());
        QCOMPARE(w->Text1->Text(), QStringLiteral("abcd"));
        QCOMPARE(w->Text1->SelStart(), 0);
        QCOMPARE(w->Text1->SelLength(), 2);
        QCOMPARE(w->Modified(), modified);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("clip"));
        QVERIFY(w->Text1->isVisible());
        // isHidden() reports whether the button itself was hidden, whatever the state of its
        // parents.
        for (int n = 1; n <= 19; ++n)
            QVERIFY(!w->ToolbarButton(n)->isHidden());
        // Catches any other window left open, including a list popup; windows that exist but are
        // not visible are allowed.
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows)
            QVERIFY2(window == w.get() || !window->isVisible(), qPrintable(window->objectName()));
    }

    // Only the three items that run a button test the mode; every other command runs.
    void otherMenuItemsActInQuestionMode()
    {
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        auto w = shownEditor();
        dialogs.installIn(*w);
        // Sets the mode directly rather than through the Help button, so no notice is asked and
        // boxes.asked must stay empty to the end.
        w->SetMousePointer(Quillet::PointerQuestion);
        w->mnuFileOpen->trigger();
        QCOMPARE(dialogs.asked.size(), 1);
        // Hiding and then showing checks both commands, with one button standing for the toolbar.
        w->mnuOptionsHide->trigger();
        QVERIFY(w->SSCommand12->isHidden());
        w->mnuOptionsShow->trigger();
        QVERIFY(!w->SSCommand12->isHidden());
        QVERIFY(boxes.asked.isEmpty());
        QCOMPARE(w->MousePointer(), Quillet::PointerQuestion);
    }

    // The Help button is the only way in, so with the toolbar hidden the mode cannot start.
    void hiddenToolbarKeepsTheModeOff()
    {
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        w->mnuOptionsHide->trigger();
        // Aims at the place of the hidden button; the window finds no Help button there to receive
        // the click.
        click(*w, w->SSCommand8);
        QVERIFY(boxes.asked.isEmpty());
        QCOMPARE(w->MousePointer(), Quillet::PointerDefault);
    }

    void panelClickOutsideQuestionModeDoesNothing_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::newRow("clock") << "SSPanel2";
        QTest::newRow("date") << "SSPanel3";
        QTest::newRow("word count") << "SSPanel4";
    }
    void panelClickOutsideQuestionModeDoesNothing()
    {
        QFETCH(QString, panel);
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        auto* target = qobject_cast<SSPanel*>(control(*w, panel));
        // Taken just before the click, so the comparison does not depend on what the panel happens
        // to show.
        const QString caption = target->Caption();
        click(*w, target);
        QVERIFY(boxes.asked.isEmpty());
        QCOMPARE(target->Caption(), caption);
        QCOMPARE(w->MousePointer(), Quillet::PointerDefault);
    }

private:
    // Held by the test object, so the temporary home outlasts every editor, each of which is local
    // to its test.
    std::unique_ptr<TempHome> m_home;
};

// Supplies main() with an application object and runs the slots above. The moc include that
// follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_QuestionMode)
#include "tst_questionmode.moc"
