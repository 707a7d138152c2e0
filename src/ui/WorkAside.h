#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace quillet {

// Holds back the user's input while it lives and shows the hourglass, so a nested event loop
// can keep the windows painted while work runs aside without anything being typed, clicked
// or closed meanwhile.
class InputBlocker : public QObject {
public:
    // Every window: all input and every close request, the hourglass over the whole program.
    InputBlocker();
    // These windows only, the rest of the program staying usable: their mouse buttons, keys,
    // wheel, context menus and close requests, the hourglass on them. A close request that
    // mayClose lets through (the program's own end) reaches its window all the same.
    InputBlocker(QList<QPointer<QWidget>> windows, std::function<bool(QWidget* window)> mayClose);
    ~InputBlocker() override;
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

    // One more window held from now on (of a blocker of some windows).
    void AddWindow(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool holdsWindow(const QWidget* window) const;
    bool holdWindowEvent(QObject* watched, QEvent* event);

    const bool m_everyWindow;
    QList<QPointer<QWidget>> m_windows;
    std::function<bool(QWidget*)> m_mayClose;
};

// How the user-interface thread waits for work aside.
struct AsideWait {
    // User input waits in the queue until the work is done instead of being handled (events
    // let through meanwhile, by a modal progress bar, still see it).
    bool deferInput = false;
    // Called on the user-interface thread every tickMs while the work runs (a progress bar).
    std::function<void()> tick;
    int tickMs = 0;
};

// Has work start elsewhere (start is given the function the work calls, from any thread, when
// it is done) and waits for it in a local event loop, so windows paint and timers fire; it
// returns on the user-interface thread. False when the wait ended without the work (the
// program is ending); a done called after that does nothing.
bool WaitForWorkAside(const std::function<void(std::function<void()> done)>& start, const AsideWait& how = {});

// Runs job on a thread of its own, waits for it as above and returns once it has ended.
void RunAside(const std::function<void()>& job, const AsideWait& how = {});

// RunAside with the input of every window held back (InputBlocker). Off the user-interface
// thread, or without one, it runs in place. The work must touch no widget and nothing the
// windows change.
void RunWhileWindowsPaint(const std::function<void()>& work);

} // namespace quillet
