/*
 * Runs the mail backend against a Python server that plays one scenario per test, and checks that
 * each operation ends with the expected result or error text. A test starts a HostileServer,
 * queues answers in the scripted question object, signs on and then fetches, loads or sends; the
 * server's event log tells afterwards what the client did on the wire. Certificates and the
 * scratch folder are made once for the run, while init() builds a new home, answers, context and
 * backend for each test and data row. Tests that change limits or trust anchors do so on the
 * context before they sign on.
 */
#include "mail/system/MailAccount.h"
#include "mail/system/MailBackend.h"
#include "mail/system/MailLimits.h"
#include "mail/system/MailMime.h"

#include "MailFixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QWidget>
#include <QtTest>

using namespace quillet;

namespace {

// tests/mail/hostile_server.py playing one scenario on a free port of 127.0.0.1.
class HostileServer {
public:
    // Blocks until the script has printed its port or the wait has failed. After a failure port
    // stays 0, which is why the tests check it with QVERIFY before they connect.
    HostileServer(const QString& scenario, const test::TestCertificates& certs, const QString& dir)
        : m_log(dir + QLatin1Char('/') + scenario + QStringLiteral(".log"))
    {
        // The log is named after the scenario and lies in a folder shared by the whole run, so
        // lines left under that name would count as events of this server.
        QFile::remove(m_log);
        // Standard error goes straight to the test's own output, which leaves standard output to
        // the PORT line read below.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(QUILLET_MAIL_TEST_DIR "/hostile_server.py"), scenario,
                         certs.path(QStringLiteral("server.pem")), certs.path(QStringLiteral("server.key")), m_log});
        if (!m_process.waitForStarted(10000))
            return;
        // waitForReadyRead() returns false on a timeout or when the process ends, and either stops
        // the loop. The 15 seconds hold for each wait, so a line that arrives in pieces can take
        // longer in all.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(15000)) {
        }
        // "PORT 40123" gives 40123 from the sixth character on. Text that is no number gives 0,
        // the same value as a server that did not start.
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("PORT "))
            port = line.mid(5).toInt();
    }
    ~HostileServer()
    {
        // processId() is 0 once the process has ended, and kill(0, SIGTERM) would signal the whole
        // process group, this test included.
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGTERM);
        // The script gets ten seconds to end by itself before it is killed. Waiting again after
        // kill() lets QProcess collect the process before it is destroyed.
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    // What the clients did, one event a line.
    QStringList events() const
    {
        // Empty parts are skipped so that the newline at the end of the log does not add an event.
        return QString::fromUtf8(test::readBytes(m_log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    int port = 0;

private:
    QString m_log;
    QProcess m_process;
};

} // namespace

class TestHostileServers : public QObject {
    Q_OBJECT

private:
    QTemporaryDir scratch;
    std::unique_ptr<test::TestCertificates> certs;
    std::unique_ptr<test::TempHome> home;
    std::unique_ptr<test::ScriptedMailQuestions> answers;
    std::shared_ptr<MailContext> context;
    std::unique_ptr<MailBackend> backend;
    QWidget owner;

    // The logon dialog's answer for an IMAP account on this machine. The security given has to
    // suit the scenario, such as Tls for "imap-tls" and None for the servers that speak plain
    // text.
    LogonAnswer imapAnswer(int port, MailSecurity security)
    {
        LogonAnswer a;
        a.account = MailAccount::Defaults();
        a.account.useImap = true;
        a.account.imap.host = QStringLiteral("127.0.0.1");
        a.account.imap.port = port;
        a.account.imap.security = security;
        a.account.imap.userName = QStringLiteral("tester");
        a.imapPassword = QStringLiteral("secret");
        a.account.yourAddress = QStringLiteral("tester@example.org");
        return a;
    }

    // The logon dialog's answer for outgoing mail by SMTP. Signing on fails when the mail folder
    // is missing, so the path points at the empty Maildir that initTestCase() made.
    LogonAnswer smtpAnswer(int port, MailSecurity security)
    {
        LogonAnswer a;
        a.account = MailAccount::Defaults();
        a.account.maildirPath = scratch.filePath(QStringLiteral("Maildir"));
        a.account.useSmtp = true;
        a.account.smtp.host = QStringLiteral("127.0.0.1");
        a.account.smtp.port = port;
        a.account.smtp.security = security;
        a.account.smtp.userName = QStringLiteral("tester");
        a.smtpPassword = QStringLiteral("secret");
        a.account.yourAddress = QStringLiteral("tester@example.org");
        return a;
    }

    // The answer has to be queued before SignOn(), which asks for it during the call; with nothing
    // queued the question counts as cancelled.
    MailStatus signOn(test::ScriptedMailQuestions& mail, const LogonAnswer& answer)
    {
        mail.logons.append(answer);
        return backend->SignOn(true, &owner);
    }

    // Queues what the user would enter in the send dialog, then sends. Subject and body are the
    // same in the answer and in the draft, so the tests do not depend on which of the two the
    // backend takes.
    MailStatus send(test::ScriptedMailQuestions& mail)
    {
        mail.sends.append(
            SendAnswer{QStringLiteral("ann@example.org"), {}, {}, QStringLiteral("s"), QStringLiteral("body\n")});
        return backend->Send(OutgoingMail{QStringLiteral("s"), QStringLiteral("body\n")}, &owner);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // When a check in initTestCase() fails, Qt Test runs none of the test functions, so they
        // may rely on the folders and certificates.
        QVERIFY(scratch.isValid());
        // mkpath() makes missing parents too, so "Maildir/new" also creates Maildir. The certs
        // folder has to exist before TestCertificates is given its path.
        for (const char* sub : {"certs", "logs", "Maildir/new", "Maildir/cur", "Maildir/tmp"})
            QDir(scratch.path()).mkpath(QLatin1String(sub));
        certs = std::make_unique<test::TestCertificates>(scratch.filePath(QStringLiteral("certs")));
        QVERIFY2(certs->ok, "openssl could not make the test certificates");
    }
    void init()
    {
        // The home comes first because the cache path is taken from it. The test CA is handed over
        // as an extra trust anchor; slowAnswerToTheCertificateIsNotCounted() takes it away again
        // to have the certificate question asked.
        home = std::make_unique<test::TempHome>();
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home->path(QStringLiteral("cache"))));
        answers = std::make_unique<test::ScriptedMailQuestions>();
        context = answers->Context(certs->path(QStringLiteral("ca.pem")));
        backend = MakeRealMailBackend(context);
    }
    void cleanup()
    {
        // The reverse of the order in init(): the backend was built on the context, the context
        // came from answers, and the home folder goes last.
        backend.reset();
        context.reset();
        answers.reset();
        home.reset();
    }

    // A message the server gives no date (INTERNALDATE NIL) is listed with none, not 1970.
    void imapNilDateIsListedWithoutADate()
    {
        HostileServer server(QStringLiteral("imap-nil-date"), *certs, scratch.filePath(QStringLiteral("logs")));
        QVERIFY(server.port);
        test::ScriptedMailQuestions& mail = *answers;
        QVERIFY(signOn(mail, imapAnswer(server.port, MailSecurity::None)));
        QVector<MailMessage> messages;
        const MailStatus s = backend->FetchUnread(messages);
        QVERIFY2(s, qPrintable(s.error));
        QCOMPARE(messages.size(), 2);
        // section('/', 1) is all that follows the first slash of the key, so the test leaves the
        // part before it open.
        QCOMPARE(messages[0].key.section(QLatin1Char('/'), 1), QStringLiteral("1"));
        QCOMPARE(messages[0].dateReceived, QString());
        QCOMPARE(messages[0].origDisplayName, QStringLiteral("Ann"));
        // 1721184265 is 17 July 2024, 02:44:25 UTC. Formatting the expected value with the same
        // function keeps the test independent of the machine's time zone.
        QCOMPARE(messages[1].dateReceived, mailmime::FormatReceived(1721184265));
    }

    // A reply nested deeper than any real one is refused, not followed down the stack.
    void imapDeepNestingIsAProtocolError()
    {
        HostileServer server(QStringLiteral("imap-deep"), *certs, scratch.filePath(QStringLiteral("logs")));
        QVERIFY(server.port);
        test::ScriptedMailQuestions& mail = *answers;
        // The nested reply already comes during the sign-on, so no fetch is needed to meet it.
        const MailStatus s = signOn(mail, imapAnswer(server.port, MailSecurity::None));
        QVERIFY(!s);
        QVERIFY2(s.error.contains(QStringLiteral("sent a reply that is not valid IMAP")), qPrintable(s.error));
    }

    // TLS 1.0 and 1.1 are refused, whatever the server offers.
    void oldTlsIsRefused_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("IMAP") << "imap-tls-old";
        QTest::newRow("SMTP") << "smtp-tls-old";
    }
    void oldTlsIsRefused()
    {
        QFETCH(QString, scenario);
        HostileServer server(scenario, *certs, scratch.filePath(QStringLiteral("logs")));
        QVERIFY(server.port);
        test::ScriptedMailQuestions& mail = *answers;
        MailStatus s;
        // IMAP connects while signing on, but an SMTP account signs on without an error and meets
        // its server when a message is sent. The call that has to fail therefore differs.
        if (scenario.startsWith(QLatin1String("imap"))) {
            s = signOn(mail, imapAnswer(server.port, MailSecurity::Tls));
        } else {
            QVERIFY(signOn(mail, smtpAnswer(server.port, MailSecurity::Tls)));
            s = send(mail);
        }
        QVERIFY(!s);
        QVERIFY2(s.error.contains(QStringLiteral("No secure connection")), qPrintable(s.error));
        // Commands the client sent are logged with the prefix "imap " or "smtp ". Their absence
        // shows that it gave up before sending a command, and so before any login.
        const QString events = server.events().join(QLatin1Char('\n'));
        QVERIFY2(!events.contains(QStringLiteral("imap ")) && !events.contains(QStringLiteral("smtp ")),
                 qPrintable(events));
    }

    // A server that trickles a byte now and then is never silent, yet a whole operation ends
    // at its deadline.
    void tricklingServerStopsAtTheDeadline_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("IMAP") << "imap-trickle";
        QTest::newRow("SMTP") << "smtp-trickle";
    }
    void tricklingServerStopsAtTheDeadline()
    {
        QFETCH(QString, scenario);
        MailLimits limits;
        // Both deadlines are set to 2 seconds, so the error text names the same time whichever of
        // them governs the fetch or the send.
        limits.operationMs = 2000;
        limits.transferMs = 2000;
        context->SetLimits(limits);
        HostileServer server(scenario, *certs, scratch.filePath(QStringLiteral("logs")));
        QVERIFY(server.port);
        test::ScriptedMailQuestions& mail = *answers;
        MailStatus s;
        if (scenario.startsWith(QLatin1String("imap"))) {
            QVERIFY(signOn(mail, imapAnswer(server.port, MailSecurity::None)));
            QVector<MailMessage> messages;
            s = backend->FetchUnread(messages);
        } else {
            QVERIFY(signOn(mail, smtpAnswer(server.port, MailSecurity::None)));
            s = send(mail);
        }
        QVERIFY(!s);
        QVERIFY2(s.error.contains(QStringLiteral("did not finish within 2 seconds")), qPrintable(s.error));
    }

    // The time the user takes over the certificate question is not the server's.
    void slowAnswerToTheCertificateIsNotCounted()
    {
        // The answer below takes 2500 ms, longer than either 1000 ms limit, so the sign-on could
        // not succeed if that time were counted.
        MailLimits limits;
        limits.operationMs = 1000;
        limits.silenceMs = 1000;
        context->SetLimits(limits);
        context->SetExtraTrustAnchors(QString());
        HostileServer server(QStringLiteral("imap-tls"), *certs, scratch.filePath(QStringLiteral("logs")));
        QVERIFY(server.port);
        test::ScriptedMailQuestions& mail = *answers;
        int asked = 0;
        mail.answerCertificate = [&](const CertificateQuestion&) {
            ++asked;
            QThread::msleep(2500);
            return true;
        };
        const MailStatus s = signOn(mail, imapAnswer(server.port, MailSecurity::Tls));
        QVERIFY2(s, qPrintable(s.error));
        // One question is enough for the whole sign-on: the answer holds and is not asked for
        // again.
        QCOMPARE(asked, 1);
    }

    // A server that stops answering is not asked again on a new connection: that only
    // doubles the wait.
    void silentServerIsAskedOnce()
    {
        MailLimits limits;
        limits.silenceMs = 1000;
        context->SetLimits(limits);
        HostileServer server(QStringLiteral("imap-silent"), *certs, scratch.filePath(QStringLiteral("logs")));
        QVERIFY(server.port);
        test::ScriptedMailQuestions& mail = *answers;
        QVERIFY(signOn(mail, imapAnswer(server.port, MailSecurity::None)));
        QVector<MailMessage> messages;
        const MailStatus s = backend->FetchUnread(messages);
        QVERIFY(!s);
        QVERIFY2(s.error.contains(QStringLiteral("did not answer in time")), qPrintable(s.error));
        // count() compares whole lines, so this is the number of connections the server logged.
        QCOMPARE(server.events().count(QStringLiteral("connection")), 1);
    }

    // A reply holds what its command can need: a flood of untagged lines, header literals
    // far beyond two messages' worth, or one message after another for one body fail with a
    // reason instead of piling up in memory.
    void floodingServerIsCut_data()
    {
        QTest::addColumn<QString>("scenario");
        // True where the list is still fetched normally and the flood comes with LoadMessage();
        // false where FetchUnread() itself has to fail.
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("expected");
        QTest::newRow("untagged lines") << "imap-flood" << false << "sent more than this program accepts for one reply";
        QTest::newRow("header literals") << "imap-headers" << false
                                         << "sent more than this program accepts for one reply";
        QTest::newRow("body literals") << "imap-bodies" << true << "sent more than this program accepts for one reply";
    }
    void floodingServerIsCut()
    {
        QFETCH(QString, scenario);
        QFETCH(bool, open);
        QFETCH(QString, expected);
        MailLimits limits;
        // 8u << 20 is 8,388,608 bytes, or 8 MiB.
        limits.messageBytes = 8u << 20;
        context->SetLimits(limits);
        HostileServer server(scenario, *certs, scratch.filePath(QStringLiteral("logs")));
        QVERIFY(server.port);
        test::ScriptedMailQuestions& mail = *answers;
        QVERIFY(signOn(mail, imapAnswer(server.port, MailSecurity::None)));
        QVector<MailMessage> messages;
        MailStatus s = backend->FetchUnread(messages);
        if (open) {
            QVERIFY2(s, qPrintable(s.error));
            QCOMPARE(messages.size(), 2);
            s = backend->LoadMessage(messages[0]);
        }
        QVERIFY(!s);
        QVERIFY2(s.error.contains(expected), qPrintable(s.error));
        // The server logs this line once it has got rid of the whole flood. Without it, the client
        // must have hung up part of the way through.
        QVERIFY(!server.events().contains(QStringLiteral("flood sent in full")));
        // Asking again on a new connection would only bring the flood again.
        QCOMPARE(server.events().count(QStringLiteral("connection")), 1);
    }

    // Bytes that came in plain text right behind the STARTTLS answer are not answers from
    // inside TLS: an injected "250" must not make a refused message look sent.
    void smtpRefusesBytesSentBeforeTls_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("injected reply") << "smtp-inject";
        QTest::newRow("injected EHLO answer") << "smtp-inject-ehlo";
    }
    void smtpRefusesBytesSentBeforeTls()
    {
        QFETCH(QString, scenario);
        HostileServer server(scenario, *certs, scratch.filePath(QStringLiteral("logs")));
        QVERIFY(server.port);
        test::ScriptedMailQuestions& mail = *answers;
        QVERIFY(signOn(mail, smtpAnswer(server.port, MailSecurity::StartTls)));
        const MailStatus s = send(mail);
        QVERIFY(!s);
        QVERIFY2(s.error.contains(QStringLiteral("sent data before the secure connection began")), qPrintable(s.error));
        // The events are joined so that a line which merely begins with "smtp MAIL" is found too.
        // None may appear, since the client has to stop before it offers the message.
        QVERIFY2(!server.events().join(QLatin1Char('\n')).contains(QStringLiteral("smtp MAIL")),
                 qPrintable(server.events().join(QLatin1Char('\n'))));
    }

    // What the server offers before TLS may be forged: EHLO is asked again inside it, and the
    // login follows the answer given there.
    void smtpAsksEhloAgainInsideTls()
    {
        HostileServer server(QStringLiteral("smtp-starttls"), *certs, scratch.filePath(QStringLiteral("logs")));
        QVERIFY(server.port);
        test::ScriptedMailQuestions& mail = *answers;
        QVERIFY(signOn(mail, smtpAnswer(server.port, MailSecurity::StartTls)));
        const MailStatus s = send(mail);
        QVERIFY2(s, qPrintable(s.error));
        const QStringList events = server.events();
        QVERIFY2(events.contains(QStringLiteral("smtp EHLO in TLS")), qPrintable(events.join(QLatin1Char('\n'))));
        QVERIFY2(events.contains(QStringLiteral("smtp AUTH PLAIN")), qPrintable(events.join(QLatin1Char('\n'))));
        // The rest of this line is left open, so the joined text is searched instead of comparing
        // whole events.
        QVERIFY2(events.join(QLatin1Char('\n')).contains(QStringLiteral("smtp message of")),
                 qPrintable(events.join(QLatin1Char('\n'))));
    }
};

// With Qt Widgets in use QTEST_MAIN creates a QApplication, which has to exist before the owner
// widget is constructed.
QTEST_MAIN(TestHostileServers)
#include "tst_hostileservers.moc"
