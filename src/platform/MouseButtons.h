#pragma once

struct _XDisplay;

namespace quillet {

// The system-wide assignment of the left and right mouse buttons: the pointer mapping of
// the X display the application runs on. Other displays (offscreen, Wayland) have no such
// setting that a client may change.
class MouseButtons {
public:
    // Uses the application's own X display, if it has one.
    MouseButtons();

    // Whether the display has a button mapping to change.
    bool Available() const;

    // Puts the first and third buttons the other way round (true) or in their usual places
    // (false) for every program on the display, whatever they were before; another button
    // keeps its mapping unless it held the number the first or third takes. False where the
    // display has no mapping or refused the change (a button held down).
    bool SetSwapped(bool swapped) const;

private:
    _XDisplay* m_display = nullptr;
};

} // namespace quillet
