/*
 * Runs the real mail backend against servers started on this computer: a Dovecot for reading and
 * five SMTP servers that differ in encryption, login and recipient limit. They start once and
 * serve every test, so the inbox is emptied before each test and SMTP deliveries are counted from
 * a number taken beforehand. Each test has its own home, scripted answers, context and MailSystem.
 * It queues its answers, signs on through MAPISession or a mail window, reads or sends, and then
 * compares the result with what the servers hold.
 */
#include "app/Quillet.h"
#include "mail/Form1.h"
#include "mail/MAPIMessages.h"
#include "mail/MAPISession.h"
#include "mail/MailCommands.h"
#include "mail/Sendmsg.h"
#include "mail/system/MailAccount.h"
#include "mail/system/MailBackend.h"
#include "mail/system/MailMime.h"
#include "threed/SSCommand.h"

#include "MailFixtures.h"
#include "MailWindowFixture.h"
#include "TestSupport.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <QtTest>

#include <utime.h>

using namespace quillet;
using quillet::test::attachmentsOf;
using quillet::test::readBytes;

namespace {

// Sender and subject go into the header unchanged, so text outside ASCII must come already
// encoded. There is no Date line, and the body brings its own line ends.
QByteArray message(const QByteArray& from, const QByteArray& subject, const QByteArray& body)
{
    return "From: " + from + "\r\nTo: tester@example.org\r\nSubject: " + subject +
           "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body;
}

} // namespace

// Members live for two different spans: the scratch directory, certificates and servers last for
// the whole run, while init makes the home, answers, context and system anew.
class TestMailServers : public QObject {
    Q_OBJECT

private:
    // Declared before the servers and so destroyed after them; their files and logs lie in it.
    QTemporaryDir scratch;
    std::unique_ptr<test::TestCertificates> certs;
    std::unique_ptr<test::Dovecot> dovecot;
    // One server for each way of connecting. The last two are used with STARTTLS and a user name,
    // and smtpHundred also takes at most 100 recipients in a transaction.
    std::unique_ptr<test::SmtpServer> smtpPlain, smtpStartTls, smtpTls, smtpLogin, smtpHundred;
    // The account file is kept here, so a certificate trusted in one test is unknown in the next.
    std::unique_ptr<test::TempHome> home;
    QWidget owner;
    std::unique_ptr<test::ScriptedMailQuestions> answers;
    // The backend keeps looking at this object, which lets a test change the trust anchors or the
    // sendmail command after init.
    std::shared_ptr<MailContext> context;
    std::unique_ptr<MailSystem> system;

    // The password is a field of the answer and not of the account, the part that is written to
    // disk.
    LogonAnswer imapAnswer(const QString& host, int port, MailSecurity security,
                           const QString& password = QStringLiteral("secret"))
    {
        LogonAnswer a;
        a.account = MailAccount::Defaults();
        a.account.useImap = true;
        a.account.imap.host = host;
        a.account.imap.port = port;
        a.account.imap.security = security;
        a.account.imap.userName = QStringLiteral("tester");
        a.imapPassword = password;
        a.account.yourName = QString::fromUtf8("Zoë Tester");
        a.account.yourAddress = QStringLiteral("tester@example.org");
        return a;
    }

    LogonAnswer smtpAnswer(int port, MailSecurity security)
    {
        LogonAnswer a;
        a.account = MailAccount::Defaults();
        // Reads the folder that Dovecot serves directly as files, so signing on with this answer
        // contacts no server.
        a.account.maildirPath = dovecot->maildir();
        a.account.useSmtp = true;
        a.account.smtp.host = QStringLiteral("127.0.0.1");
        a.account.smtp.port = port;
        a.account.smtp.security = security;
        // With no user name the send does not log in. Tests against a server with a login put the
        // name back.
        a.account.smtp.userName.clear();
        a.account.yourName = QString::fromUtf8("Zoë Tester");
        a.account.yourAddress = QStringLiteral("tester@example.org");
        return a;
    }

    // The questions are a parameter because one test brings its own in place of the member. The
    // backend set on system must have been made from the context of those same questions, or the
    // queued answer is never found.
    MailStatus signOn(test::ScriptedMailQuestions& mail, const LogonAnswer& answer)
    {
        mail.logons.append(answer);
        // The session object ends with this function, but the sign-on remains in system, where a
        // MAPIMessages made later finds it.
        MAPISession session(*system, &owner);
        session.LogonUI = true;
        session.DownloadMail = false;
        return session.SetAction(1);
    }

    // Deletes the message files directly, without telling Dovecot, which sees the change when it
    // next looks at the folder.
    void clearInbox()
    {
        for (const char* sub : {"new", "cur"}) {
            QDir d(dovecot->maildir() + QLatin1Char('/') + QLatin1String(sub));
            // The names are listed before the loop starts, so removing files does not disturb it.
            for (const QString& n : d.entryList(QDir::Files))
                d.remove(n);
        }
    }

