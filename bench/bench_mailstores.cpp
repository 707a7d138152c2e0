// The mail system's stores under load: 5,000 unread messages listed from a Maildir and from a
// local dovecot over IMAPS, a check that finds nothing new, and the longest pause of the UI
// thread's event loop while a fetch runs (what a keystroke would wait).
#include "mail/MAPIMessages.h"
#include "mail/MAPISession.h"
#include "mail/system/MailBackend.h"

#include "MailFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

using namespace quillet;

namespace {

QByteArray sample(int i)
{
    return "From: =?UTF-8?Q?Sender_N=C2=B0" + QByteArray::number(i) + "?= <s" + QByteArray::number(i) +
           "@example.org>\r\nTo: me@example.org\r\nSubject: Message number " + QByteArray::number(i) +
           "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + QByteArray(2000, 'x') + "\r\n";
}

// Runs fn while a 1 ms timer watches the UI thread; returns the elapsed and the longest gap.
std::pair<double, double> measure(const std::function<bool()>& fn)
{
    QElapsedTimer gapClock, total;
    qint64 longest = 0;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // A tick is delivered only when fn lets this thread's event loop turn, so the time since
        // the previous tick is what an event arriving just after it would have waited.
        longest = std::max(longest, gapClock.nsecsElapsed());
        gapClock.restart();
    });
    watch.start();
    // Started before fn because the first tick already reads this clock, and reading a
    // QElapsedTimer that was never started gives an undefined value.
    gapClock.start();
    total.start();
    if (!fn())
        std::printf("  (the call failed)\n");
    const double ms = total.nsecsElapsed() / 1e6;
    return {ms, longest / 1e6};
}

// Each call builds its own MailSystem, backend and session, so nothing held in those objects
// carries over from one call to the next.
void run(const char* what, const LogonAnswer& answer, test::ScriptedMailQuestions& mail, QWidget& owner,
         const QString& trustAnchors = {})
{
    MailSystem system;
    system.SetBackend(MakeRealMailBackend(mail.Context(trustAnchors)));
    // The answer has to be queued before SetAction(1) below, since the sign-on runs with LogonUI
    // on and no person is there to fill in a dialog.
    mail.logons.append(answer);
    MAPISession session(system, &owner);
    session.LogonUI = true;
    QElapsedTimer t;
    t.start();
    const MailStatus s = session.SetAction(1);
    if (!s) {
        std::printf("%s: sign-on failed: %s\n", what, qPrintable(s.error));
        return;
    }
    std::printf("%s: sign-on %.1f ms\n", what, t.nsecsElapsed() / 1e6);
    MAPIMessages messages(system, &owner);
    auto [first, firstGap] = measure([&] { return bool(messages.Fetch()); });
    std::printf("%s: first fetch of %d unread: %.1f ms (longest UI pause %.1f ms)\n", what, messages.MsgCount(), first,
                firstGap);
    // The same MAPIMessages object fetches again and nothing is delivered in between, so these
    // rounds time a check of an unchanged mailbox. Three rounds show how much the figure varies.
    for (int i = 0; i < 3; ++i) {
        auto [tick, tickGap] = measure([&] { return bool(messages.Fetch()); });
        std::printf("%s: check finding no change: %.1f ms (longest UI pause %.1f ms)\n", what, tick, tickGap);
    }
    system.SetBackend(nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    // Qt reads this variable when QApplication is constructed, so it must be set first; a platform
    // chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    // QTemporaryDir creates a directory that only its owner can enter. This opens it to 0755, so
    // that a server process under another account can reach the folders below.
    QFile::setPermissions(scratch.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("cache"))));
    QWidget owner;
    test::ScriptedMailQuestions mail;
    constexpr int kCount = 5000;

    const QString maildir = scratch.filePath(QStringLiteral("Maildir"));
    for (const char* sub : {"new", "cur", "tmp"})
        QDir().mkpath(maildir + QLatin1Char('/') + QLatin1String(sub));
    for (int i = 0; i < kCount; ++i) {
        // Odd messages go to new, even ones to cur with the flag F but not S (seen), so by
        // Maildir's rules all 5,000 are unread. For example, 7 becomes new/1700000007.M7.bench and
        // 8 becomes cur/1700000008.M8.bench:2,F.
        const QString name = i % 2 ? QStringLiteral("/new/%1.M%2.bench").arg(1700000000 + i).arg(i)
                                   : QStringLiteral("/cur/%1.M%2.bench:2,F").arg(1700000000 + i).arg(i);
        QFile f(maildir + name);
        f.open(QIODevice::WriteOnly);
        f.write(sample(i));
    }
    LogonAnswer local;
    local.account = MailAccount::Defaults();
    local.account.maildirPath = maildir;
    run("Maildir", local, mail, owner);

    QDir(scratch.path()).mkpath(QStringLiteral("certs"));
    QDir(scratch.path()).mkpath(QStringLiteral("dovecot"));
    QFile::setPermissions(scratch.filePath(QStringLiteral("dovecot")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // The certificates come first because the server is constructed with them; their ca.pem is
    // later handed to the client as its trust anchor.
    test::TestCertificates certs(scratch.filePath(QStringLiteral("certs")));
    test::Dovecot dovecot(scratch.filePath(QStringLiteral("dovecot")), certs);
    if (!certs.ok || !dovecot.ok) {
        std::printf("IMAP: dovecot could not be started\n");
        return 1;
    }
    // The same message texts as in the Maildir, so the figures of the two stores can be compared.
    for (int i = 0; i < kCount; ++i)
        dovecot.deliver(QStringLiteral("%1.M%2.bench").arg(1700000000 + i).arg(i), sample(i));
    LogonAnswer imap;
    imap.account = MailAccount::Defaults();
    imap.account.useImap = true;
    imap.account.imap.host = QStringLiteral("127.0.0.1");
    imap.account.imap.port = dovecot.imapsPort;
    imap.account.imap.security = MailSecurity::Tls;
    imap.account.imap.userName = QStringLiteral("tester");
    imap.imapPassword = QStringLiteral("secret");
    run("IMAP (first run, server indexes the folder)", imap, mail, owner, certs.path(QStringLiteral("ca.pem")));
    // The server still has its index from the run above, so the difference between the two first
    // fetches shows roughly what indexing cost.
    run("IMAP", imap, mail, owner, certs.path(QStringLiteral("ca.pem")));
    dovecot.stop();
    return 0;
}
