/*
 * Runs a job on a worker thread while the calling thread spins a nested event loop, so windows
 * repaint while an application-wide filter swallows input. The worker ends the loop with a queued
 * call and is then joined.
 */
#include "bridge/WorkAside.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <thread>

namespace quillet {

InputBlocker::InputBlocker()
{
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

InputBlocker::~InputBlocker()
{
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
}

bool InputBlocker::eventFilter(QObject*, QEvent* event)
{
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
        // A close event left accepted would still close the window, even though the filter stops
        // it here.
        event->ignore();
        return true;
    default:
        return false;
    }
}

void RunWhileWindowsPaint(const std::function<void()>& work)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        work();
        return;
    }
    const InputBlocker blocker;
    QEventLoop loop;
    std::thread worker([&work, &loop] {
        work();
        // Queued, so the quit waits for the loop even when work ends before exec starts.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    // The worker holds references to loop and work, so it must end before they go.
    worker.join();
}

} // namespace quillet
