// The recovery journal's cost to the editor, in the main window as the user has it:
//  - a keystroke with journaling on against off, in the same run, at 1 MB and 100 MB;
//  - a 100 MB paste: how long it takes with and without the journal, and the longest wait
//    of the event loop while the journal writes it;
//  - a 100 MiB file opened: what the first key (until its journal is on disk) and the save
//    add to the peak memory of the process.
// Usage: bench_recovery [keystrokes]   (default 3000)
// The kill-while-typing figures come from tests/e2e/test_recovery_kill.sh with RUNS=100
// (see bench/kill-while-typing).

#include "app/FileCommands.h"
#include "app/Quillet.h"
#include "app/Welcome.h"
#include "compose/Composition.h"
#include "edit/EditCommands.h"
#include "recovery/Recovery.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

using namespace quillet;

namespace {

// The editor thread's own processor time: on a loaded machine the wall clock also counts
// the time other programs (and the journal's thread) held the processor.
qint64 ThreadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

QString MakeText(qsizetype characters)
{
    const QString line = QStringLiteral("lorem ipsum dolor sit amet quillet editor text window line of the\r\n");
    QString out;
    out.reserve(characters + line.size());
    while (out.size() < characters)
        out += line;
    out.truncate(characters);
    return out;
}

std::unique_ptr<Quillet> StartEditor()
{
    auto w = MakeEditor();
    Q_EMIT w->welcome()->SSCommand1->Click();
    return w;
}

// Microseconds per keystroke: a key press through the real view, the change handling and
// (when on) the journal's queueing, in batches alternating on and off.
void Keystrokes(qsizetype megabytes, int count)
{
    auto w = StartEditor();
    TextBox& box = *w->Text1;
    box.SetText(MakeText(megabytes << 20));
    w->SetModified(false);
    box.setFocus();
    box.SetSelStart(box.Length() / 2);
    std::vector<double> on, off;
    constexpr int batches = 60;
    for (int batch = 0; batch < batches; ++batch) {
        const bool journaling = batch % 2 == 0;
        JournalOf(*w).SetJournaling(journaling);
        const qint64 before = ThreadCpuNs();
        for (int i = 0; i < count / batches; ++i)
            QTest::keyClick(&box, Qt::Key_X);
        const double us = double(ThreadCpuNs() - before) / 1000.0 / double(count / batches);
        (journaling ? on : off).push_back(us);
        QCoreApplication::processEvents();
    }
    JournalOf(*w).SetJournaling(true);
    JournalOf(*w).Flush();
    std::sort(on.begin(), on.end());
    std::sort(off.begin(), off.end());
    const double mOn = on[on.size() / 2], mOff = off[off.size() / 2];
    std::printf("keystroke at %4lld MB: journaling off %7.1f us, on %7.1f us (editor thread's processor time, median "
                "of 30 batches), on/off %.3f\n",
                (long long)megabytes, mOff, mOn, mOn / mOff);
}

// The same through the engine's edit alone (what typing a character does below the key
// handling), so the journal's own share stands out from the event plumbing.
void EngineEdits(qsizetype megabytes, int count)
{
    auto w = StartEditor();
    TextBox& box = *w->Text1;
    box.SetText(MakeText(megabytes << 20));
    w->SetModified(false);
    qsizetype at = box.Length() / 2;
    std::vector<double> on, off;
    constexpr int batches = 60;
    for (int batch = 0; batch < batches; ++batch) {
        const bool journaling = batch % 2 == 0;
        JournalOf(*w).SetJournaling(journaling);
        const qint64 before = ThreadCpuNs();
        for (int i = 0; i < count / batches; ++i)
            box.Replace(at++, 0, QStringLiteral("x"), textbox::TextView::EditKind::Typing);
        (journaling ? on : off).push_back(double(ThreadCpuNs() - before) / 1000.0 / double(count / batches));
    }
    JournalOf(*w).SetJournaling(true);
    JournalOf(*w).Flush();
    std::sort(on.begin(), on.end());
    std::sort(off.begin(), off.end());
    const double mOn = on[on.size() / 2], mOff = off[off.size() / 2];
    std::printf("engine edit at %4lld MB: journaling off %7.2f us, on %7.2f us (editor thread's processor time, median "
                "of 30 batches), on/off %.3f\n",
                (long long)megabytes, mOff, mOn, mOn / mOff);
}

// Pastes `text` and reports the paste's time and the longest event-loop wait until the
// journal has it on disk.
void Paste(const QString& text, bool journaling)
{
    auto w = StartEditor();
    JournalOf(*w).SetJournaling(journaling);
    TextBox& box = *w->Text1;
    box.SetSelText(QStringLiteral("x")); // the journal begins
    JournalOf(*w).Flush();
    QGuiApplication::clipboard()->setText(text);
    QElapsedTimer t;
    t.start();
    box.Paste();
    const double pasteMs = double(t.nsecsElapsed()) / 1e6;
    // The journal's share of the paste on the editor's thread: one copy of the new text.
    QElapsedTimer copy;
    copy.start();
    const QString copied = box.Mid(1, text.size());
    const double copyMs = double(copy.nsecsElapsed()) / 1e6;

    // The event loop with a timer every millisecond, while the journal writes.
    qint64 longest = 0, last = t.nsecsElapsed();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = t.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(1);
    std::atomic<bool> written = false;
    std::thread flusher([&] {
        JournalOf(*w).Flush();
        written = true;
    });
    QElapsedTimer writing;
    writing.start();
    while (!written)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    flusher.join();
    const double writeMs = double(writing.nsecsElapsed()) / 1e6;
    std::printf("paste of %lld MB, journaling %s: paste %.0f ms (one copy of the pasted text would cost "
                "%.0f ms; the journal shares it instead); then %.0f ms until on disk, longest event-loop wait "
                "meanwhile %.1f ms\n",
                (long long)(text.size() >> 20), journaling ? "on " : "off", pasteMs, copyMs, writeMs,
                double(longest) / 1e6);
    w->SetModified(false);
}

// The process's resident and peak resident memory in KiB (VmRSS, VmHWM).
qint64 StatusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts a new peak at the memory resident now (Linux: "5" to clear_refs resets VmHWM).
bool ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// What one step adds to the peak over the memory resident before it.
template <typename Step> double AddedPeakMiB(Step step)
{
    const qint64 before = StatusKiB("VmRSS:");
    const bool reset = ResetPeak();
    step();
    return reset ? double(StatusKiB("VmHWM:") - before) / 1024.0 : -1.0;
}

void FirstEditOfFile(const QTemporaryDir& dir, qsizetype mebibytes)
{
    const QString path = dir.filePath(QStringLiteral("large.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        const QByteArray line("lorem ipsum dolor sit amet quillet editor text window line of the\r\n");
        QByteArray block;
        while (block.size() < (1 << 20))
            block += line;
        block.truncate(1 << 20);
        for (qsizetype i = 0; i < mebibytes; ++i)
            file.write(block);
    }
    auto w = StartEditor();
    auto* journal = w->findChild<recovery::Recovery*>();
    const double open = AddedPeakMiB([&] { w->fileCommands()->OpenFile(path); });
    const double key = AddedPeakMiB([&] {
        w->Text1->SetSelStart(0);
        w->Text1->SetSelText(QStringLiteral("x"));
        if (journal)
            journal->Flush();
    });
    const double save = AddedPeakMiB([&] {
        w->mnuFileSave->trigger();
        QCoreApplication::processEvents();
    });
    std::printf("%lld MiB file: the open adds %.0f MiB to the peak; the first key, until its journal is on disk, "
                "adds %.1f MiB; the save adds %.1f MiB (journal %s)\n",
                (long long)mebibytes, open, key, save, journal && !journal->JournalingOff() ? "on" : "off");
    w->SetModified(false);
    QFile::remove(path);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(20, atoi(argv[1])) : 3000;
    FirstEditOfFile(state, 100);
    Keystrokes(1, count);
    Keystrokes(100, count);
    EngineEdits(1, count * 10);
    EngineEdits(100, count * 10);
    const QString big = MakeText(qsizetype(100) << 20);
    Paste(big, false);
    Paste(big, true);
    return 0;
}
