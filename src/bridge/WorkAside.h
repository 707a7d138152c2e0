#pragma once

#include <QObject>

#include <functional>

namespace quillet {

// Swallows the user's input to every window while it lives and shows the hourglass, so a
// nested event loop can keep the windows painted without anything being typed, clicked or
// closed meanwhile.
class InputBlocker : public QObject {
public:
    InputBlocker();
    ~InputBlocker() override;
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Runs work on a worker thread while the windows keep painting and take no input, and
// returns when it is done. Off the user-interface thread, or without one, it runs in place.
// The work must touch no widget and nothing the windows change.
void RunWhileWindowsPaint(const std::function<void()>& work);

} // namespace quillet
