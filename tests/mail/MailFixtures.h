/*
 * Scripted answers and servers work separately here: a test queues the answers that a mail context
 * will ask for, and reads back the recorded questions afterwards. For the servers,
 * TestCertificates must be built first, since Dovecot and SmtpServer put the paths of its files
 * into their configuration. Each server constructor picks a port, starts a ServerProcess and waits
 * until the port accepts connections. The outcome of all that is left in a public ok field rather
 * than thrown, so a test checks ok before going on. Dovecot and SmtpServer exchange mail with the
 * test through Maildir folders on disk, written by deliver() and read by received().
 */
#pragma once

// Shared by the mail tests and benchmarks: scripted answers for what a person answers, and
// real servers (dovecot, aiosmtpd) on 127.0.0.1 with a certificate authority of their own.

#include "mail/MAPIMessages.h"
#include "mail/MailDialogs.h"
#include "mail/system/MailBackend.h"
#include "mail/system/MailContext.h"
#include "mail/system/MailTls.h"
#include "mail/system/MailTransport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <optional>

#include <grp.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#ifndef QUILLET_MAIL_TEST_DIR
#define QUILLET_MAIL_TEST_DIR "tests/mail"
#endif

namespace quillet::test {

// Answers the logon, send and certificate questions of a mail system in place of a person:
// set on its context (Questions()), or on a real mail system for an editor (installIn).
class ScriptedMailQuestions {
public:
    // The public references are bound to fields inside the shared Answers object. This relies on
    // m_answers being declared above them, because members are initialised in declaration order
    // whatever the order of this list.
    ScriptedMailQuestions()
        : m_answers(std::make_shared<Answers>())
        , logons(m_answers->logons)
        , sends(m_answers->sends)
        , trustCertificates(m_answers->trustCertificates)
        , logonsAsked(m_answers->logonsAsked)
        , sendsAsked(m_answers->sendsAsked)
        , certificatesAsked(m_answers->certificatesAsked)
        , answerCertificate(m_answers->answerCertificate)
    {
    }
    // A copy would point at the same Answers, so two fixtures would drain one queue and mix their
    // records.
    ScriptedMailQuestions(const ScriptedMailQuestions&) = delete;
    ScriptedMailQuestions& operator=(const ScriptedMailQuestions&) = delete;

