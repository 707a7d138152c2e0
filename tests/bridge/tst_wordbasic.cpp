// The word processor's commands on its own active document: what each does, what each
// reports when it cannot work, and where bare file names go.
#include "TestSupport.h"

#include "bridge/WordBasic.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

using namespace quillet;
using namespace quillet::test;

namespace {

// What the replaced writer was handed. A format of -1 means the writer was never reached, which
// commandsNeedADocument() relies on.
struct Recorded {
    QString text;
    int format = -1;
    QString path;
};

// Keeps the default services except the writer, which notes its arguments and reports success
// without touching the disk. The lambda holds a reference to the argument, so the Recorded must
// outlive the WordBasic that uses these services; the tests declare it first for that reason.
WordBasic::Services recordingServices(Recorded& into)
{
    WordBasic::Services services = WordBasic::DefaultServices();
    services.writer = [&into](const QString& text, int format, const QString& path, QString*) {
        into = {text, format, path};
        return true;
    };
    return services;
}

} // namespace

class tst_WordBasic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs init() and cleanup() around each data row, so no row sees folders made by an
    // earlier one.
    void init() { m_home = std::make_unique<TempHome>(); }
    void cleanup()
    {
        qunsetenv("XDG_DOCUMENTS_DIR");
        // Null until savedNamesResolve() has replaced HOME, so tests that leave HOME alone have
        // nothing put back.
        if (!m_oldHome.isNull())
            qputenv("HOME", m_oldHome);
    }

    void commandsNeedADocument()
    {
        Recorded written;
        WordBasic word(recordingServices(written));
        // The list is built in full before the loop body runs, so all six commands have been tried
        // by the time the first result is checked. Each must fail and also carry a message.
        for (const WordResult& r : {word.EditPaste(), word.FileSaveAs(QStringLiteral("x.Rtf"), 6), word.FileClose(2),
                                    word.ToolsSpelling(), word.EditSelectAll(), word.EditCopy()}) {
            QVERIFY(!r);
            QVERIFY(!r.error.isEmpty());
        }
        // FileSaveAs() gave up before calling the writer, so the record is still in its initial
        // state.
        QCOMPARE(written.format, -1);
        QVERIFY(!word.ActiveText());
        QVERIFY(word.FileNew());
        // A new document is an optional holding an empty string, which is different from the empty
        // optional that stands for no document.
        QCOMPARE(word.ActiveText(), std::optional<QString>(QString()));
        QVERIFY(!word.FileClose(0)); // only closing without saving is offered
        // The refused close must leave the document active.
        QVERIFY(word.ActiveText());
        QVERIFY(word.FileClose(2));
        QVERIFY(!word.ActiveText());
    }

    void pasteSelectCopyKeepEveryCharacter()
    {
        // Mixes all three line endings with a null character, a no-break space, a line separator
        // and a character outside the BMP that takes two UTF-16 units. Storage that normalises
        // text, as QTextDocument::toPlainText() does with the no-break space and line separator,
        // would fail the comparison.
        const QString text = QStringLiteral("a\r\nb\rc\n") + QChar(0) + QStringLiteral("\u00a0\u2028\U0001F600 end");
        QGuiApplication::clipboard()->setText(text);
        WordBasic word;
        QVERIFY(word.FileNew());
        QVERIFY(word.EditPaste());
        QVERIFY(word.EditPaste()); // at the caret, after the first
        QCOMPARE(*word.ActiveText(), text + text);
        // Emptied so that the last comparison can pass only if EditCopy() filled the clipboard
        // again.
        QGuiApplication::clipboard()->clear();
        QVERIFY(word.EditSelectAll());
        QVERIFY(word.EditCopy());
        QCOMPARE(QGuiApplication::clipboard()->text(), text + text);
    }

    void pasteTakesOnlyPlainText()
    {
        // Offers a file address and no plain text. QMimeData::text() falls back to the URLs in
        // that case, so a paste that relied on it alone would insert the address; the paste must
        // instead succeed and insert nothing. The clipboard takes ownership of the object.
        auto* files = new QMimeData;
        files->setUrls({QUrl::fromLocalFile(QStringLiteral("/etc/passwd"))});
        QGuiApplication::clipboard()->setMimeData(files);
        WordBasic word;
        QVERIFY(word.FileNew());
        QVERIFY(word.EditPaste());
        QCOMPARE(*word.ActiveText(), QString());
    }

    void savedNamesResolve_data()
    {
        QTest::addColumn<QString>("setup"); // where the documents folder comes from
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // relative to the test's home folder
        QTest::newRow("environment") << "env"
                                     << "Export1.Rtf"
                                     << "env docs/Export1.Rtf";
        QTest::newRow("environment, relative name") << "env"
                                                    << "sub/Export1.Rtf"
                                                    << "env docs/sub/Export1.Rtf";
        // The folder name contains a space and is written with $HOME in the settings file, so the
        // row covers both the quoting and the expansion.
        QTest::newRow("desktop settings") << "user-dirs"
                                          << "Export1.Wri"
                                          << "home/Mes documents/Export1.Wri";
        QTest::newRow("home folder") << "home"
                                     << "Export1.Txt"
                                     << "home/Documents/Export1.Txt";
        QTest::newRow("relative environment is ignored") << "relative env"
                                                         << "Export1.Txt"
                                                         << "home/Documents/Export1.Txt";
        // The @ stands for the temporary folder, which savedNamesResolve() fills in. An absolute
        // name must bypass the documents folder even though the environment names one.
        QTest::newRow("absolute name") << "env"
                                       << "@/elsewhere/Export1.Doc"
                                       << "elsewhere/Export1.Doc";
    }
    void savedNamesResolve()
    {
        QFETCH(QString, setup);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString home = m_home->path(QStringLiteral("home"));
        QDir().mkpath(home);
        // Kept for cleanup(), which runs even when a check below fails and returns early.
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
        if (setup == QLatin1String("env"))
            qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(m_home->path(QStringLiteral("env docs"))));
        if (setup == QLatin1String("relative env"))
            qputenv("XDG_DOCUMENTS_DIR", "Documents here");
        if (setup == QLatin1String("user-dirs"))
            writeBytes(m_home->configDir() + QStringLiteral("/user-dirs.dirs"),
                       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                       "XDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n");
        // Done here because QtTest calls the _data function before init(), when this row's
        // temporary folder does not exist yet.
        name.replace(QLatin1Char('@'), m_home->dir.path());

        Recorded written;
        WordBasic word(recordingServices(written));
        QVERIFY(word.FileNew());
        const WordResult saved = word.FileSaveAs(name, 6);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QCOMPARE(written.path, m_home->path(expected));
        QCOMPARE(written.format, 6);
        // The recording writer creates nothing, so FileSaveAs() itself must have made the folder.
        // For sub/Export1.Rtf that means both "env docs" and "sub" inside it.
        QVERIFY(QFileInfo(written.path).absoluteDir().exists()); // made if missing
        // The static lookup must agree with the path the save used, under the same environment.
        QCOMPARE(WordBasic::ResolvedPath(name), written.path);
    }

    void writerFailureComesBack()
    {
        qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(m_home->path(QStringLiteral("docs"))));
        WordBasic::Services services = WordBasic::DefaultServices();
        // Writes through the error pointer without checking it, so FileSaveAs() has to pass a
        // valid one. The message must then reach the caller unchanged.
        services.writer = [](const QString&, int, const QString&, QString* error) {
            *error = QStringLiteral("The disk is full.");
            return false;
        };
        WordBasic word(services);
        QVERIFY(word.FileNew());
        const WordResult saved = word.FileSaveAs(QStringLiteral("Export1.Rtf"), 6);
        QVERIFY(!saved);
        QCOMPARE(saved.error, QStringLiteral("The disk is full."));
    }

private:
    std::unique_ptr<TempHome> m_home;
    // The HOME value from before savedNamesResolve() changed it; null means there is nothing to
    // restore.
    QByteArray m_oldHome;
};

QTEST_MAIN(tst_WordBasic)
#include "tst_wordbasic.moc"
