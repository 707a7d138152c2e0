/*
 * Ties menu actions to information windows. Each window type has one ToolWindow, given the main
 * window and a function that makes the window, and a triggered action calls Show on it.
 */
#include "info/InfoCommands.h"

#include "app/Quillet.h"
#include "info/About.h"
#include "info/AboutQM.h"
#include "info/AboutQW.h"
#include "info/Copy.h"
#include "info/Help.h"

#include <QAction>

namespace quillet {

namespace {
// Instantiated once per window type, so a type used here needs a constructor that takes its owner.
template <typename Window> Window* make(QWidget* owner)
{
    return new Window(owner);
}
} // namespace

// The main window is the QObject parent and so deletes this object; its menu actions must exist
// before this runs.
InfoCommands::InfoCommands(Quillet& window)
    : QObject(&window)
    , m_about(&window, make<About>)
    , m_aboutQM(&window, make<AboutQM>)
    , m_aboutQW(&window, make<AboutQW>)
    , m_help(&window, make<Help>)
    , m_copy(&window, make<Copy>)
{
    setObjectName(QStringLiteral("InfoCommands"));
    connect(window.mnuHelpAbout, &QAction::triggered, this, [this] { m_about.Show(); });
    connect(window.mnuNetAbout, &QAction::triggered, this, [this] { m_aboutQM.Show(); });
    connect(window.mnuInternetAbout, &QAction::triggered, this, [this] { m_aboutQW.Show(); });
    connect(window.mnuHelpHelp, &QAction::triggered, this, [this] { m_help.Show(); });
    connect(window.mnuInternetHelp, &QAction::triggered, this, [this] { m_help.Show(); });
    connect(window.mnuHelpCopy, &QAction::triggered, this, [this] { m_copy.Show(); });
}

} // namespace quillet
