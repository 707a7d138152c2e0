// The picture toolbar, the combo boxes it shares the top of the window with, and the
// description line, driven with real clicks, mouse moves and focus.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "mail/MailCommands.h"
#include "mail/system/MailBackend.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"
#include "ui/Twips.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

// The Mail button opens the mail window, whose first showing signs on; a mail system that
// refuses every sign-on keeps the logon dialog out of these tests.
class RefusingMail final : public MailBackend {
public:
    // Each sign-on attempt comes back as cancelled and SignedOn stays false, so the mail window
    // never reaches a session. The data calls report failure without touching the message or
    // vector handed in.
    MailStatus SignOn(bool, QWidget*) override { return MailStatus::Cancelled(QStringLiteral("No sign-on here.")); }
    MailStatus SignOnAgain(bool, QWidget*) override
    {
        return MailStatus::Cancelled(QStringLiteral("No sign-on here."));
    }
    bool SignedOn() const override { return false; }
    qint64 SessionID() const override { return 0; }
    MailStatus FetchUnread(QVector<MailMessage>&) override { return MailStatus::Failed(QStringLiteral("No mail.")); }
    MailStatus LoadMessage(MailMessage&) override { return MailStatus::Failed(QStringLiteral("No mail.")); }
    MailStatus SaveAttachments(MailMessage&) override { return MailStatus::Failed(QStringLiteral("No mail.")); }
    MailStatus Send(const OutgoingMail&, QWidget*) override { return MailStatus::Failed(QStringLiteral("No mail.")); }
};

// Every menu item a toolbar button can lead to.
const char* const kButtonTargets[] = {
    "mnuFileNew",      "mnuFileOpen",         "mnuFileClose",       "mnuFileSaveAs",    "mnuFileSave",
    "mnuHelpDiagnose", "mnuEdit4thDimension", "mnuOptionsAdvanced", "mnuFontsTypeBold", "mnuFontsTypeItalic",
    "mnuNetQMail",     "mnuEditCut",          "mnuEditCopy",        "mnuEditPaste",     "mnuFileExport",
};

// The main window's own controls; tool windows are children of the window too and reuse names.
QWidget* control(const Quillet& w, const QString& name)
{
    // findChild searches only below the widget it is called on, so the client area would never
    // find itself. The row named "client" in descriptionLine_data relies on this branch.
    if (name == QLatin1String("client"))
        return w.client();
    // The search goes through all levels below the client area and gives null for an unknown name.
    // descriptionLine checks for that before it uses the control.
    return w.client()->findChild<QWidget*>(name);
}

// QTest events sent to the window handle take window coordinates, while controls know only their
// own. The control must be a descendant of the window for mapTo to work.
QPoint inWindow(const Quillet& w, QWidget* c, QPoint at)
{
    return c->mapTo(&w, at);
}

QPoint centreOf(const Quillet& w, QWidget* c)
{
    // QRect counts its last pixel as inside, so the centre of a control 24 pixels wide is at (0 +
    // 23) / 2 = 11, not 12.
    return inWindow(w, c, c->rect().center());
}

void click(Quillet& w, QWidget* c)
{
    // The click goes to the window handle rather than straight to the control, so Qt itself
    // decides which widget lies under the point. A hidden or covered control therefore gets
    // nothing, as with a real mouse. The handle exists only once the native window has been made,
    // so the window must be shown first.
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, centreOf(w, c));
}

// A spot of the window's bare background, left of the first toolbar button.
QPoint background(const Quillet& w)
{
    return inWindow(w, w.client(), QPoint(8, 8));
}

