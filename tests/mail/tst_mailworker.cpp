/*
 * Checks that mail work leaves the caller's event loop turning and that a fetch from a mute IMAP
 * server ends with an error instead of hanging. One test drives the worker directly with a job
 * that can finish only if timer events get through. The other two sign on through a session, using
 * a scripted logon that points at a local listener, and read the status that comes back. The slots
 * run in declaration order.
 */
#include "mail/MAPISession.h"
#include "mail/system/MailAccount.h"
#include "mail/system/MailBackend.h"
#include "mail/system/MailWorker.h"

#include "MailFixtures.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <atomic>

using namespace quillet;

namespace {

// A server that takes connections and never says a word.
class SilentServer {
public:
    SilentServer()
    {
        // Port 0 lets the system pick a free port, so the real number can be read only after
        // listen().
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        port = m_server.serverPort();
    }
    int port = 0;

private:
    QTcpServer m_server;
};

LogonAnswer imapAt(int port)
{
    LogonAnswer a;
    a.account = MailAccount::Defaults();
    a.account.useImap = true;
    a.account.imap.host = QStringLiteral("127.0.0.1");
    a.account.imap.port = port;
    a.account.imap.security = MailSecurity::None;
    a.account.imap.userName = QStringLiteral("tester");
    a.imapPassword = QStringLiteral("secret");
    return a;
}

} // namespace

class TestMailWorker : public QObject {
    Q_OBJECT

private:
    test::TempHome home;
    QWidget owner;

private Q_SLOTS:
    void eventsAreHandledWhileAJobRuns()
    {
        MailWorker worker;
        // Atomic because the timer's handler writes it while the job polls it from the worker's
        // side.
        std::atomic<bool> release{false};
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (++ticks == 3)
                release = true;
        });
        timer.start(10);
        // The job spins until the third tick sets the flag, so Run can return only if timeouts are
        // delivered meanwhile.
        QVERIFY(worker.Run([&] {
            while (!release)
                QThread::msleep(1);
        }));
        QVERIFY(ticks >= 3);
    }

    void aSilentServerTimesOut()
    {
        SilentServer silent;
        test::ScriptedMailQuestions mail;
        MailSystem system;
        system.SetBackend(MakeRealMailBackend(mail.Context()));
        // The scripted answer must be queued before SetAction, which needs it to log on.
        mail.logons.append(imapAt(silent.port));
        MAPISession session(system, &owner);
        session.LogonUI = true;
        const MailStatus s = session.SetAction(1);
        QVERIFY(!s);
        QVERIFY2(s.error.contains(QStringLiteral("did not answer in time")), qPrintable(s.error));
        system.SetBackend(nullptr);
    }

    // Last: the application's exit stays in force for the rest of this program.
    void endingTheProgramEndsAFetchAtOnce()
    {
        SilentServer silent;
        test::ScriptedMailQuestions mail;
        MailSystem system;
        system.SetBackend(MakeRealMailBackend(mail.Context()));
        mail.logons.append(imapAt(silent.port));
        MAPISession session(system, &owner);
        session.LogonUI = true;
        // Fires from the event loop about 200 ms later, while SetAction is still waiting on the
        // server.
        QTimer::singleShot(200, [] { QCoreApplication::exit(0); });
        const MailStatus s = session.SetAction(1);
        QVERIFY(!s);
        QVERIFY2(s.error.contains(QStringLiteral("program is ending")), qPrintable(s.error));
        // Nothing waits for the stuck connection: the mail system goes at once.
        system.SetBackend(nullptr);
    }
};

QTEST_MAIN(TestMailWorker)
#include "tst_mailworker.moc"
