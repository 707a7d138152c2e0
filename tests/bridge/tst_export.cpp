// The export window and its buttons: the window as designed, each button's steps and
// messages in and out of Question mode, the clipboard afterwards, and the failure boxes
// when nothing could be written.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "bridge/BridgeCommands.h"
#include "bridge/DocumentWriters.h"
#include "bridge/Export.h"
#include "platform/AtomicFile.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "ui/Twips.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QtTest>

#include <unistd.h>

using namespace quillet;
using namespace quillet::test;

namespace {

// One call to the writer as the export made it. The tests compare all three values, so a wrong
// file name, format number or altered text shows up separately.
struct Written {
    QString text;
    int format;
    QString path;
};

// Reaches the export window and the replaceable services through the editor's child objects. The
// window passed in must have a BridgeCommands child, because the pointer is dereferenced as it
// comes; the reference lasts no longer than the editor.
BridgeCommands& bridge(Quillet& w)
{
    return *w.findChild<BridgeCommands*>();
}

// A writer that records what it was given and writes the text as UTF-8, or fails with a reason.
struct RecordingWriter {
    QList<Written> calls;
    QString failWith;
    DocumentWriter writer()
    {
        // The function captures this object by pointer, so the RecordingWriter must outlive the
        // editor that holds the function. The tests declare it before startEditor(), which makes
        // it the later of the two to be destroyed.
        return [this](const QString& text, int format, const QString& path, QString* error) {
            // The call is recorded before anything can fail, so the list counts attempts and not
            // files written.
            calls.append({text, format, path});
            if (!failWith.isEmpty()) {
                *error = failWith;
                return false;
            }
            if (!WriteFileAtomically(path, text.toUtf8())) {
                *error = QStringLiteral("The file could not be written.");
                return false;
            }
            return true;
        };
    }
};

// A folder that even root cannot write to: the read-only file system of scripts/test, or a
// folder without write permission for anyone else. Empty when neither is at hand.
QString readOnlyFolder(QTemporaryDir& scratch)
{
    const QString mounted = qEnvironmentVariable("QUILLET_TEST_READONLY_FS");
    if (!mounted.isEmpty())
        return mounted;
    // Permission bits do not stop root, so a folder made read-only below would still accept files.
    // The empty result tells the caller that the case cannot be staged here.
    if (::geteuid() == 0)
        return QString();
    const QString folder = scratch.filePath(QStringLiteral("ro"));
    QDir().mkpath(folder);
    // Read and execute stay on, so the folder can still be listed and entered; only creating files
    // or folders in it fails. The bits have to be changed after mkpath.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return folder;
}

} // namespace

