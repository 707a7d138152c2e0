/*
 * Guards the mail windows while a blocking mail call runs its local event loop. Run is a flag held
 * for the life of a handler, and Call is a counter that installs an application-wide event filter
 * while it is above zero. Both undo their work in the destructor, so an early return or an
 * exception releases them too.
 */
#include "mail/system/MailGate.h"

#include "app/Quillet.h"

#include <QCoreApplication>
#include <QEvent>

namespace quillet {

MailGate::MailGate(QObject* parent)
    : QObject(parent)
{
}

void MailGate::AddWindow(QWidget* window)
{
    // Pointers to deleted windows have become null and are dropped here.
    m_windows.removeAll(nullptr);
    if (!m_windows.contains(window))
        m_windows.append(window);
    // A window added in the middle of a call missed the loop in Call's constructor.
    if (Calling())
        window->setCursor(Qt::WaitCursor);
}

bool MailGate::isMailWindow(const QWidget* window) const
{
    for (const auto& w : m_windows)
        if (w == window)
            return true;
    return false;
}

MailGate::Run::Run(MailGate& gate)
    : m_gate(gate)
    , m_owns(!gate.m_running)
{
    if (m_owns)
        m_gate.m_running = true;
}

MailGate::Run::~Run()
{
    // A Run that found another one active must leave the flag alone, or the outer handler would
    // lose its protection while still running.
    if (m_owns)
        m_gate.m_running = false;
}

MailGate::Call::Call(MailGate& gate)
    : m_gate(gate)
{
    // Only the first of nested calls installs the filter, and only the last to end removes it.
    if (m_gate.m_calling++ == 0) {
        QCoreApplication::instance()->installEventFilter(&m_gate);
        for (const auto& w : std::as_const(m_gate.m_windows))
            if (w)
                w->setCursor(Qt::WaitCursor);
    }
}

MailGate::Call::~Call()
{
    if (--m_gate.m_calling == 0) {
        QCoreApplication::instance()->removeEventFilter(&m_gate);
        for (const auto& w : std::as_const(m_gate.m_windows))
            if (w)
                w->unsetCursor();
    }
}

bool MailGate::eventFilter(QObject* watched, QEvent* event)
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
    // A dialog is its own window(), so it keeps its input during the call unless it was added
    // itself.
    if (!isMailWindow(widget->window()))
        return false;
    if (event->type() == QEvent::Close) {
        // A window taken down under a running call would leave the call without its window.
        // The program's own end still closes it, but leaves the deleting to the end of the
        // program, after the call has returned.
        const auto* owner = qobject_cast<const Quillet*>(widget->window()->parentWidget());
        if (owner && owner->Closing()) {
            widget->window()->setAttribute(Qt::WA_DeleteOnClose, false);
            return false;
        }
        if (widget->isWindow()) {
            event->ignore();
            return true;
        }
        return false;
    }
    return true;
}

} // namespace quillet
