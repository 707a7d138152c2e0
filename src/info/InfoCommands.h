#pragma once

#include "ui/ToolWindow.h"

#include <QObject>

namespace quillet {

class About;
class AboutQM;
class AboutQW;
class Copy;
class Help;
class Quillet;

// Opens the About, Help and copyright windows from their menu items. Help from the Help
// menu and from the Internet menu is one and the same window.
class InfoCommands : public QObject {
    Q_OBJECT
public:
    explicit InfoCommands(Quillet& window);

private:
    ToolWindow<About> m_about;
    ToolWindow<AboutQM> m_aboutQM;
    ToolWindow<AboutQW> m_aboutQW;
    ToolWindow<Help> m_help;
    ToolWindow<Copy> m_copy;
};

} // namespace quillet