    std::shared_ptr<MailQuestions> Questions() const { return m_answers; }
    // A context with these answers and the test authority's certificate (when given) trusted.
    std::shared_ptr<MailContext> Context(const QString& extraTrustAnchors = {}) const
    {
        // Every call makes a new context, but all of them share this fixture's answers. A logon
        // answer used up through one context is gone for the others.
        auto context = std::make_shared<MailContext>();
        context->SetQuestions(m_answers);
        context->SetExtraTrustAnchors(extraTrustAnchors);
        return context;
    }

private:
    struct Answers final : MailQuestions {
        std::optional<LogonAnswer> AskLogon(const MailAccount& filledIn, QWidget*) override
        {
            // Recorded before the queue is looked at, so a question that finds no answer still
            // counts. With logons holding one answer and two questions asked, the second gets
            // nullopt and logonsAsked has two entries.
            logonsAsked.append(filledIn);
            // An empty queue gives the same result as a queued nullopt. The check also has to come
            // first because takeFirst() must not be called on an empty list.
            if (logons.isEmpty())
                return std::nullopt;
            return logons.takeFirst();
        }
        std::optional<SendAnswer> AskSend(const OutgoingMail& mail, QWidget*) override
        {
            // Keeps the mail as it was when the question was asked, so a test can inspect it even
            // when no send answer is queued.
            sendsAsked.append(mail);
            if (sends.isEmpty())
                return std::nullopt;
            return sends.takeFirst();
        }
        bool AskTrustCertificate(const CertificateQuestion& q) override
        {
            // The callback takes precedence over trustCertificates, and a question it answers is
            // not added to certificatesAsked. A test that needs a record has to keep it inside the
            // callback.
            if (answerCertificate)
                return answerCertificate(q);
            certificatesAsked.append(q);
            return trustCertificates;
        }
        // Answers are used from the front, one for each question. A nullopt entry lets a test
        // script a question without an answer between two answered ones.
        QList<std::optional<LogonAnswer>> logons;
        QList<std::optional<SendAnswer>> sends;
        // Certificates are refused unless a test opts in.
        bool trustCertificates = false;
        QList<MailAccount> logonsAsked;
        QList<OutgoingMail> sendsAsked;
        QList<CertificateQuestion> certificatesAsked;
        std::function<bool(const CertificateQuestion&)> answerCertificate;
    };
    // Shared ownership, because the same object is handed to contexts as their MailQuestions while
    // the references below keep pointing into it.
    std::shared_ptr<Answers> m_answers;

public:
    QList<std::optional<LogonAnswer>>& logons;
    QList<std::optional<SendAnswer>>& sends;
    bool& trustCertificates;
    QList<MailAccount>& logonsAsked;
    QList<OutgoingMail>& sendsAsked;
    QList<CertificateQuestion>& certificatesAsked;
    // When set, answers the certificate question in place of the above.
    std::function<bool(const CertificateQuestion&)>& answerCertificate;
};

// A message whose parts are nested depth times, multipart in multipart, with a text at the
// bottom (20,000 levels make about 1.4 MB).
inline QByteArray nestedMessage(int depth)
{
    // There is no blank line after these headers, since the Content-Type added next still belongs
    // to the message's own header block. With depth 0 that is the text/plain line, and the message
    // is not multipart at all.
    QByteArray m = "From: deep@example.org\nSubject: Deep\nMIME-Version: 1.0\n";
    for (int i = 0; i < depth; ++i)
        m += "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) + "\"\n\n--b" +
             QByteArray::number(i) + "\n";
    m += "Content-Type: text/plain\n\nat the bottom\n";
    // Boundaries are closed from the innermost outwards. For depth 2 the opening order is b0, b1
    // and the closing order is --b1--, --b0--.
    for (int i = depth - 1; i >= 0; --i)
        m += "--b" + QByteArray::number(i) + "--\n";
    return m;
}

// A body and count attachments all named a.txt, then one whose name is 1 MB long.
inline QByteArray manyAttachmentsMessage(int count)
{
    QByteArray m = "From: many@example.org\nSubject: Many\nMIME-Version: 1.0\n"
                   "Content-Type: multipart/mixed; boundary=B\n\n--B\nContent-Type: text/plain\n\nbody\n";
    // Each attachment's content is its own index, so files with identical names can still be told
    // apart: the third a.txt contains "2".
    for (int i = 0; i < count; ++i)
        m += "--B\nContent-Type: text/plain\nContent-Disposition: attachment; filename=a.txt\n\n" +
             QByteArray::number(i) + "\n";
    // The long name sits on a single unfolded header line. It has 1,048,576 letters plus ".bin",
    // and this part is present even when count is 0.
    m += "--B\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"" +
         QByteArray(1024 * 1024, 'n') + ".bin\"\n\nlong\n--B--\n";
    return m;
}

// The current message's attachments, reached as the mail windows reach a message: by its key.
inline QVector<MailAttachment> attachmentsOf(const MAPIMessages& messages)
{
    // Find() may give null, which becomes an empty list below. The result is a copy, so changing
    // it does not touch the message.
    const MailMessage* message = messages.Find(messages.MsgKey());
    return message ? message->attachments : QVector<MailAttachment>();
}

inline int freePort()
{
    // Listening on port 0 makes the system choose an unused port. The listener closes when the
    // function returns, which leaves the number available for the server about to be started.
    QTcpServer server;
    server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return server.serverPort();
}

inline bool waitForPort(const QString& host, int port, int ms = 15000)
{
    // Each round counts as 100 ms but may spend that long connecting and then sleep as well. The
    // default of 15000 therefore means 150 attempts, and the real time can be up to about twice
    // ms.
    for (int waited = 0; waited < ms; waited += 100) {
        QTcpSocket s;
        s.connectToHost(host, quint16(port));
        // A successful probe is dropped at once when s goes out of scope, so the server sees one
        // connection that says nothing. Just the TCP connection is tested, which is why this works
        // for TLS ports too.
        if (s.waitForConnected(100))
            return true;
        // A refused connection fails immediately, and without this pause the loop would use up its
        // attempts before a slow server is listening.
        QThread::msleep(100);
    }
    return false;
}

inline bool run(const QString& program, const QStringList& args, const QString& dir)
{
    // The arguments go to the program as a list, without a shell, so paths with spaces need no
    // quoting. Relative file names among them are resolved in dir.
    QProcess p;
    p.setWorkingDirectory(dir);
    // Error output is merged in so that the warning below shows what the program complained about.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // waitForFinished() is also false when the program could not be started, so a missing openssl
    // ends up here as well as a run longer than 60 seconds.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAll().constData());
        return false;
    }
    return true;
}

