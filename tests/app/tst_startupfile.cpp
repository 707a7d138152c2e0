// A file handed over on the command line: opened as File > Open opens a chosen file, once
// the welcome window's OK has shown the editor.
#include "TestSupport.h"

#include "app/Quillet.h"
#include "app/Welcome.h"
#include "compose/Composition.h"
#include "platform/ProfileFile.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

// Follows a path given at startup from the argument list to the opened document. The path is first
// picked out of the arguments, then handed to the editor, which holds it unread until the welcome
// window goes away by its button or its close box. Each editor test sets the path before
// dismissing that window, then checks text, caption and menu against what an ordinary open leaves
// behind. All of them work in a temporary home that is renewed before every test.
class tst_StartupFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Removing the profile keeps
    // fonts and recent files written by one test out of the next; a profile that does not exist
    // yet is no error here, as the result of remove is ignored.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        QFile::remove(ProfileFile::DefaultPath());
    }

    void pathFromArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        // A relative argument is expected to be joined to the directory the test runs in, so the
        // expected value is built at run time and not written as a literal.
        const QString cwd = QDir::currentPath();
        QTest::newRow("none") << QStringList{"quillet"} << QString();
        QTest::newRow("absolute") << QStringList{"quillet", "/home/u/notes.Txt"} << QStringLiteral("/home/u/notes.Txt");
        QTest::newRow("relative") << QStringList{"quillet", "notes.Qlt"} << cwd + QStringLiteral("/notes.Qlt");
        QTest::newRow("spaces kept") << QStringList{"quillet", "/tmp/my notes .Txt"}
                                     << QStringLiteral("/tmp/my notes .Txt");
        // With more than one file the result is empty; the first one is not picked.
        QTest::newRow("two files") << QStringList{"quillet", "/a.Txt", "/b.Txt"} << QString();
        QTest::newRow("an option") << QStringList{"quillet", "--help"} << QString();
        QTest::newRow("empty") << QStringList{"quillet", ""} << QString();
    }
    void pathFromArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QCOMPARE(StartupFilePath(arguments), expected);
    }

    void givenFileOpensWhenTheEditorIsShown()
    {
        const QString path = m_home->path(QStringLiteral("letter.Txt"));
        writeBytes(path, "Dear\r\nfriend");
        {
            // The section name is the file's own path, so these font settings belong to this one
            // document. The inner scope ends ini before the editor is made.
            ProfileFile ini(ProfileFile::DefaultPath());
            QVERIFY(ini.WriteString(path, QStringLiteral("Font"), QStringLiteral("Arial")));
            QVERIFY(ini.WriteString(path, QStringLiteral("FontSize"), QStringLiteral("20")));
        }
        // Declared before the editor, so they are destroyed after it and still stand while it
        // closes.
        ScriptedMsgBoxes boxes;
        ScriptedFileDialogs dialogs;
        const auto editor = MakeEditor(typicalFacts());
        Quillet& w = *editor;
        dialogs.installIn(w);
        w.SetStartupFile(path);
        // Nothing is read while the welcome window is up.
        QCOMPARE(w.Caption(), kUntitledCaption);
        QCOMPARE(w.Text1->Text(), QString());

        Q_EMIT w.welcome()->SSCommand1->Click();
        QVERIFY(w.isVisible());
        // No message box and no file dialog may appear: the path is already known, so nothing is
        // asked.
        QVERIFY(boxes.asked.isEmpty());
        QVERIFY(dialogs.asked.isEmpty());
        QCOMPARE(w.Text1->Text(), QStringLiteral("Dear\r\nfriend"));
        QCOMPARE(w.Caption(), kCaptionPrefix + path);
        QCOMPARE(w.document().SavePath(), path);
        QCOMPARE(w.CMDialog1->FileName, path);
        QCOMPARE(w.Label1->text(), path);
        QVERIFY(w.mnuFileRecent->isEnabled());
        QCOMPARE(w.mnuFileRecent->text(), path);
        QCOMPARE(w.Text1->FontName(), QStringLiteral("Arial"));
        QCOMPARE(w.Text1->FontSize(), 20.0);
        QVERIFY(!w.Modified());

        // Opened once: the path is not read again later.
        w.Text1->SetText(QStringLiteral("edited"));
        // Were the path still held, this second call would put the file's text back over "edited".
        w.ShowAfterWelcome();
        QCOMPARE(w.Text1->Text(), QStringLiteral("edited"));
    }

    void welcomeCloseBoxAlsoOpensIt()
    {
        const QString path = m_home->path(QStringLiteral("page.Htm"));
        writeBytes(path, "<HTML></HTML>");
        ScriptedMsgBoxes boxes;
        const auto editor = MakeEditor(typicalFacts());
        Quillet& w = *editor;
        w.SetStartupFile(path);
        // No Click is emitted here, so the opening must not depend on the button alone.
        w.welcome()->close();
        QVERIFY(w.isVisible());
        QCOMPARE(w.Text1->Text(), QStringLiteral("<HTML></HTML>"));
        QCOMPARE(w.Caption(), kCaptionPrefix + path);
    }

    void missingFileIsReportedAsOpenReportsIt()
    {
        const QString missing = m_home->path(QStringLiteral("gone.Qlt"));
        ScriptedMsgBoxes boxes;
        const auto editor = MakeEditor(typicalFacts());
        Quillet& w = *editor;
        w.SetStartupFile(missing);
        Q_EMIT w.welcome()->SSCommand1->Click();
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].text, QStringLiteral("Error opening file. File may not exist or may be corrupt."));
        QCOMPARE(boxes.asked[0].style, 48);
        QVERIFY(w.isVisible());
        QCOMPARE(w.Caption(), kUntitledCaption);
        // A failed open still leaves the path in the recent menu and in the dialog's FileName,
        // while the caption stays untitled and the document unmodified.
        QCOMPARE(w.mnuFileRecent->text(), missing);
        QCOMPARE(w.CMDialog1->FileName, missing);
        QVERIFY(!w.Modified());
    }

private:
    std::unique_ptr<TempHome> m_home;
};

// QTEST_MAIN sets up the application object that widgets need before they can be made.
QTEST_MAIN(tst_StartupFile)
#include "tst_startupfile.moc"
