// The text box's engine on documents of 10^6, 10^7 and 10^8 bytes (70-character lines, CR LF)
// and on a 50 MB single line, through the File steps of a started main window. Each figure
// comes with the floor it is measured against in the same run (reading the file, writing and
// syncing the same bytes; the open also against the same open on one thread), so the ratios
// hold from machine to machine; the figures of the QPlainTextEdit box the program used before
// are in docs/architecture.md. The peak memory of the open, the first key and the save is
// measured for 100 MB and for a 1 GiB file, each in a program of its own.
//
// Usage: bench_engine [megabytes ...]   (default: 1 10 100, then 1 GiB for memory)
//        bench_engine --no-gib [megabytes ...]   (without the 1 GiB file)
//        (a keystroke to the screen is set against one full repaint of the same box; the 50 MB
//        line's keystroke against the last document's; under the accessibility bus, open and
//        save with the bridge against without, in fresh programs taking turns)
//        bench_engine --keys N   (N keystrokes into a 10 MB document, for a profiler)
//        bench_engine --longline-keys N   (N keystrokes into the middle of the 50 MB line)
// Under a private accessibility bus (bench/with-accessibility-bus) the same figures are
// measured with a screen reader's bridge active.
#include "BenchMemory.h"
#include "app/DocumentStorage.h"
#include "app/Quillet.h"
#include "app/Welcome.h"
#include "compose/Composition.h"
#include "platform/MsgBox.h"
#include "recovery/Recovery.h"
#include "textbox/TextBox.h"
#include "textbox/TextCodec.h"
#include "threed/SSCommand.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

using namespace quillet;

namespace {

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double Ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Lines of 68 characters of words and CR LF, `bytes` in all; or one line of words. With
// `quotes`, Windows-1252 words with curly quotes and a euro sign, which take UTF-16.
void WriteDocument(const QString& path, qint64 bytes, bool oneLine, bool quotes = false)
{
    static const char* const plain[] = {"lorem",  "ipsum", "dolor", "sit", "amet", "quillet",  "editor", "text",
                                        "window", "line",  "of",    "the", "a",    "document", "page",   "words"};
    static const char* const cp1252[] = {"caf\xe9", "\x93quoted\x94", "na\xefve", "\x80", "line",  "of",    "the",
                                         "a",       "text",           "window",   "page", "lorem", "ipsum", "sit",
                                         "amet",    "words"};
    const char* const* words = quotes ? cp1252 : plain;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::printf("cannot write %s\n", qPrintable(path));
        return;
    }
    // Written a few MB at a time: a 1 GiB file is not held here.
    QByteArray out;
    qint64 written = 0;
    quint32 seed = 12345;
    QByteArray line;
    while (written < bytes) {
        line.clear();
        while (line.size() < 68) {
            seed = seed * 1103515245u + 12345u;
            line += words[(seed >> 16) % 16];
            line += ' ';
        }
        line.truncate(68);
        out += line;
        out += oneLine ? QByteArray(" ") : QByteArray("\r\n");
        if (out.size() >= (4 << 20) || written + out.size() >= bytes) {
            out.truncate(qsizetype(std::min<qint64>(out.size(), bytes - written)));
            if (file.write(out) != out.size()) {
                std::printf("cannot write %s\n", qPrintable(path));
                return;
            }
            written += out.size();
            out.clear();
        }
    }
}

// The floor of an open: reading the file's bytes, nothing more.
double FloorRead(const QString& path)
{
    QElapsedTimer t;
    t.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QByteArray bytes = file.readAll();
    const double ms = Ms(t);
    if (bytes.isEmpty())
        std::printf("nothing read\n");
    return ms;
}

// The open's own steps on one thread: read, check, decode and index the bytes, fill the box.
double OpenOnOneThread(Quillet& window, const QString& path)
{
    QElapsedTimer t;
    t.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    DecodedText decoded;
    DecodeOptions options;
    options.latin1 = true;
    options.threads = 1;
    DecodeDocumentBytes(file.readAll(), decoded, options);
    TextBox& box = *window.Text1;
    box.SetEncoding(decoded.encoding);
    box.SetDefaultLineEnd(decoded.firstLineEnd);
    box.LoadText(decoded.TakeStored(), [](int) {});
    decoded = DecodedText();
    QApplication::processEvents();
    return Ms(t);
}

