#include "platform/MouseButtons.h"

#include <QGuiApplication>

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names, so it comes last.
#include <X11/Xlib.h>

namespace quillet {

MouseButtons::MouseButtons()
{
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        m_display = x11->display();
}

bool MouseButtons::Available() const
{
    if (!m_display)
        return false;
    unsigned char map[256];
    return XGetPointerMapping(m_display, map, sizeof map) >= 3;
}

bool MouseButtons::SetSwapped(bool swapped) const
{
    if (!m_display)
        return false;
    unsigned char map[256];
    const int count = XGetPointerMapping(m_display, map, sizeof map);
    if (count < 3)
        return false;
    map[0] = swapped ? 3 : 1;
    map[2] = swapped ? 1 : 3;
    const int result = XSetPointerMapping(m_display, map, count);
    // The change is the server's, for every client: make sure it has happened on return.
    XSync(m_display, False);
    return result == MappingSuccess;
}

} // namespace quillet
