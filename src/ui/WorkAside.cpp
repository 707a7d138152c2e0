/*
 * Lets a thread that owns windows wait for work done on another thread while the windows go on
 * painting. The wait is a nested event loop; the worker reports back through a call queued to the
 * application object, which ends that loop on the user-interface thread. Input the nested loop
 * would deliver can be swallowed meanwhile by an event filter on the application, for the whole
 * program or for a list of windows. A late report after an abandoned wait is harmless, because the
 * state it touches is shared by pointer and its link to the loop has turned null.
 */
#include "ui/WorkAside.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace quillet {

InputBlocker::InputBlocker()
    : m_everyWindow(true)
{
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

InputBlocker::InputBlocker(QList<QPointer<QWidget>> windows, std::function<bool(QWidget* window)> mayClose)
    : m_everyWindow(false)
    , m_windows(std::move(windows))
    , m_mayClose(std::move(mayClose))
{
    QCoreApplication::instance()->installEventFilter(this);
    for (const auto& w : std::as_const(m_windows))
        if (w)
            w->setCursor(Qt::WaitCursor);
}

InputBlocker::~InputBlocker()
{
    if (m_everyWindow) {
        // Override cursors form a stack, so this pops the one the constructor pushed.
        QApplication::restoreOverrideCursor();
        qApp->removeEventFilter(this);
        return;
    }
    QCoreApplication::instance()->removeEventFilter(this);
    for (const auto& w : std::as_const(m_windows))
        if (w)
            w->unsetCursor();
}

void InputBlocker::AddWindow(QWidget* window)
{
    // Windows destroyed meanwhile have turned null in the list; they are dropped before the new
    // one is added.
    m_windows.removeAll(nullptr);
    if (!m_windows.contains(window))
        m_windows.append(window);
    window->setCursor(Qt::WaitCursor);
}

bool InputBlocker::holdsWindow(const QWidget* window) const
{
    for (const auto& w : m_windows)
        if (w == window)
            return true;
    return false;
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_everyWindow)
        return holdWindowEvent(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        event->ignore();
        return true;
    default:
        return false;
    }
}

bool InputBlocker::holdWindowEvent(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Close:
        break;
    default:
        return false;
    }
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!holdsWindow(widget->window()))
        return false;
    if (event->type() == QEvent::Close) {
        if (m_mayClose && m_mayClose(widget->window()))
            return false;
        // A close event sent to a child widget inside a held window is let through; the window's
        // own is refused, and must be marked ignored because it would otherwise count as accepted.
        if (widget->isWindow()) {
            event->ignore();
            return true;
        }
        return false;
    }
    return true;
}

bool WaitForWorkAside(const std::function<void(std::function<void()> done)>& start, const AsideWait& how)
{
    struct State {
        std::atomic<bool> done{false};
        QPointer<QEventLoop> loop; // looked at on the user-interface thread only
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    start([state] {
        // Set before the quit is posted, so the load after the loop sees true when the loop ended
        // because of the work.
        state->done.store(true);
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [state] {
                    // Runs only once an event loop handles it. A start that calls done at once,
                    // before exec, therefore still ends the loop; a direct quit at that moment
                    // would be lost.
                    if (state->loop)
                        state->loop->quit();
                },
                Qt::QueuedConnection);
    });
    QTimer tick;
    if (how.tick) {
        QObject::connect(&tick, &QTimer::timeout, how.tick);
        tick.start(how.tickMs);
    }
    loop.exec(how.deferInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    // Only QCoreApplication::exit() ends the loop before the work.
    return state->done.load();
}

void RunAside(const std::function<void()>& job, const AsideWait& how)
{
    std::thread worker;
    WaitForWorkAside(
        [&worker, &job](std::function<void()> done) {
            worker = std::thread([&job, done = std::move(done)] {
                job();
                done();
            });
        },
        how);
    // The thread uses job by reference, so it must end before this returns, even when the wait was
    // cut short. Destroying a joinable std::thread would end the program.
    worker.join();
}

void RunWhileWindowsPaint(const std::function<void()>& work)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        work();
        return;
    }
    const InputBlocker blocker;
    RunAside(work);
}

} // namespace quillet