    // Dovecot takes the received date of a Maildir message from the file's modification time, so
    // setting that time decides the date and with it the order in the list.
    void deliverAt(const QString& name, const QByteArray& bytes, qint64 when, bool seen = false)
    {
        dovecot->deliver(name, bytes, seen);
        // Has to match the name under which deliver stores the file: "3.M3.test" becomes
        // new/3.M3.test, or cur/3.M3.test:2,S when seen, where S is the Maildir flag for a read
        // message.
        const QString path =
            dovecot->maildir() + (seen ? QString(QStringLiteral("/cur/") + name + QStringLiteral(":2,S"))
                                       : QString(QStringLiteral("/new/") + name));
        struct utimbuf t {
            time_t(when), time_t(when)
        };
        ::utime(QFile::encodeName(path).constData(), &t);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        // The server's own users (as root: dovecot, nobody) must reach its files.
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
        // QTemporaryDir makes a directory that only its owner can enter, which would shut out a
        // server running as another user.
        QFile::setPermissions(scratch.path(), open);
        QDir(scratch.path()).mkpath(QStringLiteral("certs"));
        certs = std::make_unique<test::TestCertificates>(scratch.filePath(QStringLiteral("certs")));
        QVERIFY2(certs->ok, "openssl could not make the test certificates");
        QDir(scratch.path()).mkpath(QStringLiteral("dovecot"));
        // Set explicitly, because the mode of a directory made by mkpath depends on the umask.
        QFile::setPermissions(scratch.filePath(QStringLiteral("dovecot")), open);
        dovecot = std::make_unique<test::Dovecot>(scratch.filePath(QStringLiteral("dovecot")), *certs);
        // Read before the check, so that a failed start shows Dovecot's own reason in the test
        // output.
        const QByteArray logs = readBytes(scratch.filePath(QStringLiteral("dovecot/dovecot.log"))) +
                                readBytes(scratch.filePath(QStringLiteral("dovecot/dovecot.out")));
        QVERIFY2(dovecot->ok, logs.constData());
        // Each entry holds a pointer to the member it fills, the kind of server, and a name that
        // serves both as its directory and as the message when it fails to start.
        for (auto [slot, kind, name] :
             {std::tuple{&smtpPlain, test::SmtpServer::Plain, "smtp-plain"},
              std::tuple{&smtpStartTls, test::SmtpServer::StartTls, "smtp-starttls"},
              std::tuple{&smtpTls, test::SmtpServer::Tls, "smtp-tls"},
              std::tuple{&smtpLogin, test::SmtpServer::Login, "smtp-login"},
              std::tuple{&smtpHundred, test::SmtpServer::LoginHundredRecipients, "smtp-hundred"}}) {
            QDir(scratch.path()).mkpath(QLatin1String(name));
            *slot = std::make_unique<test::SmtpServer>(scratch.filePath(QLatin1String(name)), kind, *certs);
            QVERIFY2((*slot)->ok, name);
        }
    }
    void cleanupTestCase()
    {
        // The servers are stopped here, while the certificates and the scratch directory they use
        // still exist.
        smtpPlain.reset();
        smtpStartTls.reset();
        smtpTls.reset();
        smtpLogin.reset();
        smtpHundred.reset();
        dovecot.reset();
    }
    void init()
    {
        home = std::make_unique<test::TempHome>();
        // A value inherited from the environment would take precedence over the new home, and
        // cached data could then pass from one test to the next.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home->path(QStringLiteral("cache"))));
        // Also needed between the rows of one test, since each row delivers its messages afresh
        // under the same names.
        clearInbox();
        answers = std::make_unique<test::ScriptedMailQuestions>();
        // The test authority is given as an extra trust anchor; without it the servers'
        // certificates would be refused.
        context = answers->Context(certs->path(QStringLiteral("ca.pem")));
        system = std::make_unique<MailSystem>();
        system->SetBackend(MakeRealMailBackend(context));
    }
    void cleanup()
    {
        // The reverse of init, so that nothing outlives what it was made from.
        system.reset();
        context.reset();
        answers.reset();
        home.reset();
    }

