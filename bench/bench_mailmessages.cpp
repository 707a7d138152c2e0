// Hostile messages opened as a user opens them, from a Maildir: parts nested 1,000 to 70,000
// deep (refused), a message just within the nesting allowed, 10,000 attachments of one name
// with one of a 1 MB name saved to the attachment folder, and 100,000 parts (refused).
// Prints the time of each.
#include "mail/MAPIMessages.h"
#include "mail/MAPISession.h"
#include "mail/system/MailBackend.h"
#include "mail/system/MailMime.h"

#include "MailFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>

using namespace quillet;

namespace {

// Signs on to the Maildir holding only this message, lists it and opens it; prints the time
// of the opening (reading, parsing, and the refusal or the body) and, when asked, of saving
// the attachments.
void open(const char* what, const QByteArray& message, const QString& maildir, bool save,
          test::ScriptedMailQuestions& mail, QWidget& owner)
{
    QDir(maildir + QStringLiteral("/new")).removeRecursively();
    QDir(maildir + QStringLiteral("/cur")).removeRecursively();
    for (const char* sub : {"new", "cur"})
        QDir().mkpath(maildir + QLatin1Char('/') + QLatin1String(sub));
    QFile f(maildir + QStringLiteral("/new/1700000000.M1.bench"));
    f.open(QIODevice::WriteOnly);
    f.write(message);
    f.close();

    MailSystem system;
    system.SetBackend(MakeRealMailBackend(mail.Context()));
    LogonAnswer local;
    local.account = MailAccount::Defaults();
    local.account.maildirPath = maildir;
    mail.logons.append(local);
    MAPISession session(system, &owner);
    session.LogonUI = true;
    MAPIMessages messages(system, &owner);
    if (!session.SetAction(1) || (messages.SetSessionID(session.SessionID()), !messages.Fetch()) ||
        messages.MsgCount() != 1) {
        std::printf("%s: the message could not be listed\n", what);
        system.SetBackend(nullptr);
        return;
    }
    messages.SetMsgIndex(0);
    QElapsedTimer t;
    t.start();
    const mailmime::ParsedMessage parsed =
        mailmime::ParseMessage(std::string(message.constData(), size_t(message.size())), true);
    std::printf("%s: parsed in %.1f ms\n", what, t.nsecsElapsed() / 1e6);
    t.restart();
    const MailStatus s = messages.Load(messages.MsgKey());
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf(
        "%s (%.1f MB): opened in %.1f ms: %s\n", what, message.size() / 1048576.0, ms,
        s ? qPrintable(
                QStringLiteral("shown, %1 attachments").arg(messages.Find(messages.MsgKey())->attachments.size()))
          : qPrintable(s.error));
    if (s && save) {
        t.restart();
        const MailStatus saved = messages.SaveAttachments(messages.MsgKey());
        std::printf("%s: attachments saved in %.1f ms%s\n", what, t.nsecsElapsed() / 1e6,
                    saved ? "" : qPrintable(QStringLiteral(": ") + saved.error));
    }
    system.SetBackend(nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir scratch;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("cache"))));
    QWidget owner;
    test::ScriptedMailQuestions mail;
    const QString maildir = scratch.filePath(QStringLiteral("Maildir"));

    open("32 levels deep", test::nestedMessage(32), maildir, false, mail, owner);
    for (int depth : {1000, 2000, 20000, 70000})
        open(qPrintable(QStringLiteral("%1 levels deep").arg(depth)), test::nestedMessage(depth), maildir, false, mail,
             owner);
    open("10,000 attachments named a.txt and one of a 1 MB name", test::manyAttachmentsMessage(10000), maildir, true,
         mail, owner);
    open("100,000 attachments named a.txt", test::manyAttachmentsMessage(100000), maildir, false, mail, owner);
    return 0;
}
