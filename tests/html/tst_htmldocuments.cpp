// New, Open and Save HTML document, driven from the Internet menu.
#include "TestSupport.h"

#include "app/FileCommands.h"
#include "app/Quillet.h"
#include "platform/ProfileFile.h"
#include "textbox/TextBox.h"
#include "threed/SSPanel.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

// The page skeleton: eight runs of spaces, each followed by its tag, on one line.
QString pageTemplate()
{
    // The lengths add up to 991 spaces and 72 other characters, 1063 in all, with no line break
    // anywhere. The tests compare the whole string, so a single space more or less fails them.
    return QStringLiteral("<HTML>") + QString(169, u' ') + QStringLiteral("<HEAD>") + QString(169, u' ') +
           QStringLiteral("<TITLE> Enter title here </TITLE>") + QString(136, u' ') + QStringLiteral("</HEAD>") +
           QString(169, u' ') + QStringLiteral("<BODY>") + QString(169, u' ') + QString(6, u' ') +
           QStringLiteral("</BODY>") + QString(173, u' ') + QStringLiteral("</HTML>");
}

const QString kOpenError = QStringLiteral("Error opening file. File may not exist or may be corrupt.");

} // namespace

// Runs the three page commands of the Internet menu against real files, with message boxes and
// file dialogs answered by scripts. Answers are queued before the command that needs them, and
// what was asked is read from the script afterwards. The dialog script is installed in the window
// once the editor exists. The tests pin down where these commands differ from each other: which of
// them show a closed text box, which reset fonts, and what each leaves behind when cancelled or
// failing.
class tst_HtmlDocuments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test and every data row, so each one begins with a new home
    // folder.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        // Settings left by an earlier test must not be there at the start: saving a page is later
        // checked to leave no such file at all.
        QFile::remove(ProfileFile::DefaultPath());
    }

    void newPageIsTheTemplateInEightAssignments()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        // Everything the command may reset is first moved off its starting value, so a value that
        // is kept and one that is reset cannot be confused.
        w->Text1->SetFontName(QStringLiteral("Arial"));
        w->Label6->setText(QStringLiteral("Arial"));
        w->Text1->SetFontSize(30);
        // Setting the edit text only changes what the box shows and applies nothing. That is why
        // the text box, the boxes and the menu marks are each set separately here.
        w->Combo1->setEditText(QStringLiteral("30"));
        w->mnuFontsSize12->setChecked(false);
        w->mnuFontsSize30->setChecked(true);
        w->Combo4->setEditText(QStringLiteral("Bold"));
        w->Combo5->setEditText(QStringLiteral("Background colour red"));
        w->Combo6->setEditText(QStringLiteral("Text colour blue"));
        w->document().ShowPath(QStringLiteral("/somewhere/old.Htm"));
        w->document().SetSavePath(QStringLiteral("/somewhere/old.Htm"));
        w->Text1->SetFontBold(true);
        w->Text1->SetFontItalic(true);
        // The colours agree with the boxes above: blue is in the high byte of the three and red in
        // the low one.
        w->Text1->SetForeColor(0x00FF0000);
        w->Text1->SetBackColor(0x000000FF);
        // The spy is created after the setup, so it counts only the changes the command itself
        // makes.
        QSignalSpy changes(w->Text1, &TextBox::Change);

        w->mnuInternetNHTML->trigger();

        // Changing fonts and colours does not mark the document as modified, so there is nothing
        // to ask about.
        QVERIFY(boxes.asked.isEmpty());
        const QString text = w->Text1->Text();
        QCOMPARE(text.size(), 1063);
        QCOMPARE(text, pageTemplate());
        QCOMPARE(changes.size(), 8);
        QCOMPARE(w->SSPanel4->Caption(), QStringLiteral("177"));
        // The eight changes would each mark the document, so the marker has to be clear once the
        // last one is done.
        QVERIFY(!w->Modified());
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - Untitled"));
        // Only the caption goes back to Untitled. The path of the earlier save is kept.
        QCOMPARE(w->document().SavePath(), QStringLiteral("/somewhere/old.Htm"));
        QCOMPARE(w->Text1->FontName(), QStringLiteral("Times New Roman"));
        QCOMPARE(w->Label6->text(), QStringLiteral("Times New Roman"));
        QCOMPARE(w->Text1->FontSize(), 12.0);
        // The size box and the Size menu keep what they showed.
        QCOMPARE(w->Combo1->currentText(), QStringLiteral("30"));
        QVERIFY(w->mnuFontsSize30->isChecked());
        QVERIFY(!w->mnuFontsSize12->isChecked());
        // Reset all and Refresh ran.
        QCOMPARE(w->Text1->ForeColor(), 0x00000000u);
        QCOMPARE(w->Text1->BackColor(), 0x00FFFFFFu);
        QVERIFY(!w->Text1->FontBold());
        QVERIFY(!w->Text1->FontItalic());
        QVERIFY(w->mnuFontsTypeRefresh->isChecked());
        QCOMPARE(w->Combo4->currentText(), QStringLiteral("Refresh"));
        QCOMPARE(w->Combo5->currentText(), QStringLiteral("Reset all"));
        QCOMPARE(w->Combo6->currentText(), QStringLiteral("Reset all"));
    }

    // Closing hides the text box, and a new page fills it without showing it again. Opening and
    // saving a page do show it, as later tests check.
    void newPageAfterCloseGoesIntoTheHiddenBox()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        w->mnuFileClose->trigger();
        w->mnuInternetNHTML->trigger();
        QVERIFY(!w->Text1->isVisible());
        QCOMPARE(w->Text1->Text(), pageTemplate());
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - Untitled"));
    }

    // No gives up the old text and Cancel keeps it. The marker follows the text, which is why it
    // is expected to be the opposite of the replaced column.
    void newPageAsksAboutAChangedDocument_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("No") << int(MsgResult::No) << true;
        QTest::newRow("Cancel") << int(MsgResult::Cancel) << false;
    }

    void newPageAsksAboutAChangedDocument()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        ScriptedMsgBoxes boxes;
        boxes.answer(MsgResult(answer));
        auto w = startEditor();
        w->Text1->SetText(QStringLiteral("my words"));
        w->mnuInternetNHTML->trigger();
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].style, 51);
        QCOMPARE(boxes.asked[0].text,
                 QStringLiteral("The file (Untitled.Qlt) has changed.Do you want to save the changes?"));
        QCOMPARE(w->Text1->Text(), replaced ? pageTemplate() : QStringLiteral("my words"));
        QCOMPARE(w->Modified(), !replaced);
    }

    void savedTemplateIsOneLineOf1065Bytes()
    {
        const QString path = m_home->path(QStringLiteral("page.Htm"));
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->mnuInternetNHTML->trigger();
        // The box is given another text first, so finding "Working" at the end proves that the
        // save put it back.
        w->Combo3->setEditText(QStringLiteral("Export..."));
        w->mnuInternetSave->trigger();

        QCOMPARE(dialogs.asked.size(), 1);
        const CommonDialog::Request& r = dialogs.asked[0];
        QVERIFY(r.save);
        QCOMPARE(r.filters.size(), 2);
        // Saving lists all files first, while opening lists the HTML documents first.
        QCOMPARE(r.filters[0].description, QStringLiteral("All files (*.*)"));
        QCOMPARE(r.filters[1].description, QStringLiteral("HTML documents (*.Htm)"));
        QCOMPARE(r.filters[1].pattern, QStringLiteral("*.Htm"));
        QCOMPARE(r.filterIndex, 1);

        const QByteArray bytes = readBytes(path);
        // The 1063 characters of the page are one byte each, and the save adds a CR LF: 1063 + 2 =
        // 1065.
        QCOMPARE(bytes.size(), 1065);
        QCOMPARE(bytes, pageTemplate().toLatin1() + "\r\n");
        QCOMPARE(bytes.count('\r'), 1);
        QCOMPARE(bytes.count('\n'), 1);
        QVERIFY(boxes.asked.isEmpty());
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - ") + path);
        QCOMPARE(w->document().SavePath(), path);
        QVERIFY(!w->Modified());
        QCOMPARE(w->Combo3->currentText(), QStringLiteral("Working"));
        // No font settings are written for a page.
        QVERIFY(!QFile::exists(ProfileFile::DefaultPath()));
    }

    void saveAlwaysAsksAndCancelChangesNothing()
    {
        const QString path = m_home->path(QStringLiteral("page.Htm"));
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->Text1->SetText(QStringLiteral("first"));
        w->mnuInternetSave->trigger();
        w->Text1->SetText(QStringLiteral("second"));
        // An empty optional stands for the user pressing Cancel.
        dialogs.answer(std::nullopt);
        w->mnuInternetSave->trigger();
        QCOMPARE(dialogs.asked.size(), 2);
        // The dialog is shown again although the page already has a path, and it offers that path
        // as the file name.
        QCOMPARE(dialogs.asked[1].fileName, path);
        QCOMPARE(readBytes(path), QByteArray("first\r\n"));
        // The second text was never written, so the document still counts as changed, and the file
        // above still holds the first text.
        QVERIFY(w->Modified());
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - ") + path);
    }

    void saveShowsTheClosedBox()
    {
        const QString path = m_home->path(QStringLiteral("page.Htm"));
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->mnuFileClose->trigger();
        w->mnuInternetSave->trigger();
        QVERIFY(w->Text1->isVisible());
        // An empty text still gets its line end, so the file holds two bytes and is not empty.
        QCOMPARE(readBytes(path), QByteArray("\r\n"));
    }

    void failedSaveStillNamesThePath()
    {
        // The folder is never created, so the file cannot be opened for writing.
        const QString path = m_home->path(QStringLiteral("missing-folder/page.Htm"));
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->Text1->SetText(QStringLiteral("words"));
        w->mnuInternetSave->trigger();
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, QStringLiteral("Error saving file."));
        QCOMPARE(boxes.asked[0].style, 48);
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - ") + path);
        // The page is not on disk, so the marker stays and the next close asks.
        QVERIFY(w->Modified());
    }

    void openReadsThePageAndNoFontSettings()
    {
        const QString path = m_home->path(QStringLiteral("index.Htm"));
        writeBytes(path, "<HTML>\r\n<BODY>Hi</BODY>\r\n</HTML>\r\n");
        // Settings stored for the page are not applied by this command.
        ProfileFile(ProfileFile::DefaultPath()).WriteString(path, QStringLiteral("Font"), QStringLiteral("Arial"));
        // Three sets of values are in play: Arial 14 is stored for the page, Courier New 20 is in
        // the text box, and the editor starts with Times New Roman 12. The font found after
        // opening therefore tells which one was used.
        ProfileFile(ProfileFile::DefaultPath()).WriteString(path, QStringLiteral("FontSize"), QStringLiteral("14"));
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        // Closing first hides the text box, so the later check that it is visible shows that
        // opening brought it back.
        w->mnuFileClose->trigger();
        w->Text1->SetFontName(QStringLiteral("Courier New"));
        w->Text1->SetFontSize(20);
        w->mnuInternetOpen->trigger();

        QCOMPARE(dialogs.asked.size(), 1);
        const CommonDialog::Request& r = dialogs.asked[0];
        QVERIFY(!r.save);
        QCOMPARE(r.filters.size(), 2);
        QCOMPARE(r.filters[0].description, QStringLiteral("HTML documents (*.Htm)"));
        QCOMPARE(r.filters[1].description, QStringLiteral("All files (*.*)"));
        QCOMPARE(r.filterIndex, 1);

        QVERIFY(boxes.asked.isEmpty());
        QVERIFY(w->Text1->isVisible());
        // The text is taken as it stands in the file, with the last line end included.
        QCOMPARE(w->Text1->Text(), QStringLiteral("<HTML>\r\n<BODY>Hi</BODY>\r\n</HTML>\r\n"));
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - ") + path);
        QCOMPARE(w->document().SavePath(), path);
        QCOMPARE(w->Text1->FontName(), QStringLiteral("Courier New"));
        QCOMPARE(w->Text1->FontSize(), 20.0);
        QCOMPARE(w->Label1->text(), path);
        QVERIFY(w->mnuFileRecent->isEnabled());
        QCOMPARE(w->mnuFileRecent->text(), path);
        QVERIFY(!w->Modified());
    }

    void openOfAMissingPageStillRemembersIt()
    {
        const QString path = m_home->path(QStringLiteral("gone.Htm"));
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->Text1->SetText(QStringLiteral("kept"));
        // The text set above counts as a change, so the command first asks about saving. No lets
        // it go on to the dialog.
        boxes.answer(MsgResult::No);
        w->mnuInternetOpen->trigger();
        // The first box is the question about the changes and the second is the error, which is
        // why index 1 is checked next.
        QCOMPARE(boxes.asked.size(), 2);
        QCOMPARE(boxes.asked[1].text, kOpenError);
        QCOMPARE(w->Text1->Text(), QStringLiteral("kept"));
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - Untitled"));
        QCOMPARE(w->mnuFileRecent->text(), path);
        // Answering No has already cleared the marker, and it stays clear although the old text is
        // still there.
        QVERIFY(!w->Modified());
    }

    void cancelledOpenReadsNothing()
    {
        ScriptedFileDialogs dialogs;
        dialogs.answer(std::nullopt);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->Text1->SetText(QStringLiteral("mine"));
        // With the marker clear, no question about saving comes before the dialog.
        w->SetModified(false);
        w->mnuInternetOpen->trigger();
        QCOMPARE(dialogs.asked.size(), 1);
        QCOMPARE(w->Text1->Text(), QStringLiteral("mine"));
        QVERIFY(!w->mnuFileRecent->isEnabled());
        // A cancelled dialog leaves the name it was given, so the next one starts from the same
        // place.
        QCOMPARE(w->CMDialog1->FileName, QStringLiteral("Untitled.Qlt"));
    }

private:
    // Owns the folder the tests write their pages to. It has to live until the test has read its
    // files back, and init() replaces it for the next one.
    std::unique_ptr<TempHome> m_home;
};

QTEST_MAIN(tst_HtmlDocuments)
#include "tst_htmldocuments.moc"
