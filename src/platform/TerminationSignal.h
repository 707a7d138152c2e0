#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace quillet {

// SIGTERM (a shutdown, a logout, kill) as a Qt signal on the UI thread. The handler only
// writes a byte to a pipe, which is all a signal handler may safely do; the pipe's reading
// end wakes the event loop, in whatever loop runs (a modal dialog's too).
//
// One object per process: it owns the handler from its making to its end.
class TerminationSignal : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

    // Whether the handler is in place (a pipe could be made).
    bool Installed() const { return m_read >= 0; }

    // Ends the process by SIGTERM's own action, as if no handler had been installed: no
    // destructor runs, so nothing is cleaned up that a kill would leave.
    [[noreturn]] static void EndByTheSignal();

Q_SIGNALS:
    void Received();

private:
    void drain();

    int m_read = -1;
    int m_write = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace quillet