double FloorWriteSync(const QString& path, qint64 bytes)
{
    const QByteArray data(bytes, 'x');
    QElapsedTimer t;
    t.start();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush() ||
        ::fsync(file.handle()) != 0)
        std::printf("plain write failed\n");
    file.close();
    const double ms = Ms(t);
    QFile::remove(path);
    return ms;
}

// The longest time the event loop went without serving a 5 ms timer while `work` ran.
double LongestWait(const std::function<void()>& work)
{
    QElapsedTimer since;
    double longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, Ms(since));
        since.start();
    });
    tick.start();
    since.start();
    work();
    longest = std::max(longest, Ms(since));
    return longest;
}

template <typename F> double Average(int times, F f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < times; ++i)
        f();
    return Ms(t) / times;
}

struct Figures {
    double open = 0, floor = 0, oneThread = 0, key = 0, keyPaint = 0, fullPaint = 0, ctrlEnd = 0, middle = 0, page = 0;
};

// What the event loop does next after an input event: paints what the event made dirty.
void PaintPending()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

Figures RunEngine(Quillet& window, const QString& path, bool print)
{
    Figures f;
    f.floor = FloorRead(path);
    f.oneThread = OpenOnOneThread(window, path);
    window.Text1->SetText(QString());
    const double wait = LongestWait([&] {
        QElapsedTimer t;
        t.start();
        ReadDocumentFile(window, path);
        QApplication::processEvents();
        f.open = Ms(t);
    });
    TextBox* box = window.Text1;
    box->setFocus();
    const qsizetype length = box->Length();
    box->SetSelStart(length / 2);
    QApplication::processEvents();
    // Our own work for a keystroke: the edit, its undo step, the view's bookkeeping and the
    // window's change handling; then the same with the repainted box.
    f.key = Average(200, [&] { box->ReplaceSelection(QStringLiteral("x"), textbox::TextView::EditKind::Typing); });
    PaintPending();
    f.keyPaint = Average(200, [&] {
        QTest::keyClick(box, Qt::Key_Y);
        PaintPending();
    });
    // One repaint of the whole box, the same box at the same place.
    f.fullPaint = Average(50, [&] { box->viewport()->repaint(); });
    f.ctrlEnd = Average(1, [&] {
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        box->viewport()->repaint();
    });
    f.middle = Average(1, [&] {
        box->SetSelStart(box->Length() / 2);
        box->viewport()->repaint();
    });
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    f.page = Average(20, [&] {
        QTest::keyClick(box, Qt::Key_PageDown);
        box->viewport()->repaint();
    });
    const double drag = Average(20, [&] {
        QScrollBar* bar = box->verticalScrollBar();
        bar->setValue(bar->value() + bar->maximum() / 20);
        box->viewport()->repaint();
    });
    if (print) {
        std::printf("  open to editable %.0f ms = %.2fx the plain read (%.0f ms) = %.2fx the same open on one thread "
                    "(%.0f ms, %u cores); longest wait of the event loop %.0f ms\n",
                    f.open, f.open / f.floor, f.floor, f.open / f.oneThread, f.oneThread,
                    std::thread::hardware_concurrency(), wait);
        std::printf(
            "  keystroke in the middle: %.3f ms own work, %.3f ms to the repainted box = %.2fx one full repaint "
            "of the box (%.3f ms)\n",
            f.key, f.keyPaint, f.keyPaint / f.fullPaint, f.fullPaint);
        std::printf("  Ctrl+End %.2f ms, jump to the middle %.2f ms, PageDown %.2f ms, scroll-bar step %.2f ms\n",
                    f.ctrlEnd, f.middle, f.page, drag);
    }
    return f;
}

