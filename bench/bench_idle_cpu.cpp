// CPU time the started editor uses while nobody touches it: the window is up, the clock
// runs, and the event loop should sleep. For scale it then runs the same clock rewrite on a
// 1 ms timer.
//
// Usage: bench_idle_cpu [seconds]   (10 by default; offscreen unless a display is given)
#include "app/Quillet.h"
#include "app/Welcome.h"
#include "compose/Composition.h"
#include "platform/MsgBox.h"
#include "threed/SSCommand.h"
#include "toolbar/StatusBar.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double idleFor(int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const double before = processCpuSeconds();
    loop.exec();
    return processCpuSeconds() - before;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 10;
    // Nobody is there to answer a start-up box.
    quillet::SetMsgBoxResponder([](const quillet::MsgBoxRequest&) { return quillet::MsgResult::OK; });

    const auto editor = quillet::MakeEditor();
    quillet::Quillet& window = *editor;
    Q_EMIT window.welcome()->SSCommand1->Click();
    // Let start-up settle (first paint, font loading) before measuring.
    idleFor(1);

    const double idle = idleFor(seconds);
    std::printf("idle editor:          %.3f CPU s over %d s (%.3f %% of one core)\n", idle, seconds,
                100.0 * idle / seconds);

    auto* statusBar = window.findChild<quillet::StatusBar*>();
    QTimer busy;
    busy.setInterval(1);
    QObject::connect(&busy, &QTimer::timeout, statusBar, &quillet::StatusBar::Tick);
    busy.start();
    const double ticking = idleFor(seconds);
    busy.stop();
    std::printf("with a 1 ms clock:    %.3f CPU s over %d s (%.3f %% of one core)\n", ticking, seconds,
                100.0 * ticking / seconds);
    return 0;
}
