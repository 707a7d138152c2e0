// The File menu commands and the per-document font settings, driven as a user drives them.
#include "TestSupport.h"

#include "app/DocumentSettings.h"
#include "app/FileCommands.h"
#include "app/Quillet.h"
#include "compose/Composition.h"
#include "platform/FileNames.h"
#include "platform/ProfileFile.h"
#include "recovery/JournalWriter.h"
#include "recovery/Recovery.h"
#include "textbox/TextBox.h"
#include "threed/SSPanel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QWindow>
#include <QtTest>

#include <unistd.h>

using namespace quillet;
using namespace quillet::test;

namespace {
// The missing space in "changed.Do" belongs to the expected text, because the tests compare the
// whole string. Untitled.Qlt is the name quoted as long as no file dialog has returned another
// one; promptQuotesTheDialogFileName builds the other form itself.
const QString kPromptUntitled = QStringLiteral("The file (Untitled.Qlt) has changed.Do you want to save the changes?");

// Asked for at each call instead of being kept in a constant, so no path is fixed before init()
// has created the TempHome.
QString iniPath()
{
    return ProfileFile::DefaultPath();
}

// Gives bare file names, not full paths. A recovery folder that does not exist yields an empty
// list, just like an empty one, so isEmpty() holds whether or not the folder was ever created.
QStringList journals()
{
    return QDir(recovery::RecoveryFolder()).entryList({QStringLiteral("*.journal")}, QDir::Files);
}

// Collects all checked items instead of asking one of them. Comparing the result with a
// one-element list then proves two things at once: the expected item is checked and no other size
// item is checked with it.
QStringList checkedSizeItems(const Quillet& w)
{
    QStringList checked;
    for (QAction* a : w.mnuFontsSize->actions())
        if (a->isChecked())
            checked << a->objectName();
    return checked;
}
} // namespace