    void imapListsOpensAndMarksRead_data()
    {
        // The enum travels as an int, so it needs no metatype declaration.
        QTest::addColumn<int>("security");
        QTest::newRow("TLS") << int(MailSecurity::Tls);
        QTest::newRow("STARTTLS") << int(MailSecurity::StartTls);
        QTest::newRow("None on this computer") << int(MailSecurity::None);
    }
    void imapListsOpensAndMarksRead()
    {
        QFETCH(int, security);
        const MailSecurity s = MailSecurity(security);
        // Delivered out of order on purpose: this one is 400 seconds later than the next, so it
        // must come second in the list although it arrived first.
        deliverAt(QStringLiteral("1.M1.test"), message("Late <late@example.org>", "Second", "two\r\n"), 1700000500);
        deliverAt(QStringLiteral("2.M2.test"),
                  message("=?UTF-8?Q?J=C3=BCrgen?= <j@example.org>", "=?UTF-8?B?w5xiZXI=?=", "first body\r\n"),
                  1700000100);
        // Already read, so it must be left out: three messages are delivered and two are listed.
        deliverAt(QStringLiteral("3.M3.test"), message("old@example.org", "Read", "x\r\n"), 1600000000, true);

        test::ScriptedMailQuestions& mail = *answers;
        // TLS from the first byte has a port of its own, while STARTTLS and no encryption share
        // the plain one.
        const int port = s == MailSecurity::Tls ? dovecot->imapsPort : dovecot->imapPort;
        const MailStatus signedOn = signOn(mail, imapAnswer(QStringLiteral("127.0.0.1"), port, s));
        QVERIFY2(signedOn, qPrintable(signedOn.error));
        // The certificate for this host is covered by the extra trust anchor, so there is nothing
        // to ask.
        QVERIFY(mail.certificatesAsked.isEmpty());
        MAPIMessages messages(*system, &owner);
        QVERIFY(messages.Fetch());
        QCOMPARE(messages.MsgCount(), 2);
        messages.SetMsgIndex(0);
        QCOMPARE(messages.MsgOrigDisplayName(), QString::fromUtf8("Jürgen"));
        QCOMPARE(messages.MsgSubject(), QString::fromUtf8("Über"));
        // The messages carry no Date line; this is the time that deliverAt put on the file.
        QCOMPARE(messages.MsgDateReceived(), mailmime::FormatReceived(1700000100));
        messages.SetMsgIndex(1);
        QCOMPARE(messages.MsgOrigDisplayName(), QStringLiteral("Late"));

        // Listing leaves every message unread.
        QVERIFY(messages.Fetch());
        QCOMPARE(messages.MsgCount(), 2);

        messages.SetMsgIndex(0);
        // Load fetches the text and marks the message as read, so the next Fetch lists one message
        // fewer.
        QVERIFY(messages.Load(messages.MsgKey()));
        QCOMPARE(messages.MsgNoteText(), QStringLiteral("first body\n"));
        QVERIFY(messages.Fetch());
        QCOMPARE(messages.MsgCount(), 1);

        // A message arriving, and one read elsewhere, are seen on the next check.
        deliverAt(QStringLiteral("4.M4.test"), message("new@example.org", "Newest", "n\r\n"), 1700000900);
        QVERIFY(messages.Fetch());
        QCOMPARE(messages.MsgCount(), 2);
        // The new message has the latest time and stands after the remaining unread one, at index
        // 1.
        messages.SetMsgIndex(1);
        QCOMPARE(messages.MsgSubject(), QStringLiteral("Newest"));
        // The server's own files show the \Seen flag once opened.
        QVERIFY(messages.Load(messages.MsgKey()));
        bool seenOnServer = false;
        // Dovecot keeps the flags at the end of the file name and may add text of its own before
        // them, so only the beginning and the final S are compared.
        for (const QString& n : QDir(dovecot->maildir() + QStringLiteral("/cur")).entryList(QDir::Files))
            seenOnServer = seenOnServer || (n.startsWith(QLatin1String("4.M4.test")) && n.endsWith(QLatin1Char('S')));
        QVERIFY(seenOnServer);
    }

    void imapAttachmentsComeWhole()
    {
        QByteArray big(5 * 1024 * 1024, '\0');
        // The pattern repeats every 253 bytes, which fits no power-of-two block size, so a lost or
        // swapped block shows up. It runs through the values 0 to 252, among them NUL, CR and LF.
        // The product stays below 687 million and fits an int.
        for (int i = 0; i < big.size(); ++i)
            big[i] = char((i * 131) % 253);
        QByteArray b64 = big.toBase64(), wrapped;
        // MIME allows 76 characters to a base64 line. The 5242880 bytes become 6990508 characters,
        // on 91981 lines.
        for (int i = 0; i < b64.size(); i += 76)
            wrapped += b64.mid(i, 76) + "\r\n";
        // The file name is percent-encoded UTF-8 in the filename* form, where %C3%9F is the letter
        // ß, so the saved name also tests the decoding.
        deliverAt(QStringLiteral("9.M9.test"),
                  "From: a@example.org\r\nSubject: Big\r\nMIME-Version: 1.0\r\n"
                  "Content-Type: multipart/mixed; boundary=Z\r\n\r\n--Z\r\nContent-Type: text/plain\r\n\r\n"
                  "see attached\r\n--Z\r\nContent-Type: application/octet-stream\r\n"
                  "Content-Disposition: attachment; filename*=UTF-8''gro%C3%9F.bin\r\n"
                  "Content-Transfer-Encoding: base64\r\n\r\n" +
                      wrapped + "--Z--\r\n",
                  1700000000);
        test::ScriptedMailQuestions& mail = *answers;
        QVERIFY(signOn(mail, imapAnswer(QStringLiteral("127.0.0.1"), dovecot->imapsPort, MailSecurity::Tls)));
        MAPIMessages messages(*system, &owner);
        QVERIFY(messages.Fetch());
        QCOMPARE(messages.MsgCount(), 1);
        messages.SetMsgIndex(0);
        QVERIFY(messages.Load(messages.MsgKey()));
        // The line end before a boundary belongs to the boundary, so the text comes back without
        // one.
        QCOMPARE(messages.MsgNoteText(), QStringLiteral("see attached"));
        QCOMPARE(int(attachmentsOf(messages).size()), 1);
        // The attachment is looked up again after this call, because its path is checked only once
        // the file has been saved.
        QVERIFY(messages.SaveAttachments(messages.MsgKey()));
        const MailAttachment attachment = attachmentsOf(messages).at(0);
        QCOMPARE(attachment.name, QString::fromUtf8("groß.bin"));
        QVERIFY(attachment.pathName.endsWith(QString::fromUtf8("/groß.bin")));
        QCOMPARE(readBytes(attachment.pathName), big);
    }

