#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace quillet {

// Where a tool window lives: created at its first showing, owned by the main window, shown
// modeless and brought to the front when shown again. Its own buttons only hide it, so it
// keeps what was typed in it; its title-bar close box destroys it, so the next showing
// starts again from its design-time contents.
template <typename Window> class ToolWindow {
public:
    using Factory = std::function<Window*(QWidget* owner)>;

    ToolWindow(QWidget* owner, Factory factory)
        : m_owner(owner)
        , m_factory(std::move(factory))
    {
    }

    // Loads the window if need be (without showing it) and returns it.
    Window& Load()
    {
        if (!m_window) {
            m_window = m_factory(m_owner);
            m_window->setParent(m_owner, m_window->windowFlags() | Qt::Window);
            m_window->setAttribute(Qt::WA_DeleteOnClose, true);
        }
        return *m_window;
    }

    Window& Show()
    {
        Window& w = Load();
        w.show();
        w.raise();
        w.activateWindow();
        return w;
    }

    // The window if it is loaded (shown or hidden), else null.
    Window* Loaded() const { return m_window.data(); }

private:
    QWidget* m_owner;
    Factory m_factory;
    QPointer<Window> m_window;
};

} // namespace quillet
