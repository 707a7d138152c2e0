// Lists 5,000 unread messages of a Maildir in the mail window: the first showing (sign-on,
// fetch and fill), a refill of the grid alone, and a watch tick that finds nothing new.
#include "app/Quillet.h"
#include "compose/Composition.h"
#include "mail/Form1.h"
#include "mail/MailCommands.h"
#include "mail/MailDialogs.h"
#include "mail/system/MailContext.h"
#include "platform/MsgBox.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace quillet;

// A person who presses OK in the logon dialog.
struct OkToLogon final : MailQuestions {
    std::optional<LogonAnswer> AskLogon(const MailAccount& filledIn, QWidget*) override
    {
        // Hands the offered account back unchanged and leaves the other two members empty, so the
        // sign-on goes on without waiting for input.
        return LogonAnswer{filledIn, {}, {}};
    }
    std::optional<SendAnswer> AskSend(const OutgoingMail&, QWidget*) override { return std::nullopt; }
};

int main(int argc, char* argv[])
{
    // An empty value counts as unset. This has to come before QApplication, which picks its
    // platform plugin as it is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // An argument that is not a number gives 0: no messages are written and the check below
    // expects 2 rows.
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;

    QTemporaryDir home;
    // Set before the editor is made, so that settings, state and cache looked up through these
    // variables land in the temporary directory, which is deleted on exit.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.filePath(QStringLiteral("state"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    const QString maildir = home.filePath(QStringLiteral("Maildir"));
    for (const char* sub : {"new", "cur", "tmp"})
        QDir().mkpath(maildir + QLatin1Char('/') + QLatin1String(sub));
    qputenv("MAILDIR", QFile::encodeName(maildir));
    for (int i = 0; i < count; ++i) {
        // For i = 7 the name is new/1766000007.M7P1.bench. The counter keeps names distinct, and
        // lying in new marks a message as not yet seen.
        QFile f(QStringLiteral("%1/new/%2.M%3P1.bench").arg(maildir).arg(1766000000 + i).arg(i));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QStringLiteral("From: Sender %1 <s%1@example.org>\nTo: me@example.org\nSubject: Message number %1\n"
                               "Message-ID: <%1@example.org>\n\nBody of message %1.\n")
                    .arg(i)
                    .toUtf8());
    }

    // A person who presses OK in the logon dialog and in every box.
    SetMsgBoxResponder([](const MsgBoxRequest&) { return MsgResult::OK; });

    const auto editor = MakeEditor();
    Quillet& w = *editor;
    auto context = std::make_shared<MailContext>();
    context->SetQuestions(std::make_shared<OkToLogon>());
    // The backend must be in place before ShowForm1, whose sign-on takes its answer from
    // OkToLogon.
    w.findChild<MailCommands*>()->Mail().SetBackend(MakeRealMailBackend(context));
    MailCommands& mail = *w.findChild<MailCommands*>();
    QElapsedTimer t;
    t.start();
    Form1& f = mail.ShowForm1();
    const qint64 first = t.elapsed();
    // The grid has two rows beyond the messages, so 5,000 messages must give 5,002. Any other
    // number would mean the time is not that of a full list.
    if (f.Grid1->Rows() != count + 2) {
        std::printf("listed %d rows, expected %d\n", f.Grid1->Rows(), count + 2);
        return 1;
    }

    t.restart();
    f.FillMessageList();
    const qint64 fill = t.elapsed();

    f.SetTimerInterval(Form1::WatchInterval);
    t.restart();
    // Fires the timer's signal by hand: directly connected slots run before the call returns, so
    // the time covers their work and not the wait for the interval.
    QMetaObject::invokeMethod(f.Timer1, "timeout", Qt::DirectConnection);
    const qint64 tick = t.elapsed();

    std::printf("%d unread Maildir messages: first showing %lld ms, refill of the grid %lld ms, "
                "watch tick with no change %lld ms (caption \"%s\")\n",
                count, static_cast<long long>(first), static_cast<long long>(fill), static_cast<long long>(tick),
                f.Caption().toUtf8().constData());
    return 0;
}
