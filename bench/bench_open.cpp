// Opening and saving documents of 1, 10 and 100 MB through the editor's own File steps
// (ReadDocumentFile with its progress bar, QuickSave), on a started main window.
#include "app/DocumentStorage.h"
#include "app/Quillet.h"
#include "app/Welcome.h"
#include "compose/Composition.h"
#include "platform/MsgBox.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {
// Linux gives ru_maxrss in KiB, so 262144 becomes 256. It is a high-water mark for the whole
// process and never goes down.
long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}
} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Configuration and state go to the temporary directory before the editor is made, so the run
    // neither reads nor changes the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.path()));
    // A failure would show a box; report it instead of waiting for a person.
    quillet::SetMsgBoxResponder([](const quillet::MsgBoxRequest& r) {
        std::printf("message: %s\n", qPrintable(r.text));
        return quillet::MsgResult::OK;
    });
    const auto editor = quillet::MakeEditor();
    quillet::Quillet& window = *editor;
    Q_EMIT window.welcome()->SSCommand1->Click();
    QApplication::processEvents();

    const QByteArray line("The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs.\r\n");
    // The sizes must rise: the peak never falls, so a small document after a large one would only
    // repeat the large one's figure.
    for (int megabytes : {1, 10, 100}) {
        const QString path = dir.filePath(QStringLiteral("doc%1.Txt").arg(megabytes));
        {
            // The inner scope closes the file, which writes out its buffer before the timed read
            // begins.
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            const qint64 target = qint64(megabytes) * 1024 * 1024;
            QByteArray block;
            // Whole lines only: 13,108 lines of 80 bytes make 1,048,640 bytes, 64 over 1 MiB. The
            // 100 MB document takes 100 such blocks and ends 6,400 bytes over its target.
            while (block.size() < 1024 * 1024)
                block += line;
            for (qint64 written = 0; written < target; written += block.size())
                file.write(block);
        }
        QElapsedTimer timer;
        timer.start();
        quillet::ReadDocumentFile(window, path);
        // Events that the open left in the queue are handled inside the timed span, so the figure
        // runs until the window can take input.
        QApplication::processEvents();
        const qint64 open = timer.elapsed();
        timer.restart();
        quillet::QuickSave(window, path);
        const qint64 save = timer.elapsed();
        std::printf("%3d MB: open to an editable window %lld ms, save %lld ms, peak memory %ld MB\n", megabytes, open,
                    save, peakMegabytes());
    }
    return 0;
}
