// Exporting a 1 MB document in each format, from the text to the file on disk (LibreOffice
// included for Word): the figures a user waits for after pressing an export button. Then a
// 100 MB document to RTF, with the longest stall of the windows' event loop meanwhile (a
// timer that should fire every 5 ms).
#include "bridge/DocumentWriters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include <cstdio>

namespace {

// About 1 MB of ordinary text: lines of words with accents, tabs and now and then a
// character beyond the code pages.
QString megabyteOfText()
{
    const QString line =
        QStringLiteral("Quillet exports this line with café, naïve\tand “quotes” – Ω ½ € ∑ words.\r\n");
    QString text;
    text.reserve(1 << 20);
    while (text.size() < (1 << 20))
        text.append(line);
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString text = megabyteOfText();
    std::printf("text: %lld characters\n", static_cast<long long>(text.size()));

    const struct {
        const char* name;
        int format;
        const char* file;
        int rounds;
    } formats[] = {
        {"RTF", quillet::kFormatRtf, "Export1.Rtf", 10},
        {"Write 3.0", quillet::kFormatWrite3, "Export1.Wri", 10},
        {"WordPerfect 5.1", quillet::kFormatWordPerfect5, "Export1.Doc", 10},
        {"MS-DOS text", quillet::kFormatDosText, "Export1.Txt", 10},
        {"Word 97 (LibreOffice)", quillet::kFormatWord97, "Export1.Doc", 2},
    };
    int status = 0;
    for (const auto& f : formats) {
        const QString path = dir.filePath(QString::fromLatin1(f.file));
        qint64 best = -1;
        for (int i = 0; i < f.rounds; ++i) {
            QElapsedTimer clock;
            clock.start();
            QString error;
            if (!quillet::WriteFormattedDocument(text, f.format, path, &error)) {
                std::printf("%-22s failed: %s\n", f.name, qPrintable(error));
                status = 1;
                break;
            }
            const qint64 ms = clock.elapsed();
            best = best < 0 ? ms : std::min(best, ms);
        }
        if (best >= 0)
            std::printf("%-22s 1 MB: %5lld ms (best of %d), file %lld bytes\n", f.name, static_cast<long long>(best),
                        f.rounds, static_cast<long long>(QFileInfo(path).size()));
    }

    QString large;
    large.reserve(100 << 20);
    while (large.size() < (100 << 20))
        large.append(text);
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.elapsed());
        sinceTick.restart();
    });
    ticks.start(5);
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    QString error;
    const bool written =
        quillet::WriteFormattedDocument(large, quillet::kFormatRtf, dir.filePath(QStringLiteral("Large.Rtf")), &error);
    longest = std::max(longest, sinceTick.elapsed());
    if (!written) {
        std::printf("RTF 100 MB failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("RTF 100 MB: %lld ms, longest stall of the windows %lld ms\n", static_cast<long long>(clock.elapsed()),
                static_cast<long long>(longest));
    return status;
}