// In a process of its own, so that the peak is this load's alone.
int MemoryChild(const QString& path)
{
    const auto editor = MakeEditor();
    Quillet& window = *editor;
    Q_EMIT window.welcome()->SSCommand1->Click();
    window.show();
    QApplication::processEvents();
    const long idle = bench::CurrentRssMb();
    if (qEnvironmentVariableIsSet("QUILLET_BENCH_DEBUG"))
        std::fprintf(stderr, "idle %ld MB, peak so far %ld MB\n", idle, bench::PeakRssMb());
    // As File > Open does it: the marker hidden after the read starts the journal afresh.
    ReadDocumentFile(window, path);
    window.SetModified(false);
    QApplication::processEvents();
    const long loaded = bench::CurrentRssMb() - idle;
    const long peakLoad = bench::PeakRssMb() - idle;
    // The first key starts the journal, which checks the file still holds the text.
    TextBox* box = window.Text1;
    box->SetSelStart(box->Length() / 2);
    box->ReplaceSelection(QStringLiteral("x"), textbox::TextView::EditKind::Typing);
    QApplication::processEvents();
    JournalOf(window).Flush();
    const long peakKey = bench::PeakRssMb() - idle;
    QuickSave(window, path);
    std::printf("%ld %ld %ld %ld\n", peakLoad, loaded, peakKey, bench::PeakRssMb() - idle);
    return 0;
}

// Opens and saves `path` in a fresh program, printing both times.
int OpenSaveChild(const QString& path)
{
    QElapsedTimer waited;
    waited.start();
    while (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") && !QAccessible::isActive() &&
           waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const auto editor = MakeEditor();
    Quillet& window = *editor;
    Q_EMIT window.welcome()->SSCommand1->Click();
    window.show();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    ReadDocumentFile(window, path);
    QApplication::processEvents();
    const double open = Ms(t);
    t.start();
    QuickSave(window, path);
    std::printf("%.1f %.1f %d\n", open, Ms(t), QAccessible::isActive() ? 1 : 0);
    return 0;
}

// Open and save of the same file with the screen reader's bridge on and off, in turns, in
// fresh programs on the same accessibility bus: medians of three.
void CompareAccessibility(const QString& self, const QString& path)
{
    QList<double> open[2], save[2];
    for (int round = 0; round < 3; ++round) {
        for (int on = 0; on < 2; ++on) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (on)
                env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
            else
                env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(self, {QStringLiteral("--open-save"), path});
            child.waitForFinished(600000);
            const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
            if (parts.size() < 3 || parts[2].toInt() != on) {
                std::printf("  (the bridge could not be switched %s in a child)\n", on ? "on" : "off");
                return;
            }
            open[on].append(parts[0].toDouble());
            save[on].append(parts[1].toDouble());
        }
    }
    for (auto* list : {&open[0], &open[1], &save[0], &save[1]})
        std::sort(list->begin(), list->end());
    std::printf("  with the screen reader's bridge: open %.0f ms = %.2fx without (%.0f ms), save %.0f ms = %.2fx "
                "without (%.0f ms)\n",
                open[1][1], open[1][1] / open[0][1], open[0][1], save[1][1], save[1][1] / save[0][1], save[0][1]);
}