// Qt Test runs the private slots one by one and feeds each slot the rows of the function with the
// same name plus _data. init and cleanup run around every row, so each starts with a fresh home
// and an unused documents folder. Each test starts its own editor and drives the export by
// emitting the buttons' Click signals.
class tst_Export : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        // This folder is only named here, not created, so an export that succeeds has to make it
        // first. The spaces in the name also run through every path the tests compare.
        m_docs = m_home->path(QStringLiteral("documents/not yet made"));
        qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(m_docs));
    }
    // Runs after a failed test as well, so no later test inherits the folder, including the
    // read-only one that readOnlyDocumentsFolder puts in its place.
    void cleanup() { qunsetenv("XDG_DOCUMENTS_DIR"); }

    void windowAsDesigned()
    {
        auto w = startEditor();
        w->mnuFileExport->trigger();
        Export* window = bridge(*w).LoadedExport();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Export..."));
        QCOMPARE(window->size(), TwipsRect(0, 0, 3165, 5940).size());
        // The window has the editor as its parent and is still a top-level window. Together with
        // the non-modal check this means the editor stays usable while the export window is open.
        QVERIFY(window->isWindow());
        QCOMPARE(window->windowModality(), Qt::NonModal);
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(window->parentWidget(), w.get());
        // Tops and captions in the order of SSCommand1 to SSCommand6, in twips. The first five are
        // 720 apart and 615 high, which leaves a gap of 105; Exit runs from 5280 to 5895, inside
        // the window's height of 5940.
        const QList<QPair<int, QString>> buttons = {
            {120, "Microsoft Word document (.Doc)"}, {840, "Rich Text document (.Rtf)"},
            {1560, "Write 3.0 document (.Wri)"},     {2280, "WordPerfect 5.x for Windows document"},
            {3000, "MS-DOS Text document"},          {5280, "Exit"}};
        for (int i = 0; i < buttons.size(); ++i) {
            auto* b = window->findChild<SSCommand*>(QStringLiteral("SSCommand%1").arg(i + 1));
            QVERIFY(b);
            QCOMPARE(b->Caption(), buttons[i].second);
            QCOMPARE(b->geometry(), TwipsRect(0, buttons[i].first, 3135, 615));
        }
    }

    void shownTwiceIsOneWindowAndTheBoxReadsWorking()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        w->Combo3->setEditText(QStringLiteral("Export..."));
        w->mnuFileExport->trigger();
        QCOMPARE(w->Combo3->currentText(), QStringLiteral("Working"));
        Export* first = bridge(*w).LoadedExport();
        Q_EMIT first->SSCommand6->Click(); // Exit hides it
        QVERIFY(first->isHidden());
        // Exit hides the window without destroying it, so the same object must still be loaded and
        // must be the one that the second trigger shows. The findChildren count below would catch
        // a second window made beside it.
        QCOMPARE(bridge(*w).LoadedExport(), first);
        w->Combo3->setEditText(QStringLiteral("Save file type as .Qlt"));
        w->mnuFileExport->trigger();
        QCOMPARE(w->Combo3->currentText(), QStringLiteral("Working"));
        QCOMPARE(bridge(*w).LoadedExport(), first);
        QVERIFY(first->isVisible());
        QCOMPARE(w->findChildren<Export*>().size(), 1);
        QVERIFY(boxes.asked.isEmpty());
    }

    // Unlike the five export buttons, Exit has no explanation: in Question mode it still does its
    // work and opens no box.
    void exitHidesInQuestionModeToo()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        Export& window = bridge(*w).ShowExport();
        w->SetMousePointer(Quillet::PointerQuestion);
        Q_EMIT window.SSCommand6->Click();
        QVERIFY(window.isHidden());
        QVERIFY(boxes.asked.isEmpty());
    }

    void buttonSteps_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("success");
        QTest::addColumn<QString>("text");
        // The null character before the final "!" catches any step that treats the text as a
        // null-terminated string: such a step would drop the "!" from the file, the clipboard or
        // the text box.
        const QString text = QStringLiteral("Line one\r\n\tTabbed \u00e9\u00a3\r\n\r\nLast") + QChar(0) + "!";
        QTest::newRow("Word") << 1 << "Export1.Doc" << 0 << "Your document has been saved as a Word document." << text;
        QTest::newRow("Rich Text") << 2 << "Export1.Rtf" << 6 << "Your document has been saved as a Rich Text document."
                                   << text;
        QTest::newRow("Write") << 3 << "Export1.Wri" << 15 << "Your document has been saved as a Write 3.0 document."
                               << text;
        // WordPerfect goes to the same .Doc name as Word, so only the format number and the
        // message tell these two rows apart.
        QTest::newRow("WordPerfect") << 4 << "Export1.Doc" << 12
                                     << "Your document has been saved as a WordPerfect 5.x document." << text;
        QTest::newRow("MS-DOS text") << 5 << "Export1.Txt" << 4
                                     << "Your document has been saved as an MS-DOS Text document." << text;
        // An empty document is no special case: the writer is still called, and the file and the
        // success message still appear.
        QTest::newRow("empty document") << 2 << "Export1.Rtf" << 6
                                        << "Your document has been saved as a Rich Text document." << QString();
    }
    void buttonSteps()
    {
        QFETCH(int, button);
        QFETCH(QString, fileName);
        QFETCH(int, format);
        QFETCH(QString, text);
        ScriptedMsgBoxes boxes;
        RecordingWriter writer;
        auto w = startEditor();
        bridge(*w).Services.writer = writer.writer();
        w->Text1->SetText(text);
        // Sets a known state after SetText: unmodified, with a path in the caption and a save
        // path. The checks at the end then show that an export, unlike a save, changes none of
        // them.
        w->SetModified(false);
        w->document().ShowPath(QStringLiteral("/somewhere/a.Qlt"));
        w->document().SetSavePath(QStringLiteral("/somewhere/a.Qlt"));
        // The clipboard starts with other text, so finding the document's text there afterwards
        // proves that the export put it there.
        QGuiApplication::clipboard()->setText(QStringLiteral("what the user had"));
        // Starts from a known folder that is not the documents folder, so a change of folder
        // during the export would be noticed. The later check uses the canonical path because the
        // system may report the current folder with symbolic links resolved.
        QDir::setCurrent(QDir::tempPath());

        Export& window = bridge(*w).ShowExport();
        Q_EMIT window.findChild<SSCommand*>(QStringLiteral("SSCommand%1").arg(button))->Click();

        QCOMPARE(writer.calls.size(), 1);
        QCOMPARE(writer.calls[0].text, text);
        QCOMPARE(writer.calls[0].format, format);
        // A bare name goes into the documents folder, made if missing.
        QCOMPARE(writer.calls[0].path, QDir(m_docs).filePath(fileName));
        QCOMPARE(readBytes(QDir(m_docs).filePath(fileName)), text.toUtf8());
        // The program's current folder stays where it was (a later Save As starts there).
        QCOMPARE(QDir::currentPath(), QDir(QDir::tempPath()).canonicalPath());
        QCOMPARE(boxes.asked.size(), 1);
        // QTEST reads the expected value from the "success" column of the current row, which is
        // why that column has no QFETCH above.
        QTEST(boxes.asked[0].text, "success");
        QCOMPARE(boxes.asked[0].style, 40);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97 Export"));
        // The clipboard holds exactly the document's text; the document is as it was.
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QCOMPARE(w->Text1->Text(), text);
        QVERIFY(!w->Modified());
        QCOMPARE(w->Caption(), QStringLiteral("Quillet '97 - /somewhere/a.Qlt"));
        QCOMPARE(w->document().SavePath(), QStringLiteral("/somewhere/a.Qlt"));
        QVERIFY(window.isVisible());
    }

    void wordThenWordPerfectWriteOneFile()
    {
        ScriptedMsgBoxes boxes;
        RecordingWriter writer;
        auto w = startEditor();
        bridge(*w).Services.writer = writer.writer();
        w->Text1->SetText(QStringLiteral("twice"));
        Export& window = bridge(*w).ShowExport();
        Q_EMIT window.SSCommand1->Click();
        Q_EMIT window.SSCommand4->Click();
        QCOMPARE(writer.calls.size(), 2);
        QCOMPARE(writer.calls[0].format, 0);
        QCOMPARE(writer.calls[1].format, 12);
        QCOMPARE(writer.calls[0].path, QDir(m_docs).filePath(QStringLiteral("Export1.Doc")));
        // Both buttons name the same file, so the second export replaces the first without asking:
        // the only two boxes are the success messages.
        QCOMPARE(writer.calls[1].path, writer.calls[0].path);
        QCOMPARE(boxes.asked.size(), 2);
        QCOMPARE(boxes.asked[1].text, QStringLiteral("Your document has been saved as a WordPerfect 5.x document."));
    }

    // The program's own writers and LibreOffice: the Word file, then the WordPerfect file
    // over it under the same name, then the other three.
    void realWritersFillTheDocumentsFolder()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        w->Text1->SetText(QStringLiteral("R\u00e9sum\u00e9\r\n\tsecond line"));
        Export& window = bridge(*w).ShowExport();
        const QString doc = QDir(m_docs).filePath(QStringLiteral("Export1.Doc"));
        Q_EMIT window.SSCommand1->Click();
        // value(0) gives an empty request when no box was opened, so a missing message fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(boxes.asked.value(0).text, QStringLiteral("Your document has been saved as a Word document."));
        // A Word 97 file is an OLE compound file.
        QVERIFY(readBytes(doc).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));
        Q_EMIT window.SSCommand4->Click();
        QCOMPARE(boxes.asked.value(1).text,
                 QStringLiteral("Your document has been saved as a WordPerfect 5.x document."));
        QVERIFY(readBytes(doc).startsWith("\xff"
                                          "WPC"));
        Q_EMIT window.SSCommand2->Click();
        Q_EMIT window.SSCommand3->Click();
        Q_EMIT window.SSCommand5->Click();
        QCOMPARE(boxes.asked.size(), 5);
        for (const MsgBoxRequest& box : boxes.asked)
            QCOMPARE(box.style, 40);
        QVERIFY(readBytes(QDir(m_docs).filePath(QStringLiteral("Export1.Rtf"))).startsWith("{\\rtf1"));
        QVERIFY(!readBytes(QDir(m_docs).filePath(QStringLiteral("Export1.Wri"))).isEmpty());
        // In code page 437 the letter é is the single byte 0x82. The last line has no line end in
        // the text box, but the DOS writer ends every paragraph, hence the final CR LF.
        QCOMPARE(readBytes(QDir(m_docs).filePath(QStringLiteral("Export1.Txt"))),
                 QByteArray("R\x82sum\x82\r\n\tsecond line\r\n"));
        // Five exports leave four files, because Word and WordPerfect share Export1.Doc.
        QCOMPARE(QDir(m_docs).entryList(QDir::Files).size(), 4);
    }

    void questionModeExplains_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("Word") << 1
                              << "This exports your file as a Word document. Requires MS Word to be present on "
                                 "user's system.";
        QTest::newRow("Rich Text") << 2
                                   << "This exports your file as a Rich Text document. Requires MS Word to be present "
                                      "on user's system.";
        QTest::newRow("Write") << 3
                               << "This exports your file as a Write 3.0 document. Requires MS Word to be present on "
                                  "user's system.";
        QTest::newRow("WordPerfect") << 4
                                     << "This exports your file as a WordPerfect 5.x document. Requires MS Word to be "
                                        "present on user's system.";
        QTest::newRow("MS-DOS text") << 5
                                     << "This exports your file as an MS-DOS Text document. Requires MS Word to be "
                                        "present on user's system.";
    }
    // In Question mode a click only explains. The writer, the clipboard and the current folder
    // must be untouched, and the pointer must stay as it is, so that the next click explains too.
    void questionModeExplains()
    {
        QFETCH(int, button);
        ScriptedMsgBoxes boxes;
        RecordingWriter writer;
        auto w = startEditor();
        bridge(*w).Services.writer = writer.writer();
        w->Text1->SetText(QStringLiteral("not exported"));
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        QDir::setCurrent(QDir::tempPath());
        Export& window = bridge(*w).ShowExport();
        w->SetMousePointer(Quillet::PointerQuestion);
        Q_EMIT window.findChild<SSCommand*>(QStringLiteral("SSCommand%1").arg(button))->Click();
        QCOMPARE(boxes.asked.size(), 1);
        QTEST(boxes.asked[0].text, "explanation");
        QCOMPARE(boxes.asked[0].style, 40);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97 Question mode"));
        QVERIFY(writer.calls.isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        QCOMPARE(QDir::currentPath(), QDir(QDir::tempPath()).canonicalPath());
        QCOMPARE(w->MousePointer(), int(Quillet::PointerQuestion));
    }

    // Whatever keeps the program's writers from writing comes back as their reason.
    void writerFailureIsReported_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("reason");
        QTest::newRow("LibreOffice missing") << 1 << "Export1.Doc"
                                             << "LibreOffice";
        QTest::newRow("too large for Write") << 3 << "Export1.Wri"
                                             << "The document is too large for a Write 3.0 file.";
        QTest::newRow("a folder where the file goes") << 2 << "Export1.Rtf" << QString();
    }
    // Services.writer is left alone here, so the program's real writers run. Each button number
    // stages its own obstacle: a LibreOffice path that does not exist, a text too long for Write,
    // or a folder standing where the file should go.
    void writerFailureIsReported()
    {
        QFETCH(int, button);
        QFETCH(QString, fileName);
        QFETCH(QString, reason);
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        const QString path = QDir(m_docs).filePath(fileName);
        QString text = QStringLiteral("The text");
        if (button == 1)
            qputenv("QUILLET_LIBREOFFICE", QFile::encodeName(m_home->path(QStringLiteral("no-such-office"))));
        // The line is 27 characters with its line end, so 368,640 copies make 9,953,280 bytes.
        // Write's 65,535 pages of 128 bytes hold 8,388,480, so the writer has to refuse.
        if (button == 3)
            text = QStringLiteral("A line of text for Write.\r\n").repeated(360 * 1024);
        if (button == 2)
            QDir().mkpath(path);
        w->Text1->SetText(text);
        Export& window = bridge(*w).ShowExport();
        Q_EMIT window.findChild<SSCommand*>(QStringLiteral("SSCommand%1").arg(button))->Click();
        // Cleared before the first check, because a failing check returns at once and would leave
        // the variable set for the tests that follow.
        qunsetenv("QUILLET_LIBREOFFICE");

        QCOMPARE(boxes.asked.size(), 1);
        const MsgBoxRequest& box = boxes.asked[0];
        QCOMPARE(box.style, 48);
        QCOMPARE(box.title, QStringLiteral("Quillet '97 Export"));
        QVERIFY2(box.text.startsWith(path + QStringLiteral(" could not be written.")), qPrintable(box.text));
        QVERIFY2(box.text.contains(reason), qPrintable(box.text));
        QVERIFY(!box.text.contains(QLatin1String("has been saved")));
        // Asks for a file and not for mere existence, since in the Rich Text row a folder of that
        // name is there on purpose.
        QVERIFY(!QFileInfo(path).isFile());
        // The clipboard effect stays.
        QVERIFY(QGuiApplication::clipboard()->text() == text);
    }

    void readOnlyDocumentsFolder_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("folder cannot be made") << false;
        QTest::newRow("folder cannot be written") << true;
    }
    void readOnlyDocumentsFolder()
    {
        QFETCH(bool, folderExists);
        QTemporaryDir scratch;
        const QString ro = readOnlyFolder(scratch);
        if (ro.isEmpty())
            QUILLET_SKIP_OR_FAIL("no read-only folder: run through scripts/test as root, or as a user");
        // Two different failures: an existing folder that refuses the file, or a missing one whose
        // parent refuses to let it be made. Only the second must say "could not be made".
        const QString docs = folderExists ? ro : ro + QStringLiteral("/Documents");
        qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(docs));
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        w->Text1->SetText(QStringLiteral("nowhere to go"));
        Export& window = bridge(*w).ShowExport();
        Q_EMIT window.SSCommand5->Click();
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].style, 48);
        QCOMPARE(boxes.asked[0].title, QStringLiteral("Quillet '97 Export"));
        QVERIFY2(boxes.asked[0].text.contains(QDir(docs).filePath(QStringLiteral("Export1.Txt"))),
                 qPrintable(boxes.asked[0].text));
        if (!folderExists)
            QVERIFY2(boxes.asked[0].text.contains(QLatin1String("could not be made")), qPrintable(boxes.asked[0].text));
        QVERIFY(!QFileInfo::exists(QDir(docs).filePath(QStringLiteral("Export1.Txt"))));
        // Gives the owner write permission back before scratch removes its folder. When the
        // read-only file system was used there is no "ro" folder, and the failed call is ignored.
        QFile::setPermissions(scratch.filePath(QStringLiteral("ro")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void fileFormatBoxOpensTheWindow()
    {
        ScriptedMsgBoxes boxes;
        auto w = startEditor();
        const int index = w->Combo3->findText(QStringLiteral("Export..."));
        w->Combo3->setCurrentIndex(index);
        // Setting the index from code does not emit activated, which Qt reserves for a choice by
        // the user, so the test emits it itself.
        Q_EMIT w->Combo3->activated(index);
        QVERIFY(bridge(*w).LoadedExport());
        QVERIFY(bridge(*w).LoadedExport()->isVisible());
        QCOMPARE(w->Combo3->currentText(), QStringLiteral("Working"));
    }

private:
    std::unique_ptr<TempHome> m_home;
    QString m_docs;
};

// Creates the application object that the windows and the clipboard need, then runs the slots. The
// moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_Export)
#include "tst_export.moc"
