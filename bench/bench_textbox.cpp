// Opens, types into and saves documents of 1, 10 and 100 MB through TextBox and TextCodec,
// the way the main window does, and prints how long each step takes and the memory used.
// Usage: bench_textbox [megabytes ...]   (default: 1 10 100)

#include "BenchMemory.h"
#include "textbox/TextBox.h"
#include "textbox/TextCodec.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>

using namespace quillet;

namespace {

// Lines of words of 60 to 80 characters, each ended by CR LF, with a few accented letters
// so that the file is real UTF-8.
QByteArray MakeDocument(qsizetype bytes)
{
    // Sixteen entries, matching the % 16 below. The accented letter takes two bytes in UTF-8.
    static const char* const words[] = {"lorem",  "ipsum", "dolor", "sit", "amet", "quillet",  "editor",      "text",
                                        "window", "line",  "of",    "the", "a",    "document", "caf\xC3\xA9", "words"};
    QByteArray out;
    // The loop overshoots by less than one word and its separator, so the spare 128 bytes prevent
    // a reallocation.
    out.reserve(bytes + 128);
    quint32 seed = 12345;
    int column = 0;
    while (out.size() < bytes) {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of this kind of generator repeat after
        // short cycles.
        const char* word = words[(seed >> 16) % 16];
        out += word;
        column += int(qstrlen(word)) + 1;
        // The column counts each word plus one separator: at 68, "window" brings it to 75 and the
        // line ends there.
        if (column > 70) {
            out += "\r\n";
            column = 0;
        } else {
            out += ' ';
        }
    }
    // Not cut to the exact size, which could split the two bytes of an accented letter.
    return out;
}

double Ms(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

void Run(qsizetype megabytes, const QString& dir)
{
    const QString path = QDir(dir).filePath(QStringLiteral("doc%1.txt").arg(megabytes));
    {
        QFile file(path);
        // A megabyte is 1,000,000 bytes here. The document is made and written before any clock
        // starts.
        if (!file.open(QIODevice::WriteOnly) || file.write(MakeDocument(megabytes * 1000 * 1000)) < 0) {
            std::printf("cannot write %s\n", qPrintable(path));
            return;
        }
    }

    TextBox box;
    box.resize(785, 385); // Text1's 11775 x 5775 twips at 96 dpi
    box.show();
    if (!QTest::qWaitForWindowExposed(&box))
        std::printf("window not exposed\n");

    // What the main window's change handling does on every change: the word count.
    qint64 changeNs = 0;
    int changes = 0;
    QString wordCount;
    QObject::connect(&box, &TextBox::Change, [&] {
        QElapsedTimer t;
        t.start();
        wordCount = QString::number(box.Length() / 6);
        changeNs += t.nsecsElapsed();
        ++changes;
    });

    std::printf("--- %lld MB\n", static_cast<long long>(megabytes));

    QElapsedTimer total;
    total.start();
    QElapsedTimer t;
    t.start();
    QByteArray bytes;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        bytes = file.readAll();
    }
    const double readMs = Ms(t);
    t.start();
    DecodedText decoded = DecodeDocument(bytes);
    // Lets go of the raw bytes before the text is loaded, so they do not weigh on the memory
    // figures printed below.
    bytes = QByteArray();
    const double decodeMs = Ms(t);
    box.SetEncoding(decoded.encoding);
    box.SetDefaultLineEnd(decoded.firstLineEnd);
    t.start();
    int progressCalls = 0;
    // The callback turns the event loop as a progress display would, and its cost is part of the
    // LoadText time.
    box.LoadText(decoded.text, [&](int) {
        ++progressCalls;
        QCoreApplication::processEvents();
    });
    const double loadMs = Ms(t);
    // Taken now because the text is given up on the next line; half of it later places the caret.
    const qsizetype length = decoded.text.size();
    decoded.text = QString();
    t.start();
    QCoreApplication::processEvents();
    // repaint() paints at once instead of queueing an update, so the painting falls inside the
    // measured time.
    box.repaint();
    const double paintMs = Ms(t);
    std::printf("open: read %.0f ms, decode %.0f ms, LoadText %.0f ms (%d progress calls), "
                "first paint %.0f ms; editable after %.0f ms\n",
                readMs, decodeMs, loadMs, progressCalls, paintMs, Ms(total));
    std::printf("      %lld characters, %d lines, RSS %ld MB (peak %ld MB)\n", static_cast<long long>(length),
                int(box.LineCount()), bench::CurrentRssMb(), bench::PeakRssMb());

    t.start();
    box.SetSelStart(length / 2);
    const double caretMs = Ms(t);
    // Handles what the caret move left in the queue, so that the keystroke is not charged for it.
    QCoreApplication::processEvents();

    // Loading may have raised Change too; starting from zero leaves only what the single key press
    // causes.
    changeNs = 0;
    changes = 0;
    t.start();
    QTest::keyClick(&box, Qt::Key_X);
    const double keyMs = Ms(t);
    const double changeMs = changeNs / 1e6;
    // Copied before Enter and Backspace are sent, since those raise the same counter.
    const int keyChanges = changes;
    t.start();
    QCoreApplication::processEvents();
    box.repaint();
    const double keyPaintMs = Ms(t);
    t.start();
    QTest::keyClick(&box, Qt::Key_Return);
    const double enterMs = Ms(t);
    t.start();
    QTest::keyClick(&box, Qt::Key_Backspace);
    // Two presses answer the two keys typed above, 'x' and Enter, and the printed figure is the
    // mean of both.
    QTest::keyClick(&box, Qt::Key_Backspace);
    const double backspaceMs = Ms(t) / 2;
    std::printf("type: SetSelStart(middle) %.3f ms; key 'x' %.3f ms (Change handling %.4f ms, "
                "%d Change), repaint %.2f ms; Enter %.3f ms; Backspace %.3f ms\n",
                caretMs, keyMs, changeMs, keyChanges, keyPaintMs, enterMs, backspaceMs);

    t.start();
    box.SetFontSize(14);
    // The events and the repaint are timed along with the change, since layout work may wait until
    // the text is next drawn.
    QCoreApplication::processEvents();
    box.repaint();
    const double fontMs = Ms(t);
    t.start();
    const qsizetype selStart = box.SelStart();
    const double selStartMs = Ms(t);
    std::printf("      font size change and repaint %.0f ms; SelStart() %.3f ms (= %lld)\n", fontMs, selStartMs,
                static_cast<long long>(selStart));

    // Restarted, so the total on the save line covers only the steps from here on.
    total.start();
    t.start();
    // The saved text is one line end longer than the box's own.
    const QString text = box.Text() + QStringLiteral("\r\n");
    const double textMs = Ms(t);
    t.start();
    const EncodedText encoded = EncodeDocument(text, box.Encoding());
    const double encodeMs = Ms(t);
    t.start();
    bool written = false;
    {
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and commit() puts it in place of the old one. A
        // failed open or a short write stops the chain before commit(), so the old file stays as
        // it was.
        written = file.open(QIODevice::WriteOnly) && file.write(encoded.bytes) == encoded.bytes.size() && file.commit();
    }
    const double writeMs = Ms(t);
    std::printf("save: Text() %.0f ms, encode %.0f ms, write %.0f ms%s; total %.0f ms; "
                "RSS %ld MB (peak %ld MB)\n",
                textMs, encodeMs, writeMs, written ? "" : " (FAILED)", Ms(total), bench::CurrentRssMb(),
                bench::PeakRssMb());
    // Shows the results of this size at once, even when the output goes to a pipe and a larger
    // size is still to run.
    std::fflush(stdout);
    QFile::remove(path);
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication, which picks its platform plugin when constructed; a platform chosen
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QList<qsizetype> sizes;
    // An argument that is not a number turns into 0 and runs with an empty document.
    for (int i = 1; i < argc; ++i)
        sizes.append(QByteArray(argv[i]).toLongLong());
    if (sizes.isEmpty())
        sizes = {1, 10, 100};

    QTemporaryDir dir;
    for (qsizetype megabytes : sizes)
        Run(megabytes, dir.path());
    return 0;
}