QString MemoryOf(const QString& self, const QString& path)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QStringLiteral("--memory-child"), path});
    child.waitForFinished(600000);
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() < 2)
        return QStringLiteral("(not measured)");
    QString figures = QStringLiteral("peak of the open %1 MB, after the open %2 MB")
                          .arg(QString::fromLatin1(parts[0]), QString::fromLatin1(parts[1]));
    if (parts.size() > 3)
        figures += QStringLiteral(", peak with the first key %1 MB, with a save %2 MB")
                       .arg(QString::fromLatin1(parts[2]), QString::fromLatin1(parts[3]));
    const double size = double(QFileInfo(path).size()) / (1 << 20);
    const double peak = parts.last().toDouble();
    return figures + QStringLiteral(" over the idle program (the highest %1x the file's %2 MiB)")
                         .arg(peak / size, 0, 'f', 2)
                         .arg(size, 0, 'f', 0);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.path()));
    SetMsgBoxResponder([](const MsgBoxRequest& r) {
        std::printf("message: %s\n", qPrintable(r.text));
        return MsgResult::OK;
    });
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--keys") || args.value(0) == QLatin1String("--longline-keys")) {
        const bool oneLine = args.value(0) == QLatin1String("--longline-keys");
        const auto editor = MakeEditor();
        Quillet& window = *editor;
        Q_EMIT window.welcome()->SSCommand1->Click();
        window.show();
        const QString path = dir.filePath(QStringLiteral("keys.Txt"));
        WriteDocument(path, (oneLine ? 50 : 10) * 1000 * 1000, oneLine);
        ReadDocumentFile(window, path);
        window.Text1->SetSelStart(window.Text1->Length() / 2);
        QApplication::processEvents();
        // The thread's processor time beside the wall clock: on a busy machine it varies less.
        const int keys = std::max(1, args.value(1).toInt());
        const double cpuBefore = ThreadCpuMs();
        const double wall = Average(
            keys, [&] { window.Text1->ReplaceSelection(QStringLiteral("x"), textbox::TextView::EditKind::Typing); });
        std::printf("%.4f ms, processor %.4f ms\n", wall, (ThreadCpuMs() - cpuBefore) / keys);
        return 0;
    }
    if (args.value(0) == QLatin1String("--open-save"))
        return OpenSaveChild(args.value(1));
    if (args.value(0) == QLatin1String("--memory-child"))
        return MemoryChild(args.value(1));

    QList<int> sizes;
    for (const QString& a : args) {
        if (a.toInt() > 0)
            sizes.append(a.toInt());
    }
    const bool gib = !args.contains(QStringLiteral("--no-gib"));
    if (sizes.isEmpty())
        sizes = {1, 10, 100};
    // The bridge comes up once it has reached the accessibility bus.
    QElapsedTimer waited;
    waited.start();
    while (QGuiApplication::platformName() != QLatin1String("offscreen") && !QAccessible::isActive() &&
           waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("accessibility bridge %s\n", QAccessible::isActive() ? "active" : "not active");

    const auto editor = MakeEditor();
    Quillet& window = *editor;
    Q_EMIT window.welcome()->SSCommand1->Click();
    window.show();
    QApplication::processEvents();
    int run = 0;
    Figures normal;
    for (int megabytes : sizes) {
        const QString path = dir.filePath(QStringLiteral("doc%1.Txt").arg(++run));
        const qint64 bytes = qint64(megabytes) * 1000 * 1000;
        WriteDocument(path, bytes, false);
        std::printf("--- %d MB, %lld lines\n", megabytes, static_cast<long long>(bytes / 70));
        normal = RunEngine(window, path, true);
        QElapsedTimer t;
        t.start();
        QuickSave(window, path);
        const double save = Ms(t);
        const double floor = FloorWriteSync(dir.filePath(QStringLiteral("plain")), QFileInfo(path).size());
        std::printf("  save %.0f ms = %.2fx plain write+fsync (%.0f ms)\n", save, save / floor, floor);
        if (megabytes >= 100) {
            std::printf("  memory: %s\n", qPrintable(MemoryOf(app.applicationFilePath(), path)));
            // A text beyond Latin-1 is held as UTF-16, decoded beside the bytes it is read from.
            const QString quoted = dir.filePath(QStringLiteral("quoted.Txt"));
            WriteDocument(quoted, bytes, false, true);
            std::printf("  memory, Windows-1252 with curly quotes (UTF-16): %s\n",
                        qPrintable(MemoryOf(app.applicationFilePath(), quoted)));
            QFile::remove(quoted);
        }
        if (QAccessible::isActive())
            CompareAccessibility(app.applicationFilePath(), path);
        QFile::remove(path);
        std::fflush(stdout);
    }

    const QString line = dir.filePath(QStringLiteral("line.Txt"));
    WriteDocument(line, 50 * 1000 * 1000, true);
    std::printf("--- a 50 MB single line\n");
    const Figures longLine = RunEngine(window, line, true);
    std::printf("  keystroke against the lines of %d MB: own work %.2fx, to the repainted box %.2fx\n", sizes.last(),
                longLine.key / normal.key, longLine.keyPaint / normal.keyPaint);
    QFile::remove(line);
    if (gib) {
        // Only the memory: the file is written, opened, typed into and saved in a program of its own.
        const QString big = dir.filePath(QStringLiteral("gib.Txt"));
        WriteDocument(big, qint64(1) << 30, false);
        std::printf("--- 1 GiB, %lld lines\n", static_cast<long long>((qint64(1) << 30) / 70));
        std::printf("  memory: %s\n", qPrintable(MemoryOf(app.applicationFilePath(), big)));
        QFile::remove(big);
    }
    // The QPlainTextEdit box lays such a line out whole: it had not opened it after five
    // minutes, so it is left out here.
    return 0;
}
