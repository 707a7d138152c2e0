#include "mail/MailGate.h"

#include "app/Quillet.h"

namespace quillet {

namespace {

// A window taken down under a running call would leave the call without its window. The
// program's own end still closes it, but leaves the deleting to the end of the program,
// after the call has returned.
bool closesWithTheProgram(QWidget* window)
{
    const auto* owner = qobject_cast<const Quillet*>(window->parentWidget());
    if (!owner || !owner->Closing())
        return false;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return true;
}

} // namespace

void MailGate::AddWindow(QWidget* window)
{
    m_windows.removeAll(nullptr);
    if (!m_windows.contains(window))
        m_windows.append(window);
    if (m_blocker)
        m_blocker->AddWindow(window);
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
    if (m_owns)
        m_gate.m_running = false;
}

MailGate::Call::Call(MailGate& gate)
    : m_gate(gate)
{
    if (m_gate.m_calling++ == 0)
        m_gate.m_blocker.emplace(m_gate.m_windows, closesWithTheProgram);
}

MailGate::Call::~Call()
{
    if (--m_gate.m_calling == 0)
        m_gate.m_blocker.reset();
}

} // namespace quillet
