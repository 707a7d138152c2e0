// Opens a large message (100 MB of text unless told in MB) from a Maildir in the viewer, as
// Show message does, and prints how long it took and the longest stall of the editor's event
// loop meanwhile: a timer on the user-interface thread that should fire every 5 ms. Then it
// shows a small message and lets the watch fetch the set again (both are read now), and
// prints the memory the process holds before and after (what the large message still keeps)
// and the most it held.
#include "BenchMemory.h"
#include "app/Quillet.h"
#include "compose/Composition.h"
#include "mail/Form1.h"
#include "mail/Form2.h"
#include "mail/MailCommands.h"
#include "mail/MailDialogs.h"
#include "mail/system/MailContext.h"
#include "platform/MsgBox.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

using namespace quillet;

// A person who presses OK in the logon dialog.
struct OkToLogon final : MailQuestions {
    std::optional<LogonAnswer> AskLogon(const MailAccount& filledIn, QWidget*) override
    {
        return LogonAnswer{filledIn, {}, {}};
    }
    std::optional<SendAnswer> AskSend(const OutgoingMail&, QWidget*) override { return std::nullopt; }
};

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;

    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    const QString maildir = home.filePath(QStringLiteral("Maildir"));
    for (const char* sub : {"new", "cur", "tmp"})
        QDir().mkpath(maildir + QLatin1Char('/') + QLatin1String(sub));
    qputenv("MAILDIR", QFile::encodeName(maildir));
    {
        QFile f(maildir + QStringLiteral("/new/1766000000.M1P1.bench"));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("From: Sender <s@example.org>\nTo: me@example.org\nSubject: A large message\n"
                "Message-ID: <large@example.org>\nMIME-Version: 1.0\n"
                "Content-Type: text/plain; charset=us-ascii\nContent-Transfer-Encoding: 7bit\n\n");
        const QByteArray line("The quick brown fox jumps over the lazy dog, line after line.\n");
        QByteArray block;
        while (block.size() < (1 << 20))
            block += line;
        for (qint64 written = 0; written < megabytes << 20; written += block.size())
            if (f.write(block) != block.size())
                return 1;
    }
    {
        QFile f(maildir + QStringLiteral("/new/1766000001.M2P1.bench"));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("From: Other <o@example.org>\nTo: me@example.org\nSubject: A small message\n\nShort.\n");
    }

    SetMsgBoxResponder([](const MsgBoxRequest&) { return MsgResult::OK; });

    const auto editor = MakeEditor();
    Quillet& w = *editor;
    auto context = std::make_shared<MailContext>();
    context->SetQuestions(std::make_shared<OkToLogon>());
    w.findChild<MailCommands*>()->Mail().SetBackend(MakeRealMailBackend(context));
    w.show();
    Form1& f = w.findChild<MailCommands*>()->ShowForm1();
    if (f.Grid1->Rows() != 4) {
        std::printf("the messages were not listed\n");
        return 1;
    }

    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.elapsed());
        sinceTick.restart();
    });
    ticks.start(5);
    f.Grid1->SetSelStartRow(1);
    f.Grid1->SetSelEndRow(1);
    QElapsedTimer t;
    t.start();
    sinceTick.start();
    f.ShowButton->click();
    const qint64 open = t.elapsed();
    longest = std::max(longest, sinceTick.elapsed());
    Form2* viewer = f.LoadedForm2();
    if (!viewer || viewer->Text1->Length() < megabytes << 20) {
        std::printf("the message did not open whole\n");
        return 1;
    }
    std::printf("opening a %lld MB message in the viewer: %lld ms, longest editor stall %lld ms\n",
                static_cast<long long>(megabytes), static_cast<long long>(open), static_cast<long long>(longest));

    ticks.stop();
    const long shown = bench::CurrentRssMb();
    f.Grid1->SetSelStartRow(2);
    f.Grid1->SetSelEndRow(2);
    f.ShowButton->click();
    f.SetTimerInterval(Form1::WatchInterval);
    QMetaObject::invokeMethod(f.Timer1, "timeout", Qt::DirectConnection);
    if (viewer->Text1->Length() > 100 || f.UnreadCount() != 0) {
        std::printf("the small message did not open, or the check found unread mail\n");
        return 1;
    }
    std::printf("memory while it is shown %ld MB, at most %ld MB; after showing a small one and a check %ld MB\n",
                shown, bench::PeakRssMb(), bench::CurrentRssMb());
    return 0;
}