// Drives a real editor window through its menu actions and checks the window, the files on disk
// and QUILLET.INI afterwards. A test queues its answers for message boxes and file dialogs before
// it triggers the command that uses them, and the asked lists then show what was put to the user
// and in which order. Dialog answers reach the editor only after installIn(), so that call follows
// startEditor() and precedes the first trigger. The scripted objects are declared before the
// window and therefore outlive it.
class tst_FileCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the files or settings of the one before.
    void init()
    {
        // The assignment destroys the previous TempHome only after the new one has been
        // constructed. The last one lives as long as the test object.
        m_home = std::make_unique<TempHome>();
        // The result is ignored on purpose: a file that does not exist makes remove() return
        // false, and that is the state wanted here.
        QFile::remove(iniPath());
    }

    void newWithNoChangesAsksNothingAndResets()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        w->Text1->SetText(QStringLiteral("text"));
        // SetText sets the change marker, and New would ask because of it. Clearing it here also
        // shows that the font and colour calls that follow do not set it again, since no box may
        // appear.
        w->SetModified(false);
        w->Text1->SetFontName(QStringLiteral("Arial"));
        w->Text1->SetFontSize(30);
        w->Text1->SetFontBold(true);
        w->Text1->SetFontItalic(true);
        w->Text1->SetFontUnderline(true);
        // Both colours differ from the expected 0x000000 and 0xFFFFFF, so the checks below can
        // pass only if New really puts the colours back.
        w->Text1->SetForeColor(0x0000FF);
        w->Text1->SetBackColor(0xFF0000);
        w->mnuFileNew->trigger();
        QVERIFY(boxes.asked.isEmpty());
        QVERIFY(!w->Text1->FontBold());
        QVERIFY(!w->Text1->FontItalic());
        QVERIFY(!w->Text1->FontUnderline());
        QCOMPARE(w->Text1->ForeColor(), 0x000000u);
        QCOMPARE(w->Text1->BackColor(), 0xFFFFFFu);
        QCOMPARE(w->Text1->Text(), QString());
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - Untitled"));
        QCOMPARE(w->Text1->FontName(), QStringLiteral("Times New Roman"));
        QCOMPARE(w->Text1->FontSize(), 12.0);
        // The toolbar has to follow the text box. Label6 shows the font name and Combo1 the size,
        // so resetting the box alone would leave them showing Arial and 30.
        QCOMPARE(w->Label6->text(), QStringLiteral("Times New Roman"));
        QCOMPARE(w->Combo1->currentText(), QStringLiteral("12"));
        QCOMPARE(w->Combo4->currentText(), QStringLiteral("Refresh"));
        QCOMPARE(w->Combo5->currentText(), QStringLiteral("Reset all"));
        QCOMPARE(w->Combo6->currentText(), QStringLiteral("Reset all"));
        QVERIFY(w->mnuFontsSize12->isChecked());
        QVERIFY(!w->Modified());
        // The panel shows "0" for the empty text. The two-line file in
        // openReadsAppliesSettingsAndRemembers gives "2".
        QCOMPARE(w->SSPanel4->Caption(), QStringLiteral("0"));
    }

    void promptTextAndTitle()
    {
        ScriptedMsgBoxes boxes;
        // No lets the command go on without saving, which is why the text is empty at the end. The
        // answer has to be queued before the trigger, as the box is answered while trigger() is
        // still running.
        boxes.answer(MsgResult::No);
        auto w = startEditor();
        w->Text1->SetText(QStringLiteral("changed"));
        w->mnuFileNew->trigger();
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, kPromptUntitled);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97 - Untitled"));
        // Style 51 marks the save prompt, while the error boxes in this class have style 48. Later
        // tests use the two numbers to tell the boxes apart.
        QCOMPARE(boxes.asked[0].style, 51);
        QCOMPARE(w->Text1->Text(), QString());
    }

    // The name in the prompt comes from the last file dialog, not from the document. Opening a.Qlt
    // and then choosing New leaves an untitled document, yet the next prompt still quotes the full
    // path of a.Qlt.
    void promptQuotesTheDialogFileName()
    {
        const QString a = m_home->path(QStringLiteral("a.Qlt"));
        writeBytes(a, "A");
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(a);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->mnuFileOpen->trigger();
        w->mnuFileNew->trigger();
        // The first New found nothing changed and asked nothing. This edit makes the second one
        // ask, so exactly one box is expected.
        w->Text1->SetText(QStringLiteral("x"));
        boxes.answer(MsgResult::Cancel);
        w->mnuFileNew->trigger();
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text,
                 QStringLiteral("The file (") + a + QStringLiteral(") has changed.Do you want to save the changes?"));
        QCOMPARE(w->Text1->Text(), QStringLiteral("x"));
    }

    void cancelInCloseChangesNothing()
    {
        ScriptedMsgBoxes boxes;
        boxes.answer(MsgResult::Cancel);
        auto w = startEditor();
        w->Text1->SetText(QStringLiteral("keep me"));
        w->mnuFileClose->trigger();
        QCOMPARE(w->Text1->Text(), QStringLiteral("keep me"));
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - Untitled"));
        QVERIFY(w->Modified());
        QVERIFY(w->Text1->isVisible());
    }

    // Follows the whole chain behind Yes: the prompt, a save dialog because the document has no
    // path yet, the write, the font settings, and then the Close that started it all.
    void yesInPromptSavesToTheChosenFileAndGoesOn()
    {
        const QString target = m_home->path(QStringLiteral("saved.Qlt"));
        ScriptedMsgBoxes boxes;
        boxes.answer(MsgResult::Yes);
        ScriptedFileDialogs dialogs;
        dialogs.answer(target);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->Text1->SetText(QStringLiteral("work"));
        w->Text1->SetFontSize(14);
        w->mnuFileClose->trigger();
        // A save adds a line end to the text, so "work" is stored as "work\r\n".
        QCOMPARE(readBytes(target), QByteArray("work\r\n"));
        QCOMPARE(dialogs.asked.size(), 1);
        QVERIFY(dialogs.asked[0].save);
        QCOMPARE(dialogs.asked[0].filterIndex, 1);
        QCOMPARE(dialogs.asked[0].fileName, QStringLiteral("Untitled.Qlt"));
        // The section is named after the full path of the saved file, and the size 14 set above is
        // stored under it as plain text.
        QCOMPARE(ProfileFile(iniPath()).GetString(target, QStringLiteral("FontSize"), QString()), QStringLiteral("14"));
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97"));
        QVERIFY(!w->Text1->isVisible());
        // The save made from the prompt does not give the document a path of its own: SavePath()
        // is still empty after the file has been written.
        QVERIFY(w->document().SavePath().isEmpty());
    }

    // An answer of std::nullopt stands for a cancelled dialog. Cancelling the save after Yes
    // counts as cancelling New itself; otherwise the text would be cleared without having been
    // stored anywhere.
    void cancelledSaveDialogInPromptStopsTheCaller()
    {
        ScriptedMsgBoxes boxes;
        boxes.answer(MsgResult::Yes);
        ScriptedFileDialogs dialogs;
        dialogs.answer(std::nullopt);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->Text1->SetText(QStringLiteral("work"));
        w->mnuFileNew->trigger();
        QCOMPARE(w->Text1->Text(), QStringLiteral("work"));
        QVERIFY(w->Modified());
    }

    // No dialog answer is queued here, because only the request is of interest and it is recorded
    // anyway. The filter index is used directly as a position in filters: index 1 is the entry for
    // Quillet documents, as saveOfAnUntitledDocumentAsks confirms for the save dialog.
    void openDialogFilters()
    {
        ScriptedFileDialogs dialogs;
        auto w = startEditor();
        dialogs.installIn(*w);
        w->mnuFileOpen->trigger();
        QCOMPARE(dialogs.asked.size(), 1);
        const auto& r = dialogs.asked[0];
        QVERIFY(!r.save);
        QCOMPARE(r.filterIndex, 1);
        QCOMPARE(r.filters.size(), 4);
        QCOMPARE(r.filters[1].description, QStringLiteral("Quillet documents (*.Qlt)"));
        QCOMPARE(r.filters[1].pattern, QStringLiteral("*.Qlt"));
        QCOMPARE(r.filters[3].pattern, QStringLiteral("*.*"));
        QCOMPARE(w->CMDialog1->Filter, FileCommands::OpenFilter);
    }

    void cancelledOpenReadsNothing()
    {
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(std::nullopt);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->Text1->SetText(QStringLiteral("mine"));
        // Without this the changed text would bring up the save prompt before the dialog, and the
        // check that no box appeared would fail.
        w->SetModified(false);
        w->mnuFileOpen->trigger();
        QVERIFY(boxes.asked.isEmpty());
        QCOMPARE(w->Text1->Text(), QStringLiteral("mine"));
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - Untitled"));
        QVERIFY(!w->mnuFileRecent->isEnabled());
        // A cancelled dialog must leave the stored name alone too, as the prompt and the save
        // dialog take their file name from it.
        QCOMPARE(w->CMDialog1->FileName, QStringLiteral("Untitled.Qlt"));
    }

    void openReadsAppliesSettingsAndRemembers()
    {
        const QString path = m_home->path(QStringLiteral("doc.Txt"));
        writeBytes(path, "hello\r\nworld");
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        // The file has no section in QUILLET.INI, so opening it has to replace this 30 with the
        // default 12. A size that stayed at 30 would be a leftover of the previous document.
        w->Text1->SetFontSize(30);
        w->mnuFileOpen->trigger();
        QCOMPARE(w->Text1->Text(), QStringLiteral("hello\r\nworld"));
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - ") + path);
        QCOMPARE(w->document().SavePath(), path);
        QCOMPARE(w->Label1->text(), path);
        QVERIFY(w->mnuFileRecent->isEnabled());
        QCOMPARE(w->mnuFileRecent->text(), path);
        QVERIFY(!w->Modified());
        QCOMPARE(w->SSPanel4->Caption(), QStringLiteral("2"));
        QCOMPARE(w->Text1->FontSize(), 12.0);
        // After Open the toolbar item is the checked one even though the size is 12. New, which
        // ends at the same size, checks mnuFontsSize12 instead.
        QCOMPARE(checkedSizeItems(*w), QStringList{QStringLiteral("mnuFontsSizeToolbar")});
    }

    void openOfAMissingFile_data()
    {
        // The third row differs from the second only in the change marker. It adds the save
        // prompt, answered with No, in front of the error box and must otherwise end in the same
        // state.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("font");
        QTest::addColumn<double>("size");
        QTest::newRow("nothing stored: the defaults") << QByteArray() << false << "Times New Roman" << 12.0;
        QTest::newRow("the settings stored for it")
            << QByteArray("Font=Arial\r\nFontSize=20\r\n") << false << "Arial" << 20.0;
        QTest::newRow("a changed document, not saved")
            << QByteArray("Font=Arial\r\nFontSize=20\r\n") << true << "Arial" << 20.0;
    }

    // A file that cannot be read still gets half of an Open. The text and the caption stay, but
    // the settings stored for its path are applied, and the label and the recent-file item take
    // the missing path.
    void openOfAMissingFile()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, changed);
        QFETCH(QString, font);
        QFETCH(double, size);
        const QString missing = m_home->path(QStringLiteral("gone.Qlt"));
        // The settings are planted under the path as section name, the way a save would have
        // written them: [path], then Font and FontSize.
        if (!stored.isEmpty())
            writeBytes(iniPath(), "[" + missing.toUtf8() + "]\r\n" + stored);
        ScriptedMsgBoxes boxes;
        if (changed)
            boxes.answer(MsgResult::No);
        ScriptedFileDialogs dialogs;
        dialogs.answer(missing);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->Text1->SetText(QStringLiteral("previous"));
        w->SetModified(changed);
        // Courier and 30 occur in none of the expected results, so whatever the checks find was
        // applied by Open.
        w->Text1->SetFontName(QStringLiteral("Courier"));
        w->Text1->SetFontSize(30);
        w->mnuFileOpen->trigger();
        // A changed document gives two boxes, the prompt and then the error; an unchanged one
        // gives only the error. The checks use last() because the error comes last in both cases.
        QCOMPARE(boxes.asked.size(), changed ? 2 : 1);
        QCOMPARE(boxes.asked.last().text, QStringLiteral("Error opening file. File may not exist or may be corrupt."));
        QCOMPARE(boxes.asked.last().style, 48);
        QCOMPARE(w->Text1->Text(), QStringLiteral("previous"));
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - Untitled"));
        QCOMPARE(w->Text1->FontName(), font);
        QCOMPARE(w->Label6->text(), font);
        QCOMPARE(w->Text1->FontSize(), size);
        QCOMPARE(w->Combo1->currentText(), QString::number(size));
        QCOMPARE(w->Label1->text(), missing);
        QVERIFY(w->mnuFileRecent->isEnabled());
        QCOMPARE(w->mnuFileRecent->text(), missing);
        // The marker is clear in the changed row as well, although "previous" was not saved: No
        // has given the edits up, even though the text stays in the box.
        QVERIFY(!w->Modified());
        QVERIFY(!QFile::exists(missing));
    }

    // Choosing the file that is already shown does not read it again. The edit survives even after
    // No in the prompt, and only the marker is cleared, so the box holds "edited" while the disk
    // still has "disk".
    void openOfTheShownFileOnlyReappliesSettings()
    {
        const QString path = m_home->path(QStringLiteral("shown.Qlt"));
        writeBytes(path, "disk");
        ScriptedMsgBoxes boxes;
        boxes.answer(MsgResult::No);
        ScriptedFileDialogs dialogs;
        // Queued twice because the dialog appears for both Open commands.
        dialogs.answer(path);
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->mnuFileOpen->trigger();
        w->Text1->SetText(QStringLiteral("edited"));
        w->mnuFileOpen->trigger();
        QCOMPARE(w->Text1->Text(), QStringLiteral("edited"));
        QVERIFY(!w->Modified());
    }

    // The first Save has no path and behaves like Save As. The path chosen there becomes the
    // document's own, which the second Save relies on.
    void saveOfAnUntitledDocumentAsks()
    {
        const QString path = m_home->path(QStringLiteral("Untitled.Qlt"));
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->Text1->SetText(QStringLiteral("first"));
        w->mnuFileSave->trigger();
        QCOMPARE(dialogs.asked.size(), 1);
        QCOMPARE(dialogs.asked[0].fileName, QStringLiteral("Untitled.Qlt"));
        QCOMPARE(dialogs.asked[0].filters[dialogs.asked[0].filterIndex].description,
                 QStringLiteral("Quillet documents (*.Qlt)"));
        QCOMPARE(readBytes(path), QByteArray("first\r\n"));
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - ") + path);
        QCOMPARE(w->document().SavePath(), path);
        QVERIFY(!w->Modified());
        QVERIFY(boxes.asked.isEmpty());

        // Now titled: Save writes without asking.
        w->Text1->SetText(QStringLiteral("second"));
        w->mnuFileSave->trigger();
        // Still one dialog in total, the one from the first save.
        QCOMPARE(dialogs.asked.size(), 1);
        QCOMPARE(readBytes(path), QByteArray("second\r\n"));
    }

    // Save and Save As each ask once, and both are cancelled. QUILLET.INI must not appear either,
    // since font settings are stored only together with a document.
    void cancelledSaveDialogWritesNothing()
    {
        ScriptedFileDialogs dialogs;
        dialogs.answer(std::nullopt);
        dialogs.answer(std::nullopt);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->Text1->SetText(QStringLiteral("unsaved"));
        w->mnuFileSave->trigger();
        w->mnuFileSaveAs->trigger();
        QCOMPARE(dialogs.asked.size(), 2);
        QVERIFY(w->Modified());
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - Untitled"));
        QVERIFY(w->document().SavePath().isEmpty());
        QVERIFY(!QFile::exists(iniPath()));
    }

    // Save on an untitled document reports the same failure in two boxes and leaves the document
    // untitled. Save As, tested next, reports it once and takes over the path.
    void failingUntitledSaveReportsTwice()
    {
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(m_home->path(QStringLiteral("missing-folder/x.Qlt")));
        auto w = startEditor();
        dialogs.installIn(*w);
        w->Text1->SetText(QStringLiteral("x"));
        w->mnuFileSave->trigger();
        QCOMPARE(boxes.asked.size(), 2);
        QCOMPARE(boxes.asked[0].text, QStringLiteral("Error saving file."));
        QCOMPARE(boxes.asked[1].text, QStringLiteral("Error saving file."));
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - Untitled"));
        QVERIFY(w->Modified());
    }

    void saveAsAnUnwritablePath()
    {
        const QString bad = m_home->path(QStringLiteral("missing-folder/y.Qlt"));
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(bad);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->Text1->SetText(QStringLiteral("x"));
        // The text is set by hand so that the final "Working" shows a real change: the status goes
        // back even when the save has failed.
        w->Combo3->setEditText(QStringLiteral("Save file type as .Qlt"));
        w->mnuFileSaveAs->trigger();
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, QStringLiteral("Error saving file."));
        // The caption already names the chosen file although nothing could be written there. The
        // change marker is what tells that the text is still unsaved.
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - ") + bad);
        QVERIFY(w->Modified());
        QCOMPARE(w->Combo3->currentText(), QStringLiteral("Working"));
    }

    // Targets a save cannot write: a folder that is gone, and, as root, a read-only file
    // system and a full disk (scripts/test mounts them).
    void failedWritesKeepTheMarker_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("command");
        const QString smallFs = qEnvironmentVariable("QUILLET_TEST_SMALL_FS");
        const QString readOnlyFs = qEnvironmentVariable("QUILLET_TEST_READONLY_FS");
        const QStringList targets{QStringLiteral("gone"), QStringLiteral("read-only"), QStringLiteral("full")};
        // Four commands times three targets give twelve rows, named for example "Save As, gone".
        // The target and command strings are compared literally in the test, so they have to be
        // changed in both places.
        for (const char* command : {"Save As", "untitled Save", "Save", "Save HTML document"})
            for (const QString& target : targets)
                QTest::addRow("%s, %s", command, qPrintable(target)) << target << QString::fromLatin1(command);
    }
    void failedWritesKeepTheMarker()
    {
        QFETCH(QString, target);
        QFETCH(QString, command);
        QString path;
        if (target == QLatin1String("gone")) {
            path = m_home->path(QStringLiteral("gone/doc.Qlt"));
        } else {
            // The row "full" takes its folder from QUILLET_TEST_SMALL_FS and "read-only" from
            // QUILLET_TEST_READONLY_FS. An unset variable gives an empty string, which is handled
            // before it could turn the path into one at the root folder.
            const QString fs = qEnvironmentVariable(target == QLatin1String("full") ? "QUILLET_TEST_SMALL_FS"
                                                                                    : "QUILLET_TEST_READONLY_FS");
            if (fs.isEmpty())
                QUILLET_SKIP_OR_FAIL("needs the small file systems that scripts/test mounts when run as root");
            path = fs + QStringLiteral("/failing.Qlt");
        }
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        auto w = startEditor();
        dialogs.installIn(*w);
        // Larger than the full disk's 256 kB.
        w->Text1->SetText(QString(300 * 1024, QLatin1Char('w')));
        // Plain Save needs a document that already has a path, and no earlier save could have
        // given it this one, as the target cannot be written. The path is therefore set directly.
        // The other three commands get it from the dialog.
        if (command == QLatin1String("Save")) {
            w->document().ShowPath(path);
            w->document().SetSavePath(path);
            w->mnuFileSave->trigger();
        } else {
            dialogs.answer(path);
            if (command == QLatin1String("Save As"))
                w->mnuFileSaveAs->trigger();
            else if (command == QLatin1String("untitled Save"))
                w->mnuFileSave->trigger();
            else
                w->mnuInternetSave->trigger();
        }
        // The number of boxes is left open because an untitled Save reports its failure twice.
        // Only the last one is compared.
        QVERIFY(!boxes.asked.isEmpty());
        QCOMPARE(boxes.asked.last().text, QStringLiteral("Error saving file."));
        QVERIFY(w->Modified());
        // No partly written file may remain. This matters most on the full disk, where the file
        // system itself accepts writes and only the size of the text makes them fail.
        QVERIFY(!QFile::exists(path));

        // The next close still asks, and Cancel keeps the program and the edits.
        boxes.answer(MsgResult::Cancel);
        QVERIFY(!w->close());
        // Style 51 shows that the last box is the save prompt and not one more error.
        QCOMPARE(boxes.asked.last().style, 51);
        // All 307200 characters are still in the box after the failed save and the cancelled
        // close.
        QCOMPARE(w->Text1->Length(), 300 * 1024);
    }

    // Yes in the prompt whose write then fails stops the calling command, as Cancel does.
    void failedWriteAfterYesStopsTheCaller_data()
    {
        QTest::addColumn<QString>("command");
        for (const char* command : {"Exit", "Close", "New", "Open", "New HTML document", "Open HTML document"})
            QTest::newRow(command) << QString::fromLatin1(command);
    }
    // Each command runs through the same steps: the prompt is answered with Yes, the save dialog
    // returns a path in a folder that does not exist, and the write fails. Unlike Save on an
    // untitled document, the save made from the prompt reports the error once, so two boxes are
    // expected in all.
    void failedWriteAfterYesStopsTheCaller()
    {
        QFETCH(QString, command);
        const QString other = m_home->path(QStringLiteral("other.Qlt"));
        writeBytes(other, "other");
        ScriptedMsgBoxes boxes;
        boxes.answer(MsgResult::Yes);
        ScriptedFileDialogs dialogs;
        dialogs.answer(m_home->path(QStringLiteral("gone/doc.Qlt")));
        dialogs.answer(other); // for the Open commands, were they to go on
        auto w = startEditor();
        dialogs.installIn(*w);
        w->Text1->SetText(QStringLiteral("work"));
        // The keys must match the row names exactly, because value() returns a null pointer for a
        // name it does not know and trigger() would then be called on it.
        const QMap<QString, QAction*> actions{{QStringLiteral("Exit"), w->mnuFileExit},
                                              {QStringLiteral("Close"), w->mnuFileClose},
                                              {QStringLiteral("New"), w->mnuFileNew},
                                              {QStringLiteral("Open"), w->mnuFileOpen},
                                              {QStringLiteral("New HTML document"), w->mnuInternetNHTML},
                                              {QStringLiteral("Open HTML document"), w->mnuInternetOpen}};
        actions.value(command)->trigger();
        QCOMPARE(boxes.asked.size(), 2);
        QCOMPARE(boxes.asked[0].style, 51);
        QCOMPARE(boxes.asked[1].text, QStringLiteral("Error saving file."));
        // One dialog means that the second answer was not used: the Open commands stopped before
        // asking for a file.
        QCOMPARE(dialogs.asked.size(), 1);
        // The window would be gone if Exit had gone on, and the text box would be hidden if Close
        // had.
        QVERIFY(w->isVisible());
        QVERIFY(w->Text1->isVisible());
        QCOMPARE(w->Text1->Text(), QStringLiteral("work"));
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - Untitled"));
        QVERIFY(w->Modified());
    }

    // Open of a file too large to hold says so and changes nothing else.
    void openOfATooLargeFileChangesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Open") << QStringLiteral("Open");
        QTest::newRow("Open HTML document") << QStringLiteral("Open HTML document");
        QTest::newRow("recent-file item") << QStringLiteral("recent");
    }
    void openOfATooLargeFileChangesNothing()
    {
        QFETCH(QString, command);
        const QString huge = m_home->path(QStringLiteral("huge.Txt"));
        writeBytes(huge, QByteArray());
        // 1 << 31 is 2147483648, one more than the largest 32-bit signed integer. The shift is
        // done in qint64 because an int cannot hold the result. Resizing the empty file gives it
        // this length without a buffer of that size in the test.
        QVERIFY(QFile::resize(huge, qint64(1) << 31));
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(huge);
        auto w = startEditor();
        dialogs.installIn(*w);
        // The recent-file item is disabled in a new editor, so this row has to record the path
        // first. That is also why the item is expected to be enabled at the end of this row only.
        if (command == QLatin1String("recent"))
            w->fileCommands()->RecordRecentPath(huge);
        // Starting from a closed document makes unwanted effects visible: an Open that went too
        // far would show the box or change the caption. Nothing is modified yet, so Close does not
        // ask.
        w->mnuFileClose->trigger();
        // Arial is not the default font. Applying the settings of the refused file, which has none
        // stored, would bring back Times New Roman.
        w->Text1->SetFontName(QStringLiteral("Arial"));
        if (command == QLatin1String("Open"))
            w->mnuFileOpen->trigger();
        else if (command == QLatin1String("recent"))
            w->mnuFileRecent->trigger();
        else
            w->mnuInternetOpen->trigger();
        QCOMPARE(boxes.asked.size(), 1);
        QVERIFY(boxes.asked[0].text.contains(QStringLiteral("too large")));
        QVERIFY(!w->Text1->isVisible());
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97"));
        QCOMPARE(w->Text1->FontName(), QStringLiteral("Arial"));
        QCOMPARE(w->mnuFileRecent->isEnabled(), command == QLatin1String("recent"));
        QVERIFY(!w->Modified());
        QVERIFY(w->document().SavePath().isEmpty());
        QFile::remove(huge);
    }

    // A file name is shown as it is: the caption, the recent-file item and the label keep
    // markup, "&" and "[*]" as characters.
    void fileNamesShowAsTheyAre()
    {
        // Each part of the name means something to Qt: a label may take <b> as rich text, a menu
        // item reads "&" as a shortcut mark, and a window title uses "[*]" as the place of its
        // change mark.
        const QString path = m_home->path(QStringLiteral("x<b>y & z[*].Qlt"));
        writeBytes(path, "text");
        writeBytes(iniPath(), "[" + path.toUtf8() + "]\r\nFont=<i>Arial</i>\r\n");
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->mnuFileOpen->trigger();
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - ") + path);
        QVERIFY(w->windowHandle());
        // Caption() alone would not show what Qt makes of "[*]". The title of the native window is
        // the text after Qt has processed it.
        QCOMPARE(w->windowHandle()->title(), QStringLiteral("Quillet '97 - ") + path);
        // iconText() is derived from the action's text with the shortcut marks taken out, so it
        // equals the path only if the "&" was escaped.
        QCOMPARE(w->mnuFileRecent->iconText(), path);
        QCOMPARE(w->Label1->text(), path);
        QCOMPARE(w->Label1->textFormat(), Qt::PlainText);
        QCOMPARE(w->Label6->text(), QStringLiteral("<i>Arial</i>"));
        QCOMPARE(w->Label6->textFormat(), Qt::PlainText);
        // The recent-file item still reads the file by its name.
        w->Text1->SetText(QStringLiteral("changed"));
        // The document is no longer the file at this path, so "text" can return to the box only
        // through a new read.
        w->document().MakeUntitled();
        w->mnuFileRecent->trigger();
        QCOMPARE(w->Text1->Text(), QStringLiteral("text"));
    }

    // After Close the box stays hidden when a dialog that would show it is cancelled.
    void cancelledDialogAfterCloseKeepsTheBoxHidden_data()
    {
        QTest::addColumn<QString>("command");
        for (const char* command : {"Open", "Open HTML document", "Save As", "Save HTML document"})
            QTest::newRow(command) << QString::fromLatin1(command);
    }
    // The one queued answer cancels the dialog. The document was closed unchanged, so no save
    // prompt comes first and the dialog is the only thing asked.
    void cancelledDialogAfterCloseKeepsTheBoxHidden()
    {
        QFETCH(QString, command);
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(std::nullopt);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->mnuFileClose->trigger();
        const QMap<QString, QAction*> actions{{QStringLiteral("Open"), w->mnuFileOpen},
                                              {QStringLiteral("Open HTML document"), w->mnuInternetOpen},
                                              {QStringLiteral("Save As"), w->mnuFileSaveAs},
                                              {QStringLiteral("Save HTML document"), w->mnuInternetSave}};
        actions.value(command)->trigger();
        QCOMPARE(dialogs.asked.size(), 1);
        QVERIFY(!w->Text1->isVisible());
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97"));
        QVERIFY(!w->Modified());
        QVERIFY(boxes.asked.isEmpty());
    }

    // Close empties and hides the box but keeps SavePath(). A Save that used this path would
    // overwrite "precious words" with an empty text, so Save has to do nothing while the document
    // is closed.
    void closeHidesTheBoxAndSaveThenWritesNothing()
    {
        const QString path = m_home->path(QStringLiteral("precious.Qlt"));
        writeBytes(path, "precious words");
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->mnuFileOpen->trigger();
        w->mnuFileClose->trigger();
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97"));
        QVERIFY(!w->Text1->isVisible());
        QCOMPARE(w->Text1->Text(), QString());
        QCOMPARE(w->document().SavePath(), path);
        w->mnuFileSave->trigger();
        QCOMPARE(readBytes(path), QByteArray("precious words"));
        QVERIFY(boxes.asked.isEmpty());
        // The one dialog is that of Open. Save after Close does not fall back to asking for a name
        // either.
        QCOMPARE(dialogs.asked.size(), 1);
    }

    // Save As moves the document to B.Qlt but leaves A.Qlt as the recent file. Choosing the recent
    // item then drops "unsaved B" without a prompt, reads A.Qlt from disk and leaves the change
    // marker set.
    void recentItemReadsWithoutAsking()
    {
        const QString a = m_home->path(QStringLiteral("A.Qlt"));
        const QString b = m_home->path(QStringLiteral("B.Qlt"));
        writeBytes(a, "file A");
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(a);
        dialogs.answer(b);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->mnuFileOpen->trigger();
        w->Text1->SetText(QStringLiteral("changed A"));
        w->mnuFileSaveAs->trigger();
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - ") + b);
        w->Text1->SetText(QStringLiteral("unsaved B"));
        w->mnuFileRecent->trigger();
        QVERIFY(boxes.asked.isEmpty());
        QCOMPARE(w->Text1->Text(), QStringLiteral("file A"));
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - ") + a);
        QVERIFY(w->Modified());
        // B.Qlt holds what Save As wrote, not the later edit, so the recent item did not save
        // anything on its way.
        QCOMPARE(readBytes(b), QByteArray("changed A\r\n"));
    }

    // Unlike an Open that succeeds through the dialog after New, the recent item does not make a
    // closed document visible: the text and the caption change, the box stays hidden.
    void recentItemAfterCloseReadsIntoTheHiddenBox()
    {
        const QString a = m_home->path(QStringLiteral("A.Qlt"));
        writeBytes(a, "file A");
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(a);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->mnuFileOpen->trigger();
        w->mnuFileClose->trigger();
        w->mnuFileRecent->trigger();
        QCOMPARE(w->Text1->Text(), QStringLiteral("file A"));
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - ") + a);
        QVERIFY(!w->Text1->isVisible());
        w->mnuFileNew->trigger(); // asks (marker shown); unscripted answer is Cancel
        QVERIFY(!w->Text1->isVisible());
    }

    // Settings: what a document was saved with comes back when it is opened.
    void fontSettingsSurviveARestart()
    {
        const QString path = m_home->path(QStringLiteral("arial.Qlt"));
        {
            // The inner block ends the first editor before the second one starts, so the font and
            // size can come back only from QUILLET.INI.
            ScriptedFileDialogs dialogs;
            dialogs.answer(path);
            auto w = startEditor();
            dialogs.installIn(*w);
            w->Text1->SetText(QStringLiteral("text"));
            w->Text1->SetFontName(QStringLiteral("Arial"));
            w->Text1->SetFontSize(20);
            w->mnuFileSaveAs->trigger();
        }
        const QByteArray ini = readBytes(iniPath());
        // Compares the whole file, which fixes the order of the keys, the line ends and the
        // absence of any other section.
        QCOMPARE(ini, QByteArray("[") + path.toUtf8() + "]\r\nFont=Arial\r\nFontSize=20\r\n");

        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->mnuFileOpen->trigger();
        QCOMPARE(w->Text1->FontName(), QStringLiteral("Arial"));
        QCOMPARE(w->Text1->FontSize(), 20.0);
        QCOMPARE(w->Label6->text(), QStringLiteral("Arial"));
        QCOMPARE(w->Combo1->currentText(), QStringLiteral("20"));
        QCOMPARE(checkedSizeItems(*w), QStringList{QStringLiteral("mnuFontsSizeToolbar")});
    }

    // The size is stored as the shortest text that reads back as the same size.
    void sizeIsStoredAsItsShortestText_data()
    {
        // 12 and 9.75 have exact binary values; 10.1, 72.3, 8.33 and 1638.4 do not. Writing those
        // with too many digits would give a long tail instead of the short text expected here.
        QTest::addColumn<qreal>("size");
        QTest::addColumn<QString>("stored");
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("quarter") << 9.75 << "9.75";
        QTest::newRow("tenth") << 10.1 << "10.1";
        QTest::newRow("other tenth") << 72.3 << "72.3";
        QTest::newRow("hundredths") << 8.33 << "8.33";
        QTest::newRow("large") << 1638.4 << "1638.4";
    }
    void sizeIsStoredAsItsShortestText()
    {
        QFETCH(qreal, size);
        QFETCH(QString, stored);
        const QString path = m_home->path(QStringLiteral("frac.Qlt"));
        writeBytes(path, "x");
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        QVERIFY(w->Text1->SetFontSize(size));
        w->mnuFileSaveAs->trigger();
        QCOMPARE(ProfileFile(iniPath()).GetString(path, QStringLiteral("FontSize"), QString()), stored);
        // The comparison uses the size the box reports, not the one passed in, so the round trip
        // is measured from what was actually in use when the file was saved.
        const qreal saved = w->Text1->FontSize();
        // New puts the size back to 12. Without this step the Open after it could pass with the
        // old size still in the box.
        w->mnuFileNew->trigger();
        w->mnuFileOpen->trigger();
        QCOMPARE(w->Text1->FontSize(), saved);
        QCOMPARE(w->Combo1->currentText(), stored);
    }

    // The locale decides the decimal sign: a comma for German, a point for the C locale. No
    // thousands separator is added, so 1638.4 becomes "1638,4" and not "1.638,4".
    void sizeTextFollowsTheNumberFormat()
    {
        QCOMPARE(FontSizeText(10.1, QLocale(QLocale::German)), QStringLiteral("10,1"));
        QCOMPARE(FontSizeText(1638.4, QLocale(QLocale::German)), QStringLiteral("1638,4"));
        QCOMPARE(FontSizeText(9.75, QLocale::c()), QStringLiteral("9.75"));
    }

    // Sections belong to paths, so saving under a second name adds a section and leaves the first
    // one at 14. The file is read only after both saves, which shows that the second did not
    // disturb the first.
    void saveAsWritesANewSectionAndKeepsTheOld()
    {
        const QString a = m_home->path(QStringLiteral("one.Qlt"));
        const QString b = m_home->path(QStringLiteral("two.Qlt"));
        ScriptedFileDialogs dialogs;
        dialogs.answer(a);
        dialogs.answer(b);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->Text1->SetFontSize(14);
        w->mnuFileSaveAs->trigger();
        w->Text1->SetFontSize(40);
        w->mnuFileSaveAs->trigger();
        const ProfileFile ini(iniPath());
        QCOMPARE(ini.GetString(a, QStringLiteral("FontSize"), QString()), QStringLiteral("14"));
        QCOMPARE(ini.GetString(b, QStringLiteral("FontSize"), QString()), QStringLiteral("40"));
    }

    void storedValuesAsRead_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("font");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<QString>("comboText");
        // The rows cover the fallbacks one by one: no section gives both defaults, a name of 70
        // characters is cut to 63, a size alone keeps the default font, and FONTSIZE and font are
        // found in spite of their different case.
        QTest::newRow("no section") << QByteArray() << "Times New Roman" << 12.0 << "12";
        QTest::newRow("70-character name") << QByteArray("Font=") + QByteArray(70, 'F') + "\r\nFontSize=14\r\n"
                                           << QString(63, QLatin1Char('F')) << 14.0 << "14";
        QTest::newRow("only a size") << QByteArray("FontSize=72\r\n") << "Times New Roman" << 72.0 << "72";
        QTest::newRow("size from the box only")
            << QByteArray("FONTSIZE=18\r\nfont=Courier\r\n") << "Courier" << 18.0 << "18";
    }
    void storedValuesAsRead()
    {
        QFETCH(QByteArray, section);
        const QString path = m_home->path(QStringLiteral("stored.Txt"));
        writeBytes(path, "x");
        if (!section.isEmpty())
            writeBytes(iniPath(), "[" + path.toUtf8() + "]\r\n" + section);
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        // Arial and 30 are expected in no row, so a value that Open failed to set would be
        // noticed.
        w->Text1->SetFontName(QStringLiteral("Arial"));
        w->Text1->SetFontSize(30);
        w->mnuFileOpen->trigger();
        QTEST(w->Text1->FontName(), "font");
        QTEST(w->Label6->text(), "font");
        QTEST(w->Text1->FontSize(), "size");
        QTEST(w->Combo1->currentText(), "comboText");
    }

    // A size that cannot be applied ends Open after the font name, silently.
    void unusableSizeEndsOpenSilently_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("not a number") << QByteArray("big");
        QTest::newRow("zero") << QByteArray("0");
        QTest::newRow("negative") << QByteArray("-5");
        QTest::newRow("next to nothing") << QByteArray("1e-300");
        QTest::newRow("below one point") << QByteArray("0.5");
        QTest::newRow("beyond any font") << QByteArray("1e300");
    }
    // Open works in a fixed order, and the bad size stops it in the middle. The text is read and
    // Arial is applied, but the size stays at the 12 the editor started with, the recent-file item
    // is not enabled and the change marker is not cleared.
    void unusableSizeEndsOpenSilently()
    {
        QFETCH(QByteArray, value);
        const QString path = m_home->path(QStringLiteral("bad.Txt"));
        writeBytes(path, "content");
        writeBytes(iniPath(), "[" + path.toUtf8() + "]\r\nFont=Arial\r\nFontSize=" + value + "\r\n");
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->mnuFileOpen->trigger();
        QVERIFY(boxes.asked.isEmpty());
        QCOMPARE(w->Text1->Text(), QStringLiteral("content"));
        QCOMPARE(w->Text1->FontName(), QStringLiteral("Arial"));
        QCOMPARE(w->Text1->FontSize(), 12.0);
        QCOMPARE(w->Combo1->currentText(), QStringLiteral("12"));
        QVERIFY(w->mnuFontsSize12->isChecked());
        QVERIFY(!w->mnuFileRecent->isEnabled());
        QVERIFY(w->Modified());
        // Nobody changed the document: it is what the file holds, and no journal keeps it.
        JournalOf(*w).Flush();
        QVERIFY(JournalOf(*w).JournalPath().isEmpty());
        // The folder is checked as well as JournalPath(). Flush() comes before both, so an empty
        // folder does not merely mean that a write is still waiting.
        QVERIFY(journals().isEmpty());
    }

    // The file read by Open or by the recent-file item is not journaled for the size that could
    // not be applied; the first edit after it is.
    void unusableSizeKeepsNoJournalUntilAnEdit_data()
    {
        QTest::addColumn<bool>("recentItem");
        QTest::newRow("Open") << false;
        QTest::newRow("recent-file item") << true;
    }
    void unusableSizeKeepsNoJournalUntilAnEdit()
    {
        QFETCH(bool, recentItem);
        const QString path = m_home->path(QStringLiteral("sized.Txt"));
        writeBytes(path, "the file's own text\r\n");
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        // The order matters: the first Open must happen while no size is stored, because a bad
        // size would end it before the path becomes the recent one. The unusable size is therefore
        // written to QUILLET.INI only afterwards. One dialog answer is enough, since each variant
        // shows the dialog once.
        if (recentItem) {
            w->mnuFileOpen->trigger(); // a size it can apply: the path becomes the recent one
            w->mnuFileNew->trigger();
        }
        writeBytes(iniPath(), "[" + path.toUtf8() + "]\r\nFont=Arial\r\nFontSize=none\r\n");
        if (recentItem)
            w->mnuFileRecent->trigger();
        else
            w->mnuFileOpen->trigger();
        QCOMPARE(w->Text1->Text(), QStringLiteral("the file's own text\r\n"));
        QVERIFY(w->Modified());
        JournalOf(*w).Flush();
        QVERIFY(journals().isEmpty());

        w->Text1->SetSelStart(0);
        // Inserts one character at the start, a change to the text itself. That is the difference
        // from the state above, where the marker was set but the text was still what the file
        // holds.
        w->Text1->SetSelText(QStringLiteral("x"));
        JournalOf(*w).Flush();
        QCOMPARE(journals().size(), 1);
        w->SetModified(false); // lets the edit go, as Exit after No does
        QVERIFY(boxes.asked.isEmpty());
    }

    void damagedSettingsFileNeverStopsOpen_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("no sections") << QByteArray("Font=Arial\r\nFontSize=20\r\n");
        QTest::newRow("garbage") << QByteArray("[[[\r\n===\r\n]]]\r\n[\r\n=x\r\n");
        // The length is given because the data contains zero bytes. Without it the array would end
        // at the first of them, which is the very first byte, and the row would test an empty
        // file.
        QTest::newRow("binary") << QByteArray("\0\xFF\xFE[\0]\x01\x02=\x03", 10);
        QTest::newRow("1 MB line") << QByteArray(1024 * 1024, 'z');
    }
    void damagedSettingsFileNeverStopsOpen()
    {
        QFETCH(QByteArray, ini);
        writeBytes(iniPath(), ini);
        const QString path = m_home->path(QStringLiteral("plain.Txt"));
        writeBytes(path, "plain");
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->mnuFileOpen->trigger();
        QCOMPARE(w->Text1->Text(), QStringLiteral("plain"));
        QCOMPARE(w->Text1->FontName(), QStringLiteral("Times New Roman"));
        w->Text1->SetFontSize(20);
        w->mnuFileSaveAs->trigger();
        QCOMPARE(ProfileFile(iniPath()).GetString(path, QStringLiteral("FontSize"), QString()), QStringLiteral("20"));
        // The damaged bytes are kept and the new section goes after them. A save does not clean up
        // or replace what it cannot make sense of, yet the value it adds can be read back.
        QVERIFY(readBytes(iniPath()).startsWith(ini));
    }

    // Settings that cannot be written are told once, not at every save, and told again
    // after they could be written meanwhile.
    void unwritableSettingsAreToldOnce()
    {
        const QString settingsError = QStringLiteral(
            "The font and size of this document could not be stored in QUILLET.INI. They will not come back when "
            "the document is opened again.");
        // Removed first because mkpath() cannot make a folder where a file of that name exists.
        QFile::remove(iniPath());
        QVERIFY(QDir().mkpath(iniPath())); // a folder where the file should be
        const QString path = m_home->path(QStringLiteral("look.Txt"));
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->mnuFileSaveAs->trigger();
        w->mnuFileSave->trigger();
        w->mnuFileSave->trigger();
        // Three saves, one box. The document itself was written each time; only its settings had
        // nowhere to go.
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, settingsError);
        QCOMPARE(boxes.asked[0].style, 48);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97"));
        // An empty document is stored as a single line end.
        QCOMPARE(readBytes(path), QByteArray("\r\n"));
        QVERIFY(QDir(iniPath()).removeRecursively());
        // With the folder gone this save can store the settings. It shows no box, and its success
        // is what makes a later failure worth telling again, so the count goes from 1 to 2 only
        // after the folder is put back.
        w->mnuFileSave->trigger();
        QCOMPARE(boxes.asked.size(), 1);
        QFile::remove(iniPath());
        QVERIFY(QDir().mkpath(iniPath()));
        w->mnuFileSave->trigger();
        QCOMPARE(boxes.asked.size(), 2);
        QCOMPARE(boxes.asked[1].text, settingsError);
        // Leaves no folder at this path, because the cleanup in init() removes a file but not a
        // folder.
        QVERIFY(QDir(iniPath()).removeRecursively());
    }

    // QUILLET.INI cannot hold a section named with a line break: the document is saved, and
    // the user is told that its font settings were not.
    void fileNameWithALineBreakSaysItsSettingsAreNotKept()
    {
        QFile::remove(iniPath());
        const QString path = m_home->path(QStringLiteral("two\nlines.Txt"));
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->mnuFileSaveAs->trigger();
        QCOMPARE(readBytes(path), QByteArray("\r\n"));
        // Only the settings message is expected. A box about the document itself would mean that
        // the line break had stopped the save too.
        QCOMPARE(boxes.asked.size(), 1);
        QVERIFY(
            boxes.asked[0].text.startsWith(QStringLiteral("The font and size of this document could not be stored")));
    }

    // A name that is not UTF-8 keeps its font settings like any other.
    void fileNameOfOtherBytesKeepsItsSettings()
    {
        QFile::remove(iniPath());
        // The byte E9 followed by a full stop is not valid UTF-8. The name is built from raw bytes
        // and then decoded, as a QString literal could not express it.
        const QByteArray raw = QFile::encodeName(m_home->dir.path()) + "/caf\xE9.Txt";
        const QString path = DecodeFileName(raw);
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        dialogs.answer(path);
        dialogs.answer(path);
        auto w = startEditor();
        dialogs.installIn(*w);
        w->Text1->SetFontSize(20);
        w->mnuFileSaveAs->trigger();
        QVERIFY(boxes.asked.isEmpty());
        // New returns the size to 12, so the 20 found at the end was read from the section stored
        // under this name.
        w->mnuFileNew->trigger();
        w->mnuFileOpen->trigger();
        QCOMPARE(w->Text1->FontSize(), 20.0);
        // QFile may be unable to express these bytes in its own encoding. In that case unlink() is
        // called with the raw name; it runs only if the first attempt has failed, and one of the
        // two must succeed.
        QVERIFY(QFile::remove(QFile::decodeName(EncodeFileName(path))) ||
                ::unlink(EncodeFileName(path).constData()) == 0);
    }

private:
    // Held by pointer so that init() can replace it for each run. Tests take their file paths from
    // it, which keeps documents inside the temporary folder.
    std::unique_ptr<TempHome> m_home;
};

// Supplies main() with the application object that the widgets need. The moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_FileCommands)
#include "tst_filecommands.moc"
