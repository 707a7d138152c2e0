#pragma once

#include "ui/WorkAside.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace quillet {

// Keeps the mail windows' handlers one at a time. A mail call waits in a local event loop, so
// clicks and timer ticks arrive while it runs: during a call the mail windows show the
// hourglass and take no mouse or key input, and a handler that starts while another runs is
// skipped.
class MailGate {
public:
    MailGate() = default;
    MailGate(const MailGate&) = delete;
    MailGate& operator=(const MailGate&) = delete;

    // A window whose input is held back during mail calls.
    void AddWindow(QWidget* window);

    bool Calling() const { return m_calling > 0; }

    // Marks a handler as running for its lifetime; false when another one already runs.
    class Run {
    public:
        explicit Run(MailGate& gate);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        explicit operator bool() const { return m_owns; }

    private:
        MailGate& m_gate;
        bool m_owns;
    };

    // Hourglass and no input on the mail windows while a call on the mail system runs.
    class Call {
    public:
        explicit Call(MailGate& gate);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        MailGate& m_gate;
    };

private:
    QList<QPointer<QWidget>> m_windows;
    std::optional<InputBlocker> m_blocker; // during a call
    bool m_running = false;
    int m_calling = 0;
};

} // namespace quillet