// Chooses an entry from a combo box's list as a user does: open it, pick, press Return.
void choose(QComboBox* combo, const QString& entry)
{
    // findText compares the whole text, case included, and gives -1 when no entry matches.
    const int index = combo->findText(entry);
    // A failed check leaves only this helper. The calling test is marked as failed but runs on
    // with the entry not chosen.
    QVERIFY2(index >= 0, qPrintable(entry));
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    // Moving the view's current index only highlights the row in the open list. The combo box
    // takes the entry over when Return reaches the view, and then reports it as activated, even if
    // it was already the current one. Setting the combo's index directly would skip that user
    // choice.
    view->setCurrentIndex(combo->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

// Types a text into a box's edit field and presses Return.
void typeInto(QComboBox* combo, const QString& text)
{
    // With everything selected, the first key typed replaces the old text. The combo box must be
    // editable, since lineEdit() is null otherwise.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), text);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
}

// Gives back an editor that is on screen and can take mouse events through its window handle. The
// caller owns it, and closing the scope destroys it, so each test row starts from a fresh window.
std::unique_ptr<Quillet> shownEditor()
{
    auto w = startEditor();
    // The backend has to be replaced before any click can open the mail window, because the first
    // showing already signs on. Ownership passes to the mail object.
    w->findChild<MailCommands*>()->Mail().SetBackend(std::make_unique<RefusingMail>());
    // QVERIFY returns without a value and so cannot stand in a function that returns a pointer. A
    // window that fails to appear is only reported here, and the checks of the calling test show
    // the effect.
    if (!QTest::qWaitForWindowExposed(w.get()))
        qWarning("main window not exposed");
    return w;
}

// Watches the menu actions listed in kButtonTargets from the moment it is built. Tests create it
// after their setup and just before the click, so that only what the click sets off is counted. An
// action missing from that list goes unnoticed.
struct ActionSpies {
    explicit ActionSpies(const Quillet& w)
    {
        for (const char* name : kButtonTargets) {
            auto* action = w.findChild<QAction*>(QLatin1String(name));
            // A QSignalSpy can be neither copied nor moved, so the vector holds pointers to them.
            // Spy and name are added together, which keeps spies[i] and names[i] about the same
            // action.
            spies.emplace_back(std::make_unique<QSignalSpy>(action, &QAction::triggered));
            names << QLatin1String(name);
        }
    }
    // Lists a name once per trigger, in the order of kButtonTargets and not in order of time. If
    // mnuFileSave ran first and mnuFileNew twice after it, the result is mnuFileNew, mnuFileNew,
    // mnuFileSave. Comparing with a list of one item thus proves that it ran exactly once and that
    // no other watched action ran.
    QStringList triggered() const
    {
        QStringList out;
        for (size_t i = 0; i < spies.size(); ++i)
            for (int n = 0; n < spies[i]->count(); ++n)
                out << names[int(i)];
        return out;
    }
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    QStringList names;
};

// Maps each named control, at any depth, to its geometry relative to its parent. Hidden widgets
// keep their geometry, so maps taken before and after hiding can be compared. Where two controls
// share a name, the later one found replaces the earlier.
QMap<QString, QRect> placesOfAllControls(const Quillet& w)
{
    QMap<QString, QRect> places;
    for (QWidget* c : w.client()->findChildren<QWidget*>())
        if (!c->objectName().isEmpty())
            places.insert(c->objectName(), c->geometry());
    return places;
}

// Asks isHidden rather than isVisible, because isVisible is also false when a parent is not on
// screen. Only a button that was itself hidden drops out. The numbers come out ascending, as the
// comparison with kAllButtons needs.
QList<int> shownButtons(const Quillet& w)
{
    QList<int> shown;
    for (int n = 1; n <= 19; ++n)
        if (!w.ToolbarButton(n)->isHidden())
            shown << n;
    return shown;
}

const QList<int> kAllButtons = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

} // namespace

// Qt runs each test function once for every row of the matching _data function. Each run builds
// its own editor window, so what carries over between rows is the system clipboard and the
// temporary home. Tests that depend on clipboard content set it themselves first.
class tst_Toolbar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test, so fileFormatBox can take its path from the temporary home.
    void initTestCase() { m_home = std::make_unique<TempHome>(); }

    // Each item named here must also stand in kButtonTargets, or no spy would see it run and the
    // row would fail.
    void buttonRunsItsMenuItem_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("item");
        QTest::newRow("New") << "SSCommand12"
                             << "mnuFileNew";
        QTest::newRow("Open") << "SSCommand1"
                              << "mnuFileOpen";
        QTest::newRow("Close") << "SSCommand2"
                               << "mnuFileClose";
        QTest::newRow("Save (as)") << "SSCommand3"
                                   << "mnuFileSaveAs";
        QTest::newRow("Save") << "SSCommand4"
                              << "mnuFileSave";
        QTest::newRow("Diag") << "SSCommand9"
                              << "mnuHelpDiagnose";
        QTest::newRow("Date") << "SSCommand10"
                              << "mnuEdit4thDimension";
        QTest::newRow("Adv") << "SSCommand15"
                             << "mnuOptionsAdvanced";
        QTest::newRow("Bold") << "SSCommand16"
                              << "mnuFontsTypeBold";
        QTest::newRow("Italic") << "SSCommand17"
                                << "mnuFontsTypeItalic";
        QTest::newRow("Mail") << "SSCommand19"
                              << "mnuNetQMail";
    }
    void buttonRunsItsMenuItem()
    {
        QFETCH(QString, button);
        QFETCH(QString, item);
        // The scripted boxes and dialogs are declared before the window, so they are destroyed
        // after it and are still there while the window closes.
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        auto w = shownEditor();
        // Has to come before the click, since a command such as Save as asks for a file name at
        // once.
        dialogs.installIn(*w);
        ActionSpies spies(*w);
        click(*w, control(*w, button));
        QCOMPARE(spies.triggered(), QStringList{item});
    }

    // Cut, Copy and Paste carry their own steps and leave the Edit menu's items alone.
    void clipboardButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QVariant>("clipboardBefore"); // a text, or a picture with no text
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<int>("selStartAfter");
        QTest::addColumn<int>("selLengthAfter");
        const QString text = QStringLiteral("Hello world");
        const QVariant old = QStringLiteral("old");
        QTest::newRow("cut selection") << "SSCommand5" << text << 0 << 5 << old << " world"
                                       << "Hello" << 0 << 0;
        // With no selection the clipboard still changes, from "old" to an empty text, while the
        // document and the caret at 5 stay as they were.
        QTest::newRow("cut nothing empties clipboard") << "SSCommand5" << text << 5 << 0 << old << text << "" << 5 << 0;
        // Carriage return and line feed count as one position each. Four characters from position
        // 4 are "o", "\r", "\n" and "w", so "Hell" and "orld" join up and the caret stays at 4.
        QTest::newRow("cut across a line end") << "SSCommand5"
                                               << "Hello\r\nworld" << 4 << 4 << old << "Hellorld"
                                               << "o\r\nw" << 4 << 0;
        QTest::newRow("copy selection") << "SSCommand6" << text << 6 << 5 << old << text << "world" << 6 << 5;
        QTest::newRow("copy nothing empties clipboard")
            << "SSCommand6" << text << 3 << 0 << old << text << "" << 3 << 0;
        // The caret ends behind the inserted text: start 0 plus the three letters of "Bye" gives
        // 3, with nothing selected. The next row works the same way, 5 plus 1 giving 6.
        QTest::newRow("paste over selection")
            << "SSCommand7" << text << 0 << 5 << QVariant(QStringLiteral("Bye")) << "Bye world"
            << "Bye" << 3 << 0;
        QTest::newRow("paste at caret") << "SSCommand7" << text << 5 << 0 << QVariant(QStringLiteral(","))
                                        << "Hello, world"
                                        << "," << 6 << 0;
        // A picture offers no text, so the six selected characters "Hello " are replaced by
        // nothing and "world" remains. The image's pixels do not matter, only its kind.
        QTest::newRow("paste picture deletes selection")
            << "SSCommand7" << text << 0 << 6 << QVariant(QImage(4, 4, QImage::Format_RGB32)) << "world"
            << "" << 0 << 0;
        // Files copied in a file manager are a URL list, not text.
        QTest::newRow("paste copied files deletes selection")
            << "SSCommand7" << text << 0 << 6 << QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile("/tmp/a.txt")})
            << "world"
            << "file:///tmp/a.txt" << 0 << 0;
    }
    void clipboardButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, before);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QVariant, clipboardBefore);
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        // The text goes in before the selection, because start and length are positions within it.
        w->Text1->SetText(before);
        w->Text1->SetSelStart(selStart);
        w->Text1->SetSelLength(selLength);
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboardBefore.typeId() == QMetaType::QImage) {
            // The variant's type decides how the clipboard is filled, so one column can carry a
            // picture, a file list or plain text.
            clipboard->setImage(clipboardBefore.value<QImage>());
        } else if (clipboardBefore.metaType() == QMetaType::fromType<QList<QUrl>>()) {
            auto* urls = new QMimeData;
            urls->setUrls(clipboardBefore.value<QList<QUrl>>());
            // The clipboard takes ownership of the mime data, so it must not be deleted here.
            clipboard->setMimeData(urls);
        } else
            clipboard->setText(clipboardBefore.toString());
        ActionSpies spies(*w);

        click(*w, control(*w, button));

        // QTEST compares the value with the named column of the current row. The clipboard is read
        // only after the click, so the copy and cut rows see what the button put there.
        QTEST(w->Text1->Text(), "after");
        QTEST(clipboard->text(), "clipboard");
        QTEST(int(w->Text1->SelStart()), "selStartAfter");
        QTEST(int(w->Text1->SelLength()), "selLengthAfter");
        QCOMPARE(spies.triggered(), QStringList());
        QVERIFY(boxes.asked.isEmpty());
    }

    // The Undo button holds the one-level undo; Edit > Undo runs the button.
    void undoTogglesTheLastEdit_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("button") << false;
        QTest::newRow("Edit > Undo") << true;
    }
    void undoTogglesTheLastEdit()
    {
        QFETCH(bool, fromMenu);
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        w->Text1->SetText(QStringLiteral("abc"));
        w->Text1->SetSelStart(3);
        // Inserting at the caret behind "abc" makes "abcdef" and is the one edit that undo can
        // take back. The first undo gives "abc" and the second brings "abcdef" back, so a second
        // undo acts as a redo.
        w->Text1->SetSelText(QStringLiteral("def"));
        // Counts the button's own signal in both rows. A total of 2 for two undos from the menu
        // shows that the menu item goes through the button and does not undo by itself.
        QSignalSpy buttonClicks(w->SSCommand11, &SSCommand::Click);
        auto undo = [&] {
            if (fromMenu)
                w->mnuEditUndo->trigger();
            else
                click(*w, w->SSCommand11);
        };
        undo();
        QCOMPARE(w->Text1->Text(), QStringLiteral("abc"));
        undo();
        QCOMPARE(w->Text1->Text(), QStringLiteral("abcdef"));
        QCOMPARE(buttonClicks.count(), 2);
        QVERIFY(boxes.asked.isEmpty());
    }

    void menuItemsRunTheirButtons_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("button");
        QTest::newRow("File > Print") << "mnuFilePrint"
                                      << "SSCommand13";
        QTest::newRow("Edit > Undo") << "mnuEditUndo"
                                     << "SSCommand11";
        QTest::newRow("Search > Check spelling") << "mnuSearchSpell"
                                                 << "SSCommand18";
    }
    void menuItemsRunTheirButtons()
    {
        QFETCH(QString, item);
        QFETCH(QString, button);
        ScriptedMsgBoxes boxes;
        // These tests trigger actions directly and send no mouse events, so they need not wait for
        // the window to be exposed.
        auto w = startEditor();
        w->findChild<MailCommands*>()->Mail().SetBackend(std::make_unique<RefusingMail>());
        w->findChild<MailCommands*>()->Mail().SetBackend(std::make_unique<RefusingMail>());
        // control() returns a plain QWidget, which has no Click signal at compile time, so the
        // signal is given by name and looked up at run time.
        QSignalSpy clicks(control(*w, button), SIGNAL(Click()));
        // Also with the toolbar hidden: the menu stays the way to the command.
        w->mnuOptionsHide->trigger();
        w->findChild<QAction*>(item)->trigger();
        QCOMPARE(clicks.count(), 1);
    }

    // The check itself is tested with the bridge; here only that the button runs it and no
    // menu command (a text without unknown words shows no dialog).
    void spellButtonRunsTheSpellingCheck()
    {
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        w->Text1->SetText(QStringLiteral("spelling"));
        // Cleared after the text is set, so the Modified() check at the end can only be met by
        // something the button did. A completed check marks the document as modified even though
        // its text is unchanged.
        w->SetModified(false);
        ActionSpies spies(*w);
        click(*w, w->SSCommand18);
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, QStringLiteral("Spell check complete."));
        QCOMPARE(w->Text1->Text(), QStringLiteral("spelling"));
        QVERIFY(w->Modified());
        QCOMPARE(spies.triggered(), QStringList());
    }

    // Steps are "menu hide", "menu show", "box hidden", "box shown", "typed hidden".
    void toolbarVisibility_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("boxText");
        // The menu items change the toolbar but leave the box alone, so the box can show "Toolbar
        // shown" while the toolbar is hidden. The row "box hidden, menu show" has the opposite
        // mismatch.
        QTest::newRow("menu hide") << QStringList{"menu hide"} << false << "Toolbar shown";
        QTest::newRow("menu hide, show") << QStringList{"menu hide", "menu show"} << true << "Toolbar shown";
        QTest::newRow("hide twice") << QStringList{"menu hide", "menu hide"} << false << "Toolbar shown";
        QTest::newRow("show a shown toolbar") << QStringList{"menu show"} << true << "Toolbar shown";
        QTest::newRow("box hidden") << QStringList{"box hidden"} << false << "Toolbar hidden";
        QTest::newRow("box hidden, shown") << QStringList{"box hidden", "box shown"} << true << "Toolbar shown";
        QTest::newRow("menu hide, box shown") << QStringList{"menu hide", "box shown"} << true << "Toolbar shown";
        QTest::newRow("box hidden, menu show") << QStringList{"box hidden", "menu show"} << true << "Toolbar hidden";
        // Only an entry chosen from the list acts, not a text typed into the box.
        QTest::newRow("typed, not chosen") << QStringList{"typed hidden"} << true << "Toolbar hidden";
    }
    void toolbarVisibility()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, shown);
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        // Taken before the first step, so that it describes the window with its full toolbar.
        const auto placesBefore = placesOfAllControls(*w);
        QCOMPARE(shownButtons(*w), kAllButtons);
        // Any step that is not one of the four compared here is treated as "box shown". A new kind
        // of step needs its own branch.
        for (const QString& step : steps) {
            if (step == QLatin1String("menu hide"))
                w->mnuOptionsHide->trigger();
            else if (step == QLatin1String("menu show"))
                w->mnuOptionsShow->trigger();
            else if (step == QLatin1String("typed hidden"))
                typeInto(w->Combo2, QStringLiteral("Toolbar hidden"));
            else if (step == QLatin1String("box hidden"))
                choose(w->Combo2, QStringLiteral("Toolbar hidden"));
            else
                choose(w->Combo2, QStringLiteral("Toolbar shown"));
        }
        // The toolbar hides as a whole: either all nineteen buttons are shown or none is.
        QCOMPARE(shownButtons(*w), shown ? kAllButtons : QList<int>{});
        QTEST(w->Combo2->currentText(), "boxText");
        // Nothing moves or changes size, hidden or shown.
        QCOMPARE(placesOfAllControls(*w), placesBefore);
        // Checked against fixed numbers as well, since the comparison above would also pass if the
        // window had been laid out wrongly from the start. The text box does not grow into the
        // space that the hidden buttons leave.
        QCOMPARE(w->Text1->geometry(), TwipsRect(120, 1080, 11775, 5775));
        QCOMPARE(w->Combo1->geometry().top(), Twips(720));
        QVERIFY(boxes.asked.isEmpty());
    }

    void fileFormatBox_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("saveChosen"); // the Save dialog is answered with a path
        QTest::addColumn<QStringList>("triggered");
        QTest::addColumn<QString>("boxText");
        QTest::newRow("Working") << "Working" << false << QStringList() << "Working";
        // A cancelled save leaves the box on the chosen entry, while a completed save or an export
        // sets it back to "Working".
        QTest::newRow("save, cancelled") << "Save file type as .Qlt" << false << QStringList{"mnuFileSaveAs"}
                                         << "Save file type as .Qlt";
        QTest::newRow("save") << "Save file type as .Qlt" << true << QStringList{"mnuFileSaveAs"} << "Working";
        QTest::newRow("Export...") << "Export..." << false << QStringList{"mnuFileExport"} << "Working";
    }
    void fileFormatBox()
    {
        QFETCH(QString, entry);
        QFETCH(bool, saveChosen);
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        const QString path = m_home->path(QStringLiteral("boxed.Qlt"));
        // Without a prepared answer the Save dialog counts as cancelled, which is what the row
        // "save, cancelled" uses.
        if (saveChosen)
            dialogs.answer(path);
        auto w = shownEditor();
        dialogs.installIn(*w);
        w->Text1->SetText(QStringLiteral("kept"));
        ActionSpies spies(*w);
        choose(w->Combo3, entry);
        QTEST(spies.triggered(), "triggered");
        QTEST(w->Combo3->currentText(), "boxText");
        // Only the save entry asks for a file through these dialogs, once. "Working" and
        // "Export..." must not ask.
        QCOMPARE(dialogs.asked.size(), entry.startsWith(QLatin1String("Save")) ? 1 : 0);
        // The four letters are written with a closing carriage return and line feed, six bytes in
        // all, although the text itself has no line end.
        if (saveChosen)
            QCOMPARE(readBytes(path), QByteArray("kept\r\n"));
    }

    // How: "move" over the control, "press" a mouse button on it, "focus" by clicking into it.
    void descriptionLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text"); // "?" means the line is left as it was
        QTest::newRow("New") << "SSCommand12"
                             << "move"
                             << "Create a blank, new Quillet '97 document";
        QTest::newRow("Open") << "SSCommand1"
                              << "move"
                              << "Open a document for viewing (document can be .Txt, .Qlt, .Htm)";
        QTest::newRow("Close") << "SSCommand2"
                               << "move"
                               << "Close the present document";
        QTest::newRow("Save (as)") << "SSCommand3"
                                   << "move"
                                   << "Save the present document with a new filename";
        QTest::newRow("Save") << "SSCommand4"
                              << "move"
                              << "'Quick - save' the present document with the last used filename";
        QTest::newRow("Print") << "SSCommand13"
                               << "move"
                               << "Send the present document to the printer";
        QTest::newRow("Cut") << "SSCommand5"
                             << "move"
                             << "Cut selected text to the clipboard";
        QTest::newRow("Copy") << "SSCommand6"
                              << "move"
                              << "Copy selected text to the clipboard";
        // Paste describes itself when pressed and not when moved over, so it has two rows: this
        // one expects the marker to survive, the next expects the text.
        QTest::newRow("Paste moved over") << "SSCommand7"
                                          << "move"
                                          << "?";
        QTest::newRow("Paste pressed") << "SSCommand7"
                                       << "press"
                                       << "Paste text from the clipboard and into the present document";
        QTest::newRow("Undo") << "SSCommand11"
                              << "move"
                              << "Undo the last change made to the present document";
        QTest::newRow("Diag") << "SSCommand9"
                              << "move"
                              << "Run system diagnostics";
        QTest::newRow("Date") << "SSCommand10"
                              << "move"
                              << "Insert the day and date into the present document";
        QTest::newRow("Help") << "SSCommand8"
                              << "move"
                              << "'What's this?' pointer mode";
        QTest::newRow("Adv") << "SSCommand15"
                             << "move"
                             << "Show the advanced toolbar";
        QTest::newRow("Bold") << "SSCommand16"
                              << "move"
                              << "Change font style to Bold";
        QTest::newRow("Italic") << "SSCommand17"
                                << "move"
                                << "Change font style to Italic";
        QTest::newRow("Spell")
            << "SSCommand18"
            << "move"
            << "Check present document for spelling errors. MS Word must be present on user's system";
        QTest::newRow("Mail") << "SSCommand19"
                              << "move"
                              << "Launch QuilletMail for networks";
        QTest::newRow("size box") << "Combo1"
                                  << "focus"
                                  << "Font size";
        QTest::newRow("toolbar box") << "Combo2"
                                     << "focus"
                                     << "Toolbar status (hidden / shown)";
        QTest::newRow("file-format box") << "Combo3"
                                         << "focus"
                                         << "File format settings";
        QTest::newRow("style box") << "Combo4"
                                   << "focus"
                                   << "Font style (Bold, Italic, e.t.c.)";
        QTest::newRow("background-colour box") << "Combo5"
                                               << "focus"
                                               << "Background colour";
        QTest::newRow("text-colour box") << "Combo6"
                                         << "focus"
                                         << "Font colour";
        // The combo boxes describe themselves on gaining focus. Moving over one must leave the
        // line untouched.
        QTest::newRow("box moved over") << "Combo3"
                                        << "move"
                                        << "?";
        QTest::newRow("font-name label") << "Label6"
                                         << "move"
                                         << "Font name";
        QTest::newRow("clock panel") << "SSPanel2"
                                     << "move"
                                     << "Time read from internal clock";
        QTest::newRow("date panel") << "SSPanel3"
                                    << "move"
                                    << "Day and date";
        QTest::newRow("word-count panel") << "SSPanel4"
                                          << "move"
                                          << "Word count";
        QTest::newRow("text box") << "Text1"
                                  << "move"
                                  << "Welcome to Quillet '97";
        QTest::newRow("background") << "client"
                                    << "move"
                                    << "Welcome to Quillet '97";
    }
    void descriptionLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, how);
        QFETCH(QString, text);
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Focus starts in the text box so that clicking a combo box is a real change of focus. The
        // window must be active by then, or no control would receive focus.
        w->Text1->setFocus(Qt::OtherFocusReason);
        QWidget* target = control(*w, name);
        QVERIFY(target);
        QWindow* window = w->windowHandle();
        QTest::mouseMove(window, inWindow(*w, w->Panel, QPoint(5, 5)));
        // The marker is set after the mouse has been parked on the panel, so nothing that move
        // wrote can remain. A "?" at the end then means that no description was written since.
        w->Panel->SetCaption(QStringLiteral("?"));

        if (how == QLatin1String("move")) {
            const QPoint at = name == QLatin1String("client") ? background(*w) : centreOf(*w, target);
            QTest::mouseMove(window, at);
            // The second move goes one pixel further and stays on the same target, for the
            // background from (8, 8) to (9, 9). The description has to hold after it.
            QTest::mouseMove(window, at + QPoint(1, 1));
        } else if (how == QLatin1String("press")) {
            QTest::mousePress(window, Qt::LeftButton, {}, centreOf(*w, target));
            // Read while the button is still down, which ties the text to the press. The check at
            // the end of the test reads it again after the release, when the click has been
            // completed.
            QTEST(w->Panel->Caption(), "text");
            QTest::mouseRelease(window, Qt::LeftButton, {}, centreOf(*w, target));
        } else {
            // Into the text field, away from the drop-down arrow.
            QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(*w, target, QPoint(8, target->height() / 2)));
            // An editable combo box can leave the focus with the edit field inside it, so a
            // focused descendant counts as well.
            QVERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
        }
        QTEST(w->Panel->Caption(), "text");
    }

    // Hidden buttons get no mouse: over their place the background describes itself.
    void hiddenButtonsDescribeNothing()
    {
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        QWindow* window = w->windowHandle();
        w->mnuOptionsHide->trigger();
        // The three stand for different cases: SSCommand12 describes itself on a move, SSCommand7
        // on a press, and SSCommand8 has the pointer-mode text.
        for (SSCommand* button : {w->SSCommand12, w->SSCommand7, w->SSCommand8}) {
            // Going over the date panel first gives the line a known other text. The welcome text
            // found afterwards must then have been written in this round and cannot be left from
            // the one before.
            QTest::mouseMove(window, inWindow(*w, w->SSPanel3, QPoint(5, 5)));
            QCOMPARE(w->Panel->Caption(), QStringLiteral("Day and date"));
            QTest::mousePress(window, Qt::LeftButton, {}, centreOf(*w, button));
            QTest::mouseRelease(window, Qt::LeftButton, {}, centreOf(*w, button));
            QTest::mouseMove(window, centreOf(*w, button) + QPoint(1, 1));
            QCOMPARE(w->Panel->Caption(), QStringLiteral("Welcome to Quillet '97"));
        }
        QVERIFY(boxes.asked.isEmpty());
    }

    // The line keeps its text until another hook runs; hooks run in Question mode too.
    void descriptionFollowsTheMouseInQuestionMode()
    {
        ScriptedMsgBoxes boxes;
        auto w = shownEditor();
        w->SetMousePointer(Quillet::PointerQuestion);
        QWindow* window = w->windowHandle();
        QTest::mouseMove(window, centreOf(*w, w->SSCommand12));
        QCOMPARE(w->Panel->Caption(), QStringLiteral("Create a blank, new Quillet '97 document"));
        // Combo2 describes itself only on focus, so passing over it keeps the text of the button
        // visited before.
        QTest::mouseMove(window, inWindow(*w, w->Combo2, QPoint(8, 8)));
        QCOMPARE(w->Panel->Caption(), QStringLiteral("Create a blank, new Quillet '97 document"));
        QTest::mouseMove(window, centreOf(*w, w->Text1));
        QCOMPARE(w->Panel->Caption(), QStringLiteral("Welcome to Quillet '97"));
        QTest::mouseMove(window, centreOf(*w, w->SSPanel4));
        QCOMPARE(w->Panel->Caption(), QStringLiteral("Word count"));
        QTest::mouseMove(window, background(*w));
        QCOMPARE(w->Panel->Caption(), QStringLiteral("Welcome to Quillet '97"));
        QVERIFY(boxes.asked.isEmpty());
    }

private:
    // Made in initTestCase and kept until the test object goes, so files written by one row stay
    // on disk for the rest of the run.
    std::unique_ptr<TempHome> m_home;
};

// The test class with its Q_OBJECT macro is defined in this source file and not in a header, so
// the generated meta-object code has to be included after it.
QTEST_MAIN(tst_Toolbar)
#include "tst_toolbar.moc"
