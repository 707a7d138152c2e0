#include "platform/MouseButtons.h"

#include <QGuiApplication>

#include <algorithm>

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
    // The server refuses a mapping that gives two buttons one number, so a button already
    // holding the number wanted takes the one it replaces.
    auto put = [&](int index, unsigned char logical) {
        for (int other = 0; other < count; ++other) {
            if (other != index && map[other] == logical) {
                map[other] = map[index];
                break;
            }
        }
        map[index] = logical;
    };
    put(0, swapped ? 3 : 1);
    put(2, swapped ? 1 : 3);
    if (XSetPointerMapping(m_display, map, count) != MappingSuccess)
        return false;
    // Xlib answers success for a request the server rejected with an error, so the mapping
    // is read back: the change is the server's, for every client.
    unsigned char now[256];
    return XGetPointerMapping(m_display, now, sizeof now) == count && std::equal(map, map + count, now);
}

} // namespace quillet
