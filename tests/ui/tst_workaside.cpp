// Work aside: the windows go on painting while it runs, and the user's input is held back
// over every window or over the chosen ones.
#include "ui/WorkAside.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <thread>

using namespace quillet;

namespace {

// Counts the mouse presses that reach it.
class Target : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

void press(QWidget& w)
{
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(5, 5));
}

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

class TstWorkAside : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // While the work runs, timers fire and nothing typed, clicked or closed gets through;
    // the hourglass shows over the whole program and goes with the work.
    void everyWindowIsHeldWhileWorkRuns()
    {
        QWidget window;
        auto* edit = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int ticks = 0;
        bool hourglass = false;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            hourglass = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            QTest::keyClick(edit, Qt::Key_A);
            window.close();
        });
        timer.start(10);
        bool worked = false;
        RunWhileWindowsPaint([&worked] {
            pause(200);
            worked = true;
        });
        timer.stop();
        QVERIFY(worked);
        QVERIFY(ticks > 0);
        QVERIFY(hourglass);
        QCOMPARE(edit->text(), QString());
        QVERIFY(window.isVisible());
        QVERIFY(!QApplication::overrideCursor());
        QTest::keyClick(edit, Qt::Key_A);
        QCOMPARE(edit->text(), QStringLiteral("a"));
    }

    // A progress bar's tick runs on the user-interface thread while the work runs, and what
    // the work made is there when the wait returns.
    void ticksComeWhileWorkRuns()
    {
        std::thread::id worker;
        int ticks = 0;
        bool onUiThread = true;
        AsideWait wait;
        wait.deferInput = true;
        wait.tickMs = 10;
        wait.tick = [&] {
            ++ticks;
            onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
        };
        RunAside(
            [&worker] {
                pause(150);
                worker = std::this_thread::get_id();
            },
            wait);
        QVERIFY(worker != std::thread::id());
        QVERIFY(worker != std::this_thread::get_id());
        QVERIFY(ticks > 0);
        QVERIFY(onUiThread);
    }

    // Held over some windows only: theirs is held back, the rest of the program stays usable,
    // and a close request is refused unless it is let through.
    void someWindowsAreHeld()
    {
        Target held, other, later;
        for (QWidget* w : {&held, &other, &later})
            w->show();
        bool letClose = false;
        {
            InputBlocker blocker({&held}, [&letClose](QWidget*) { return letClose; });
            QCOMPARE(held.cursor().shape(), Qt::WaitCursor);
            QCOMPARE(other.cursor().shape(), Qt::ArrowCursor);
            QVERIFY(!QApplication::overrideCursor());
            press(held);
            press(other);
            QCOMPARE(held.presses, 0);
            QCOMPARE(other.presses, 1);
            held.close();
            QVERIFY(held.isVisible());
            blocker.AddWindow(&later);
            QCOMPARE(later.cursor().shape(), Qt::WaitCursor);
            press(later);
            QCOMPARE(later.presses, 0);
            letClose = true;
            held.close();
            QVERIFY(!held.isVisible());
        }
        QCOMPARE(later.cursor().shape(), Qt::ArrowCursor);
        press(later);
        QCOMPARE(later.presses, 1);
    }

    // Work that is not on a thread of its own says when it is done, from wherever it runs.
    void workElsewhereEndsTheWait()
    {
        std::thread worker;
        const bool done = WaitForWorkAside([&worker](std::function<void()> finished) {
            worker = std::thread([finished = std::move(finished)] {
                pause(50);
                finished();
            });
        });
        worker.join();
        QVERIFY(done);
    }
};

QTEST_MAIN(TstWorkAside)
#include "tst_workaside.moc"