// A certificate authority and server certificates made with openssl:
//  server.pem   for 127.0.0.1 and localhost, signed by ca.pem
//  forged.pem   for 127.0.0.2, naming the test CA as issuer but signed by another key
//  wronghost.pem for mail.example.org only, signed by ca.pem
class TestCertificates {
public:
    // All the files are made during construction, in dir, which must already exist. Any failing
    // step ends the work and leaves ok false.
    explicit TestCertificates(const QString& dir)
        : m_dir(dir)
    {
        ok = make();
    }
    QString path(const QString& name) const { return m_dir + QLatin1Char('/') + name; }
    bool ok = false;

private:
    // Makes name.key and a signing request, then has caName sign the request into name.pem. The
    // authority's .pem and .key must exist by then, so authority() has to run first.
    bool leaf(const QString& name, const QString& cn, const QString& san, const QString& caName)
    {
        QFile ext(path(name + QStringLiteral(".ext")));
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        // The extensions are given in a file because openssl x509 -req takes them from -extfile.
        // The alternative name is what a client compares with the host it connected to.
        ext.write(QStringLiteral("subjectAltName=%1\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n")
                      .arg(san)
                      .toUtf8());
        // Closing flushes the text to disk before openssl, a separate process, reads it.
        ext.close();
        // With -nodes the key is stored without a passphrase, so neither openssl nor a server
        // started in the background stops to ask for one.
        return run(QStringLiteral("openssl"),
                   {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                    QStringLiteral("-nodes"), QStringLiteral("-keyout"), name + QStringLiteral(".key"),
                    QStringLiteral("-out"), name + QStringLiteral(".csr"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=") + cn},
                   m_dir) &&
               run(QStringLiteral("openssl"),
                   {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    name + QStringLiteral(".csr"), QStringLiteral("-CA"), caName + QStringLiteral(".pem"),
                    QStringLiteral("-CAkey"), caName + QStringLiteral(".key"), QStringLiteral("-CAcreateserial"),
                    QStringLiteral("-out"), name + QStringLiteral(".pem"), QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-extfile"), name + QStringLiteral(".ext")},
                   m_dir);
    }
    // The subject is fixed whatever name is given. Calling this twice yields two authorities with
    // equal subjects and different keys, which the forged certificate depends on.
    bool authority(const QString& name)
    {
        return run(QStringLiteral("openssl"),
                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                    name + QStringLiteral(".key"), QStringLiteral("-out"), name + QStringLiteral(".pem"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=Quillet Test CA"), QStringLiteral("-addext"),
                    QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                    QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                   m_dir);
    }
    bool make()
    {
        // The impostor authority has the same name as the real one, so only the signature differs.
        if (!authority(QStringLiteral("ca")) || !authority(QStringLiteral("impostor")))
            return false;
        if (!leaf(QStringLiteral("server"), QStringLiteral("127.0.0.1"), QStringLiteral("IP:127.0.0.1,DNS:localhost"),
                  QStringLiteral("ca")) ||
            !leaf(QStringLiteral("forged"), QStringLiteral("127.0.0.2"), QStringLiteral("IP:127.0.0.2"),
                  QStringLiteral("impostor")) ||
            !leaf(QStringLiteral("wronghost"), QStringLiteral("mail.example.org"),
                  QStringLiteral("DNS:mail.example.org"), QStringLiteral("ca")))
            return false;
        // The forged leaf is sent together with the genuine authority's certificate.
        QFile forged(path(QStringLiteral("forged.pem")));
        // A client that looks up the forged leaf's issuer by name finds this genuine certificate,
        // and then the signature check fails because the impostor's key made the signature.
        QFile ca(path(QStringLiteral("ca.pem")));
        // Append keeps the leaf in front. A server's chain file must begin with its own
        // certificate, followed by the issuer's.
        if (!forged.open(QIODevice::Append) || !ca.open(QIODevice::ReadOnly))
            return false;
        forged.write(ca.readAll());
        return true;
    }
    QString m_dir;
};

// A process started for a test, stopped by its pid when the test ends.
class ServerProcess {
public:
    // Lets an owner simply go out of scope, also when a test returns early.
    ~ServerProcess() { stop(); }
    bool start(const QString& program, const QStringList& args, const QString& log)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(log);
        m_process.start(program, args);
        // True means that the process exists, not that it is listening yet. The servers below
        // therefore call waitForPort() afterwards.
        return m_process.waitForStarted(10000);
    }
    void stop()
    {
        // Makes a second call harmless, such as the destructor's after an explicit stop(), and
        // avoids signalling a pid that no longer belongs to this process.
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGTERM);
        // SIGTERM gives the server 10 seconds to end in an orderly way. After that it is killed
        // outright.
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    QProcess m_process;
};

// dovecot with its own configuration: IMAP (plain, STARTTLS) and IMAPS on 127.0.0.1, IMAPS
// with a forged chain on 127.0.0.2 and with a certificate for another host on 127.0.0.3.
// One user, "tester" with password "secret", whose INBOX is maildir().
class Dovecot {
public:
    explicit Dovecot(const QString& dir, const TestCertificates& certs)
        : m_dir(dir)
    {
        imapPort = freePort();
        imapsPort = freePort();
        QDir d(dir);
        // A Maildir needs all three of new, cur and tmp, and deliver() writes into them directly.
        for (const char* sub : {"home/Maildir/new", "home/Maildir/cur", "home/Maildir/tmp", "run", "state"})
            d.mkpath(QLatin1String(sub));
        const bool root = ::getuid() == 0;
        // As root the server drops to system users; otherwise it runs as the user running the test.
        const QString user = root ? QString() : qEnvironmentVariable("USER", QStringLiteral("nobody"));
        // These ids go into the passwd file as the mail user's. As root they must match the ids
        // used by the chown calls here and in deliver().
        const uint uid = root ? 65534 : ::getuid();
        const uint gid = root ? 65534 : ::getgid();
        QFile passwd(d.filePath(QStringLiteral("passwd")));
        passwd.open(QIODevice::WriteOnly);
        // The fields are user, password, uid, gid, an unused one and home, for example
        // tester:{PLAIN}secret:1000:1000::/tmp/t/home. The empty field must stay or home would be
        // read from the wrong place.
        passwd.write(QStringLiteral("tester:{PLAIN}secret:%1:%2::%3\n")
                         .arg(uid)
                         .arg(gid)
                         .arg(d.filePath(QStringLiteral("home")))
                         .toUtf8());
        passwd.close();
        QString conf;
        conf += QStringLiteral("protocols = imap\nlisten = 127.0.0.1, 127.0.0.2, 127.0.0.3\n");
        conf += QStringLiteral("base_dir = %1/run\nstate_dir = %1/state\nlog_path = %1/dovecot.log\n").arg(dir);
        // The < makes dovecot read the value from the file. This pair is the default, and the
        // local blocks below replace it according to the address the client connected to.
        conf += QStringLiteral("ssl = yes\nssl_cert = <%1\nssl_key = <%2\n")
                    .arg(certs.path(QStringLiteral("server.pem")), certs.path(QStringLiteral("server.key")));
        conf += QStringLiteral("local 127.0.0.2 {\n  ssl_cert = <%1\n  ssl_key = <%2\n}\n")
                    .arg(certs.path(QStringLiteral("forged.pem")), certs.path(QStringLiteral("forged.key")));
        conf += QStringLiteral("local 127.0.0.3 {\n  ssl_cert = <%1\n  ssl_key = <%2\n}\n")
                    .arg(certs.path(QStringLiteral("wronghost.pem")), certs.path(QStringLiteral("wronghost.key")));
        // Plain-text logins are allowed so the unencrypted port can be tested. The low
        // first_valid_uid makes dovecot accept whichever uid was written to passwd above.
        conf += QStringLiteral("disable_plaintext_auth = no\nauth_mechanisms = plain\nfirst_valid_uid = 1\n");
        // The ~ is the home directory from the passwd file, so this is the same folder as
        // maildir().
        conf += QStringLiteral("mail_location = maildir:~/Maildir\n");
        // Without root the server cannot switch users, so its internal and login users are both
        // set to the current one. The group name falls back to nogroup when the gid has no entry.
        if (root)
            conf += QStringLiteral("default_internal_user = dovecot\ndefault_login_user = dovenull\n");
        else
            conf += QStringLiteral("default_internal_user = %1\ndefault_login_user = %1\ndefault_internal_group = %2\n")
                        .arg(user, QString::fromLocal8Bit(::getgrgid(::getgid()) ? ::getgrgid(::getgid())->gr_name
                                                                                 : "nogroup"));
        // QString::arg() replaces numbered places such as %1 and leaves %u alone, so dovecot
        // receives %u and puts the login name there. One file serves for both the password and the
        // user lookup.
        conf +=
            QStringLiteral("passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u %1/passwd\n}\n"
                           "userdb {\n  driver = passwd-file\n  args = username_format=%u %1/passwd\n}\n")
                .arg(dir);
        // The empty chroot settings turn off a step that needs root. ssl = yes on the imaps
        // listener means TLS from the first byte, while the imap listener starts in plain text.
        conf += QStringLiteral("service imap-login {\n  chroot =\n  inet_listener imap {\n    port = %1\n  }\n"
                               "  inet_listener imaps {\n    port = %2\n    ssl = yes\n  }\n}\n"
                               "service anvil {\n  chroot =\n}\n")
                    .arg(imapPort)
                    .arg(imapsPort);
        QFile f(d.filePath(QStringLiteral("dovecot.conf")));
        f.open(QIODevice::WriteOnly);
        f.write(conf.toUtf8());
        f.close();
        // The folders were created by root, but the mail user has to be able to write in them.
        if (root)
            run(QStringLiteral("chown"),
                {QStringLiteral("-R"), QStringLiteral("65534:65534"), d.filePath(QStringLiteral("home"))}, dir);
        // -F keeps dovecot in the foreground, so the pid held by ServerProcess stays that of the
        // running server and stop() reaches it. If the start fails, the waits are skipped.
        ok = m_server.start(QStringLiteral("/usr/sbin/dovecot"),
                            {QStringLiteral("-F"), QStringLiteral("-c"), d.filePath(QStringLiteral("dovecot.conf"))},
                            d.filePath(QStringLiteral("dovecot.out"))) &&
             waitForPort(QStringLiteral("127.0.0.1"), imapsPort) && waitForPort(QStringLiteral("127.0.0.1"), imapPort);
    }
    QString maildir() const { return m_dir + QStringLiteral("/home/Maildir"); }
    // Delivers a message into the INBOX as a delivery agent would (tmp/, then new/).
    void deliver(const QString& name, const QByteArray& bytes, bool seen = false) const
    {
        // The name becomes the file name in the store, so each delivery needs its own:
        // QFile::rename() does not replace an existing file.
        const QString tmp = maildir() + QStringLiteral("/tmp/") + name;
        QFile f(tmp);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.close();
        // The Maildir flag S marks a message as seen, and flags belong to files in cur/.
        // Delivering "a" gives new/a when unread and cur/a:2,S when seen.
        const QString target = seen ? QString(maildir() + QStringLiteral("/cur/") + name + QStringLiteral(":2,S"))
                                    : QString(maildir() + QStringLiteral("/new/") + name);
        // The complete file appears under its final name in one step, so the server does not pick
        // up a half-written message.
        QFile::rename(tmp, target);
        if (::getuid() == 0)
            ::chown(QFile::encodeName(target).constData(), 65534, 65534);
    }
    void stop() { m_server.stop(); }

    int imapPort = 0;
    int imapsPort = 0;
    bool ok = false;

private:
    QString m_dir;
    ServerProcess m_server;
};

// aiosmtpd storing every message it accepts in a Maildir.
class SmtpServer {
public:
    // Login = STARTTLS required, then AUTH as tester/secret (tests/mail/smtp_auth_server.py);
    // LoginHundredRecipients the same, taking at most 100 recipients a transaction (452 after).
    enum Kind { Plain, StartTls, Tls, Login, LoginHundredRecipients };
    SmtpServer(const QString& dir, Kind kind, const TestCertificates& certs)
        : m_maildir(dir + QStringLiteral("/received"))
    {
        port = freePort();
        // -n stops aiosmtpd from trying to change its user, which needs root, and -c names the
        // handler class that stores the mail.
        QStringList args{QStringLiteral("-m"),
                         QStringLiteral("aiosmtpd"),
                         QStringLiteral("-n"),
                         QStringLiteral("-l"),
                         QStringLiteral("127.0.0.1:%1").arg(port),
                         QStringLiteral("-c"),
                         QStringLiteral("aiosmtpd.handlers.Mailbox")};
        // With these options the connection starts in plain text and STARTTLS is offered. The
        // smtps options below encrypt it from the first byte instead.
        if (kind == StartTls)
            args << QStringLiteral("--tlscert") << certs.path(QStringLiteral("server.pem"))
                 << QStringLiteral("--tlskey") << certs.path(QStringLiteral("server.key"));
        if (kind == Tls)
            args << QStringLiteral("--smtpscert") << certs.path(QStringLiteral("server.pem"))
                 << QStringLiteral("--smtpskey") << certs.path(QStringLiteral("server.key"));
        // The handler takes the Maildir as its own argument, so it has to follow all the options.
        args << m_maildir;
        // Replaces the whole list built so far, because these kinds run a script with positional
        // arguments: port, certificate, key, Maildir.
        if (kind == Login || kind == LoginHundredRecipients)
            args = QStringList{QStringLiteral(QUILLET_MAIL_TEST_DIR "/smtp_auth_server.py"), QString::number(port),
                               certs.path(QStringLiteral("server.pem")), certs.path(QStringLiteral("server.key")),
                               m_maildir};
        // Added as the last positional argument, after the Maildir. Login leaves it out.
        if (kind == LoginHundredRecipients)
            args << QStringLiteral("100");
        ok = m_server.start(QStringLiteral("/usr/bin/python3"), args, dir + QStringLiteral("/aiosmtpd.log")) &&
             waitForPort(QStringLiteral("127.0.0.1"), port);
    }
    // The messages received, as the server stored them.
    QList<QByteArray> received() const
    {
        QList<QByteArray> out;
        // tmp is left out, as it may hold messages still being written. A folder that does not
        // exist yet contributes nothing.
        for (const char* sub : {"new", "cur"}) {
            QDir d(m_maildir + QLatin1Char('/') + QLatin1String(sub));
            // entryList() sorts by file name, so the result has new before cur and name order
            // within each. Tests should not take it for the order of arrival.
            for (const QString& n : d.entryList(QDir::Files)) {
                QFile f(d.filePath(n));
                f.open(QIODevice::ReadOnly);
                out.append(f.readAll());
            }
        }
        return out;
    }
    int port = 0;
    bool ok = false;

private:
    QString m_maildir;
    ServerProcess m_server;
};

} // namespace quillet::test