    void imapFailuresAreReadable_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("security");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wrong password") << "127.0.0.1" << 0 << "wrong" << int(MailSecurity::Tls)
                                        << "did not accept the user name or password";
        // Nothing listens on the port chosen for this row, so the connection itself fails, before
        // any certificate or password matters.
        QTest::newRow("unreachable") << "127.0.0.1" << -1 << "secret" << int(MailSecurity::Tls)
                                     << "could not be reached";
        QTest::newRow("None to another computer")
            << "192.0.2.1" << 143 << "secret" << int(MailSecurity::None) << "only to this computer";
    }
    void imapFailuresAreReadable()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, password);
        QFETCH(int, security);
        QFETCH(QString, expected);
        // The table writes 0 for Dovecot's TLS port and -1 for a port that nobody uses; both are
        // turned into real numbers here.
        if (port == 0)
            port = dovecot->imapsPort;
        if (port == -1)
            port = test::freePort();
        test::ScriptedMailQuestions& mail = *answers;
        const MailStatus s = signOn(mail, imapAnswer(host, port, MailSecurity(security), password));
        QVERIFY(!s);
        QVERIFY2(s.error.contains(expected), qPrintable(s.error));
        // This binds the wrong-password row: the text may say that the password was refused but
        // must not repeat it.
        QVERIFY(!s.error.contains(password) || password == QLatin1String("secret"));
    }

    void untrustedCertificatesAreRefused_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("systemStoreOnly");
        QTest::addColumn<QString>("reason");
        // The three hosts are loopback addresses of the same Dovecot, which shows a different
        // certificate on each; hence one port serves every row.
        QTest::newRow("forged chain") << "127.0.0.2" << false << "not signed by a certificate authority";
        QTest::newRow("wrong host name") << "127.0.0.3" << false << "another host name";
        // The certificate is the one that other tests accept, but here the extra trust anchor is
        // taken away.
        QTest::newRow("authority unknown to the system")
            << "127.0.0.1" << true << "not signed by a certificate authority";
    }
    void untrustedCertificatesAreRefused()
    {
        QFETCH(QString, host);
        QFETCH(bool, systemStoreOnly);
        QFETCH(QString, reason);
        // Must happen before signing on, since the certificate is checked during that connection.
        if (systemStoreOnly)
            context->SetExtraTrustAnchors(QString());
        test::ScriptedMailQuestions& mail = *answers;
        const MailStatus s = signOn(mail, imapAnswer(host, dovecot->imapsPort, MailSecurity::Tls));
        QVERIFY(!s);
        QVERIFY2(s.error.contains(QStringLiteral("certificate")) && s.error.contains(QStringLiteral("refused")),
                 qPrintable(s.error));
        // The scripted answer is no unless trustCertificates is set, so this one question leads to
        // the refusal.
        QCOMPARE(mail.certificatesAsked.size(), 1);
        const CertificateQuestion q = mail.certificatesAsked.first();
        QCOMPARE(q.host, host);
        QCOMPARE(q.port, dovecot->imapsPort);
        QVERIFY2(q.reason.contains(reason), qPrintable(q.reason));
        // The fingerprint is 32 bytes of two hex digits each with colons between them: 32 times 3,
        // less the colon missing at the end, makes 95 characters.
        QCOMPARE(q.fingerprint.size(), 32 * 3 - 1);
        // Refused stays refused for the run: no second question.
        mail.logons.append(imapAnswer(host, dovecot->imapsPort, MailSecurity::Tls));
        // A new session on the same system and context, so the refusal must be remembered outside
        // the session object.
        MAPISession session(*system, &owner);
        session.LogonUI = true;
        QVERIFY(!session.SetAction(1));
        QCOMPARE(mail.certificatesAsked.size(), 1);
        // Trusted certificates are saved on lines that begin with this word; a refusal must leave
        // none.
        QVERIFY(!readBytes(MailAccount::FilePath()).contains("trust."));
    }

    void trustedCertificateIsPinnedForThatServer()
    {
        deliverAt(QStringLiteral("1.M1.test"), message("a@example.org", "Pinned", "p\r\n"), 1700000000);
        {
            test::ScriptedMailQuestions& mail = *answers;
            // Answers the certificate question with yes, so signing on goes through although the
            // name does not match.
            mail.trustCertificates = true;
            const MailStatus s =
                signOn(mail, imapAnswer(QStringLiteral("127.0.0.3"), dovecot->imapsPort, MailSecurity::Tls));
            QVERIFY2(s, qPrintable(s.error));
            QCOMPARE(mail.certificatesAsked.size(), 1);
            MAPIMessages messages(*system, &owner);
            // Trust has to hold for the work after signing on as well, so a message is really
            // listed.
            QVERIFY(messages.Fetch());
            QCOMPARE(messages.MsgCount(), 1);
            const QByteArray file = readBytes(MailAccount::FilePath());
            // The pin is kept for host and port together, as trust.host:port=fingerprint, so
            // trusting one server says nothing about another on the same host.
            const QByteArray line = "trust.127.0.0.3:" + QByteArray::number(dovecot->imapsPort) + "=" +
                                    mail.certificatesAsked.first().fingerprint.toLatin1();
            QVERIFY2(file.contains(line), file.constData());
        }
        {
            // The next run trusts it without asking.
            test::ScriptedMailQuestions mail;
            // A new context and backend stand for a new run. Only the account file in the same
            // home connects them with the block before.
            system->SetBackend(MakeRealMailBackend(mail.Context(certs->path(QStringLiteral("ca.pem")))));
            QVERIFY(signOn(mail, imapAnswer(QStringLiteral("127.0.0.3"), dovecot->imapsPort, MailSecurity::Tls)));
            QVERIFY(mail.certificatesAsked.isEmpty());
        }
        {
            // A different certificate for that server asks again.
            MailAccount account = MailAccount::Load();
            const QString key = QStringLiteral("127.0.0.3:%1").arg(dovecot->imapsPort);
            // The saved pin is altered and not the server's certificate: the first byte becomes
            // 00, as AB:CD:EF would turn into 00:CD:EF.
            account.pinned[key] = QString(account.pinned.value(key)).replace(0, 2, QStringLiteral("00"));
            // Written before signing on, because the new backend knows the pins only from the
            // file.
            QVERIFY(account.Save());
            test::ScriptedMailQuestions mail;
            system->SetBackend(MakeRealMailBackend(mail.Context(certs->path(QStringLiteral("ca.pem")))));
            QVERIFY(!signOn(mail, imapAnswer(QStringLiteral("127.0.0.3"), dovecot->imapsPort, MailSecurity::Tls)));
            QCOMPARE(mail.certificatesAsked.size(), 1);
            // The question carries the old pin along, which lets the dialog say that the
            // certificate has changed instead of presenting it as new.
            QCOMPARE(mail.certificatesAsked.first().trustedBefore, account.pinned.value(key));
        }
    }

    void smtpSendsMimeWithBccOnlyInTheEnvelope_data()
    {
        QTest::addColumn<int>("security");
        QTest::newRow("None on this computer") << int(MailSecurity::None);
        QTest::newRow("STARTTLS") << int(MailSecurity::StartTls);
        QTest::newRow("TLS") << int(MailSecurity::Tls);
    }
    void smtpSendsMimeWithBccOnlyInTheEnvelope()
    {
        QFETCH(int, security);
        const MailSecurity s = MailSecurity(security);
        // A reference to the server that matches the row, so that its port and its stored messages
        // come from the same one.
        test::SmtpServer& server = s == MailSecurity::None       ? *smtpPlain
                                   : s == MailSecurity::StartTls ? *smtpStartTls
                                                                 : *smtpTls;
        // The server keeps messages from earlier tests, so only the increase means anything.
        const int before = server.received().size();
        test::ScriptedMailQuestions& mail = *answers;
        QVERIFY(signOn(mail, smtpAnswer(server.port, s)));
        // The second line is longer than 76 characters and has to be broken for sending and joined
        // again on reading; the umlauts force the encoding.
        const QString body =
            QString::fromUtf8("Grüße aus Köln.\nSecond line, a long one that goes past the seventy-six "
                              "characters of a quoted-printable line.\n");
        // The subject and body here differ from those set on compose below. What was typed must
        // reach the send question, and what the question returned must be what is mailed.
        mail.sends.append(SendAnswer{QStringLiteral("Ann <ann@example.org>, bob@example.org"),
                                     QStringLiteral("carol@example.org"), QStringLiteral("secret-bcc@example.org"),
                                     QString::fromUtf8("Grüße"), body});
        MAPIMessages compose(*system, &owner);
        compose.SetMsgIndex(-1);
        compose.SetMsgSubject(QStringLiteral("typed subject"));
        compose.SetMsgNoteText(QStringLiteral("typed body"));
        const MailStatus sent = compose.SetAction(2);
        QVERIFY2(sent, qPrintable(sent.error));
        QCOMPARE(mail.sendsAsked.size(), 1);
        QCOMPARE(mail.sendsAsked.first().subject, QStringLiteral("typed subject"));
        QCOMPARE(mail.sendsAsked.first().noteText, QStringLiteral("typed body"));

        QList<QByteArray> received = server.received();
        QCOMPARE(received.size(), before + 1);
        QByteArray got;
        // Looks for the message by its content, since its place in the list is not relied on. The
        // marks are the encoded body text and either spelling of an encoded subject.
        for (const QByteArray& r : received)
            if (r.contains("Gr=C3=BC=C3=9Fe") || r.contains("=?utf-8?") || r.contains("=?UTF-8?"))
                got = r;
        QVERIFY2(!got.isEmpty(), received.last().constData());
        // The stored copy may have LF or CRLF line ends, so the blank line after the header is
        // sought in both forms.
        const int headerEnd = got.indexOf("\n\n") >= 0 ? got.indexOf("\n\n") : got.indexOf("\r\n\r\n");
        const QByteArray header = got.left(headerEnd);
        // The second test covers a Bcc on the very first line, which has no line break before it.
        QVERIFY2(!header.contains("\nBcc:") && !header.startsWith("Bcc:"), header.constData());
        // The server notes the envelope recipients: the Bcc address is among them.
        QVERIFY2(header.contains("X-RcptTo:") && header.contains("secret-bcc@example.org"), header.constData());
        QVERIFY(!got.mid(headerEnd).contains("secret-bcc"));
        QVERIFY(header.contains("ann@example.org") && header.contains("carol@example.org"));
        QVERIFY(header.contains("tester@example.org"));
        QVERIFY(header.contains("Subject: =?"));
        QVERIFY(header.contains("charset=utf-8") || header.contains("charset=\"utf-8\"") || header.contains("UTF-8"));
        QVERIFY(header.contains("quoted-printable"));
        const std::string parsed = std::string(got.constData(), size_t(got.size()));
        QCOMPARE(mailmime::ParseMessage(parsed, false).noteText, body);
        QCOMPARE(mailmime::SummariseHeader(mailmime::HeaderOf(parsed)).subject, QString::fromUtf8("Grüße"));
        // The name comes from the account given at logon, not from the send question.
        QCOMPARE(mailmime::SummariseHeader(mailmime::HeaderOf(parsed)).sender, QString::fromUtf8("Zoë Tester"));
    }

    // A line of the message that is a single dot, or begins with one, does not end the data.
    void smtpKeepsLinesThatBeginWithADot()
    {
        const int before = smtpPlain->received().size();
        test::ScriptedMailQuestions& mail = *answers;
        QVERIFY(signOn(mail, smtpAnswer(smtpPlain->port, MailSecurity::None)));
        // In SMTP a line with a single dot ends the message, so the sender doubles a leading dot
        // and the server takes one away. The line "." travels as ".." and "..two dots" as "...two
        // dots", and both must come back as typed.
        const QString body = QStringLiteral("first\n.\n..two dots\n.one\nlast\n");
        mail.sends.append(SendAnswer{QStringLiteral("ann@example.org"), {}, {}, QStringLiteral("dots"), body});
        MAPIMessages compose(*system, &owner);
        compose.SetMsgIndex(-1);
        const MailStatus sent = compose.SetAction(2);
        QVERIFY2(sent, qPrintable(sent.error));
        const QList<QByteArray> received = smtpPlain->received();
        QCOMPARE(received.size(), before + 1);
        QByteArray got;
        // Other tests send to this server too, so the subject picks out this message.
        for (const QByteArray& r : received)
            if (r.contains("Subject: dots"))
                got = r;
        QVERIFY(!got.isEmpty());
        QCOMPARE(mailmime::ParseMessage(std::string(got.constData(), size_t(got.size())), false).noteText, body);
    }

    void smtpLogsInWithThePassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password") << "secret" << true;
        QTest::newRow("wrong password") << "guessed" << false;
    }
    void smtpLogsInWithThePassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        test::ScriptedMailQuestions& mail = *answers;
        LogonAnswer a = smtpAnswer(smtpLogin->port, MailSecurity::StartTls);
        // Puts back the user name that smtpAnswer clears, which makes the send log in.
        a.account.smtp.userName = QStringLiteral("tester");
        a.smtpPassword = password;
        // Succeeds even with the wrong password: reading is local, and the SMTP server is first
        // contacted by the send.
        QVERIFY(signOn(mail, a));
        const int before = smtpLogin->received().size();
        mail.sends.append(
            SendAnswer{QStringLiteral("ann@example.org"), {}, {}, QStringLiteral("s"), QStringLiteral("b")});
        MAPIMessages compose(*system, &owner);
        compose.SetMsgIndex(-1);
        const MailStatus s = compose.SetAction(2);
        QCOMPARE(bool(s), accepted);
        // A refused login must leave nothing on the server.
        QCOMPARE(smtpLogin->received().size(), before + (accepted ? 1 : 0));
        if (!accepted) {
            QVERIFY2(s.error.contains(QStringLiteral("user name or password")), qPrintable(s.error));
            QVERIFY(!s.error.contains(password));
        }
        // Holds for both rows: an accepted password is not written to the account file either.
        QVERIFY(!readBytes(MailAccount::FilePath()).contains(password.toUtf8()));
    }

    // A server that takes 100 recipients a transaction answers 452 to the 101st: the message
    // goes to the ones it took, and to the rest in further transactions, once to each.
    void recipientsPastTheServersLimitGetItInAFurtherTransaction()
    {
        test::ScriptedMailQuestions& mail = *answers;
        LogonAnswer a = smtpAnswer(smtpHundred->port, MailSecurity::StartTls);
        a.account.smtp.userName = QStringLiteral("tester");
        a.smtpPassword = QStringLiteral("secret");
        QVERIFY(signOn(mail, a));
        QStringList to, bcc, everyone;
        // 180 visible and 70 hidden recipients make 250, all different, so each can be counted by
        // itself.
        for (int i = 0; i < 180; ++i)
            to << QStringLiteral("to%1@example.org").arg(i);
        for (int i = 0; i < 70; ++i)
            bcc << QStringLiteral("hidden%1@example.org").arg(i);
        everyone = to + bcc;
        const int before = smtpHundred->received().size();
        mail.sends.append(SendAnswer{to.join(QStringLiteral(", ")),
                                     {},
                                     bcc.join(QStringLiteral(", ")),
                                     QStringLiteral("To very many"),
                                     QStringLiteral("One for each of you.\n")});
        MAPIMessages compose(*system, &owner);
        compose.SetMsgIndex(-1);
        const MailStatus sent = compose.SetAction(2);
        QVERIFY2(sent, qPrintable(sent.error));

        const QList<QByteArray> received = smtpHundred->received();
        // With 100 to a transaction, 250 recipients take three: 100, 100 and 50.
        QCOMPARE(received.size(), before + 3);
        QMap<QString, int> got;
        for (const QByteArray& r : received) {
            if (!r.contains("Subject: To very many"))
                continue;
            const std::string bytes(r.constData(), size_t(r.size()));
            QCOMPARE(mailmime::ParseMessage(bytes, false).noteText, QStringLiteral("One for each of you.\n"));
            // The server notes each transaction's envelope in one (maybe folded) field.
            QByteArray field;
            bool in = false;
            // Reads the header by hand: the blank line ends it, a line that begins with a space or
            // tab continues the field before it, and a line starting any other field ends the
            // collecting.
            for (const QByteArray& line : r.split('\n')) {
                // Splitting at LF may leave a CR, and with it the blank line would not count as
                // empty.
                const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
                if (l.isEmpty())
                    break;
                // 9 is the length of "X-RcptTo:", so the value starts right after the colon.
                if (l.startsWith("X-RcptTo:"))
                    field = l.mid(9), in = true;
                else if (in && (l.startsWith(' ') || l.startsWith('\t')))
                    field += l;
                else
                    in = false;
            }
            const QStringList rcpts = QString::fromLatin1(field).split(QLatin1Char(','), Qt::SkipEmptyParts);
            QVERIFY(rcpts.size() <= 100);
            // Folding and the blanks after commas leave spaces around an address, which would
            // otherwise count as a different one.
            for (const QString& rcpt : rcpts)
                ++got[rcpt.trimmed()];
        }
        // Equal numbers rule out recipients nobody asked for; the loop then shows that each
        // address got one copy, neither lost nor repeated.
        QCOMPARE(got.size(), everyone.size());
        for (const QString& address : everyone)
            QVERIFY2(got.value(address) == 1, qPrintable(address));
    }

    void smtpWithoutStartTlsIsRefused()
    {
        test::ScriptedMailQuestions& mail = *answers;
        // Signing on says nothing about the SMTP server, so the missing STARTTLS comes to light
        // only in the send.
        QVERIFY(signOn(mail, smtpAnswer(smtpPlain->port, MailSecurity::StartTls)));
        const int before = smtpPlain->received().size();
        mail.sends.append(
            SendAnswer{QStringLiteral("ann@example.org"), {}, {}, QStringLiteral("s"), QStringLiteral("b")});
        MAPIMessages compose(*system, &owner);
        compose.SetMsgIndex(-1);
        const MailStatus s = compose.SetAction(2);
        QVERIFY(!s);
        // The send must fail with a reason of its own and not pass for something the user called
        // off.
        QVERIFY(!s.cancelled);
        QVERIFY(!s.error.isEmpty());
        // Nothing arrived, so the send did not carry on unencrypted after failing to get STARTTLS.
        QCOMPARE(smtpPlain->received().size(), before);
    }

    // No sendmail on this computer: the send window says so and offers the logon dialog again;
    // the SMTP server chosen there is kept, and the next send goes through it.
    void noWayToSendOffersTheLogonAgain()
    {
        // Set before the mail window opens, and shared with the backend made for that window
        // below.
        context->SetSendmailCommand(
            {home->path(QStringLiteral("no-such-sendmail")), QStringLiteral("-t"), QStringLiteral("-oi")});
        test::ScriptedMailQuestions& mail = *answers;
        test::ScriptedMsgBoxes boxes;
        LogonAnswer local = smtpAnswer(smtpPlain->port, MailSecurity::None);
        // The SMTP server stays in the answer but is not chosen, so this account sends through
        // sendmail.
        local.account.useSmtp = false;
        mail.logons.append(local);
        auto w = test::startEditor();
        Form1* f = test::openMailOn(*w, MakeRealMailBackend(context));
        QVERIFY(f);
        QCOMPARE(mail.logonsAsked.size(), 1);
        Sendmsg& s = f->ShowSendmsg();
        s.Text1->setText(QStringLiteral("At the second try"));
        s.Text2->setPlainText(QStringLiteral("Sent through the server chosen after all.\n"));

        // Queued before the click, because the logon question comes up while the click is still
        // being handled.
        mail.logons.append(smtpAnswer(smtpPlain->port, MailSecurity::None));
        // Drops any boxes from opening the windows, so that the indexes below count from the
        // click.
        boxes.asked.clear();
        // The click warns and asks for the logon again but does not send; the user has to press
        // the button once more.
        s.SSCommand1->click();
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].style, 48);
        QCOMPARE(boxes.asked[0].text, QStringLiteral("This computer has no sendmail program (%1); choose an SMTP "
                                                     "server in the logon dialog.")
                                          .arg(home->path(QStringLiteral("no-such-sendmail"))));
        QCOMPARE(mail.logonsAsked.size(), 2);
        // The second logon dialog starts from the account in use, so only the way of sending has
        // to be changed.
        QCOMPARE(mail.logonsAsked[1].maildirPath, dovecot->maildir());
        QVERIFY(!mail.logonsAsked[1].useSmtp);
        QVERIFY(mail.sendsAsked.isEmpty());
        QVERIFY(MailAccount::Load().useSmtp);

        const int before = smtpPlain->received().size();
        // The texts are read back from the window, which must have kept them through the failed
        // attempt.
        mail.sends.append(
            SendAnswer{QStringLiteral("ann@example.org"), {}, {}, s.Text1->text(), s.Text2->toPlainText()});
        s.SSCommand1->click();
        QCOMPARE(boxes.asked.size(), 2);
        QCOMPARE(boxes.asked[1].text, QStringLiteral("Your message has been mailed."));
        // Still 2: the account chosen in the second dialog is in use, so the next send asks for no
        // logon.
        QCOMPARE(mail.logonsAsked.size(), 2);
        const QList<QByteArray> received = smtpPlain->received();
        QCOMPARE(received.size(), before + 1);
        QByteArray got;
        for (const QByteArray& r : received)
            if (r.contains("Subject: At the second try"))
                got = r;
        QVERIFY(!got.isEmpty());
        QCOMPARE(mailmime::ParseMessage(std::string(got.constData(), size_t(got.size())), false).noteText,
                 QStringLiteral("Sent through the server chosen after all.\n"));
    }

    // A password the SMTP server refuses: the send window gives the server's reply and offers
    // the logon dialog again; the password given there holds for the next send.
    void wrongSmtpPasswordOffersTheLogonAgain()
    {
        test::ScriptedMailQuestions& mail = *answers;
        test::ScriptedMsgBoxes boxes;
        LogonAnswer wrong = smtpAnswer(smtpLogin->port, MailSecurity::StartTls);
        wrong.account.smtp.userName = QStringLiteral("tester");
        wrong.smtpPassword = QStringLiteral("guessed");
        mail.logons.append(wrong);
        auto w = test::startEditor();
        Form1* f = test::openMailOn(*w, MakeRealMailBackend(context));
        QVERIFY(f);
        QCOMPARE(mail.logonsAsked.size(), 1);
        Sendmsg& s = f->ShowSendmsg();
        s.Text1->setText(QStringLiteral("With the right password"));
        s.Text2->setPlainText(QStringLiteral("Sent at the second try.\n"));

        // Differs from the first answer in the password alone.
        LogonAnswer right = wrong;
        right.smtpPassword = QStringLiteral("secret");
        mail.logons.append(right);
        // Needed already for the first attempt: the password is refused only when the server is
        // contacted, after the send question. With no sendmail, the send stops before that
        // question.
        mail.sends.append(
            SendAnswer{QStringLiteral("ann@example.org"), {}, {}, s.Text1->text(), s.Text2->toPlainText()});
        const int before = smtpLogin->received().size();
        boxes.asked.clear();
        s.SSCommand1->click();
        QCOMPARE(boxes.asked.size(), 1);
        QCOMPARE(boxes.asked[0].style, 48);
        QVERIFY2(boxes.asked[0].text.contains(QStringLiteral("did not accept the user name or password")),
                 qPrintable(boxes.asked[0].text));
        // The box quotes the reason for the refusal, and the password must not be part of it.
        QVERIFY(!boxes.asked[0].text.contains(QStringLiteral("guessed")));
        QCOMPARE(mail.logonsAsked.size(), 2);
        // The user name is filled in again, so that only the password needs typing.
        QCOMPARE(mail.logonsAsked[1].smtp.userName, QStringLiteral("tester"));
        QCOMPARE(smtpLogin->received().size(), before);

        // The refused attempt used up the earlier answer, so the second one needs its own.
        mail.sends.append(
            SendAnswer{QStringLiteral("ann@example.org"), {}, {}, s.Text1->text(), s.Text2->toPlainText()});
        s.SSCommand1->click();
        QCOMPARE(boxes.asked.size(), 2);
        QCOMPARE(boxes.asked[1].text, QStringLiteral("Your message has been mailed."));
        QCOMPARE(mail.logonsAsked.size(), 2);
        QCOMPARE(smtpLogin->received().size(), before + 1);
        // The password that worked is held for the run only and does not reach the account file.
        QVERIFY(!readBytes(MailAccount::FilePath()).contains("secret"));
    }

    void smtpUnreachableIsReported()
    {
        test::ScriptedMailQuestions& mail = *answers;
        // Nothing listens on this port, yet signing on succeeds, because the SMTP server is not
        // contacted before the send.
        QVERIFY(signOn(mail, smtpAnswer(test::freePort(), MailSecurity::None)));
        mail.sends.append(
            SendAnswer{QStringLiteral("ann@example.org"), {}, {}, QStringLiteral("s"), QStringLiteral("b")});
        MAPIMessages compose(*system, &owner);
        compose.SetMsgIndex(-1);
        const MailStatus s = compose.SetAction(2);
        QVERIFY(!s);
        QVERIFY2(s.error.contains(QStringLiteral("could not be reached")), qPrintable(s.error));
    }
};

// The owner widget and the mail windows need an application object, which exists here before the
// test object is made.
QTEST_MAIN(TestMailServers)
#include "tst_mailservers.moc"
