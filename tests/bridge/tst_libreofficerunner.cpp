// The LibreOffice runner's failures, with small programs standing in for LibreOffice where
// the real one would take seconds to fail.

#include "TestSupport.h"

#include "bridge/DocumentWriters.h"
#include "bridge/LibreOfficeRunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

using namespace quillet;
using namespace quillet::test;

// Checks that a save to Word 97 fails cleanly: the call returns false, the error says why, and
// nothing half-written is left. Shell scripts written into one temporary directory take the place
// of the office. Three tests hand such a script to a runner with SetProgram, while the first names
// a path that does not exist through the environment and goes through WriteFormattedDocument. The
// last two also look at what happens during the wait, namely that child processes die with the
// program and that windows ignore input.
class LibreOfficeRunnerTest : public QObject {
    Q_OBJECT

private:
    // Shared by the whole run and not emptied between tests, so each test has to use file names of
    // its own.
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString script(const QString& name, const QByteArray& body)
    {
        const QString file = path(name);
        writeBytes(file, "#!/bin/sh\n" + body + "\n");
        // The runner starts the file as a program, so without the execute bit a test would see a
        // failed start instead of the behaviour in the script.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Runs after a failed test too, so the bad path cannot leak into the next one.
    void cleanup() { qunsetenv("QUILLET_LIBREOFFICE"); }

    void missingLibreOfficeIsAFailure()
    {
        qputenv("QUILLET_LIBREOFFICE", QFile::encodeName(path(QStringLiteral("no-such-office"))));
        const QString target = path(QStringLiteral("Export1.Doc"));
        // Old contents in the target show that a failed save leaves an existing document alone.
        writeBytes(target, "old");
        QString error;
        QVERIFY(!WriteFormattedDocument(QStringLiteral("text"), kFormatWord97, target, &error));
        QVERIFY2(error.contains(QStringLiteral("LibreOffice is not installed")), qPrintable(error));
        QCOMPARE(readBytes(target), QByteArray("old"));
    }

    // LibreOffice exits with status 0 when it could not convert: only its output counts.
    void noOutputIsAFailure()
    {
        LibreOfficeRunner runner;
        runner.SetProgram(script(QStringLiteral("silent-office"), "exit 0"));
        const QString target = path(QStringLiteral("silent.doc"));
        QString error;
        QVERIFY(!runner.WriteWord97(QStringLiteral("text"), target, &error));
        QVERIFY2(error.contains(QStringLiteral("could not write")), qPrintable(error));
        QVERIFY(!QFile::exists(target));
    }

    void overTheTimeLimitIsKilledWithItsChildren()
    {
        const QString pidFile = path(QStringLiteral("office.pid"));
        LibreOfficeRunner runner;
        // Like LibreOffice's launcher, it waits for a child that does the work.
        runner.SetProgram(script(QStringLiteral("hanging-office"),
                                 "sleep 60 &\necho $! > '" + QFile::encodeName(pidFile) + "'\nwait"));
        runner.SetTimeLimit(500);
        QElapsedTimer clock;
        clock.start();
        QString error;
        QVERIFY(!runner.WriteWord97(QStringLiteral("text"), path(QStringLiteral("slow.doc")), &error));
        QVERIFY2(error.contains(QStringLiteral("did not finish")), qPrintable(error));
        // The child sleeps for 60 seconds and the limit is half a second, so finishing under 30
        // shows that the runner did not wait the child out.
        QVERIFY(clock.elapsed() < 30000);
        // This is the sleep's process id, not the shell's. An empty file gives 0, which the next
        // check catches.
        const pid_t pid = pid_t(readBytes(pidFile).trimmed().toInt());
        QVERIFY(pid > 0);
        // Gone, or a zombie left for whoever adopts it to reap.
        const auto running = [pid] {
            // The state letter follows the command name, which is in parentheses and may itself
            // contain some, hence the search from the end. In "123 (sleep) S 1" it yields "S". An
            // empty read counts as gone.
            const QByteArray stat = readBytes(QStringLiteral("/proc/%1/stat").arg(pid));
            return !stat.isEmpty() && !stat.mid(stat.lastIndexOf(')') + 2, 1).startsWith('Z');
        };
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 5000);
    }

    // While LibreOffice runs, timers and painting go on but keys and closing do not.
    void windowsTakeNoInputMeanwhile()
    {
        QLineEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &edit, [&ticks] { ++ticks; });
        ticker.start(50);
        // Fires 300 ms into the script's one second, so the typing and the close arrive while
        // WriteWord97 is still waiting.
        QTimer::singleShot(300, &edit, [&edit] {
            QTest::keyClicks(&edit, QStringLiteral("typed"));
            edit.close();
        });
        LibreOfficeRunner runner;
        runner.SetProgram(script(QStringLiteral("busy-office"), "sleep 1"));
        QString error;
        QVERIFY(!runner.WriteWord97(QStringLiteral("text"), path(QStringLiteral("busy.doc")), &error));
        // One second at 50 ms a tick gives about 20, so more than 5 leaves room for a slow
        // machine.
        QVERIFY(ticks > 5);
        QCOMPARE(edit.text(), QString());
        QVERIFY(edit.isVisible());
        // The same typing works once the call has returned, so the block on input is lifted even
        // after a failure.
        QTest::keyClicks(&edit, QStringLiteral("later"));
        QCOMPARE(edit.text(), QStringLiteral("later"));
    }
};

QTEST_MAIN(LibreOfficeRunnerTest)
#include "tst_libreofficerunner.moc"
