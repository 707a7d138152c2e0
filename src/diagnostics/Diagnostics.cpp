/*
 * Opens the diagnostics window from the Help menu and has it filled with the machine's facts, but
 * only on a showing that must load the window.
 */
#include "diagnostics/Diagnostics.h"

#include "app/Quillet.h"

#include <QAction>

namespace quillet {

Diagnostics::Diagnostics(Quillet& window)
    : QObject(&window)
    , w(window)
    , m_diagnose(&window, [this](QWidget* owner) { return new Diagnose(w, m_buttons, owner); })
{
    setObjectName(QStringLiteral("Diagnostics"));
    connect(w.mnuHelpDiagnose, &QAction::triggered, this, [this] { ShowDiagnose(); });
}

Diagnose& Diagnostics::ShowDiagnose()
{
    // Asked before Show, because Show loads the window and the answer would then be lost.
    const bool loading = !m_diagnose.Loaded();
    Diagnose& window = m_diagnose.Show();
    if (loading)
        CollectSystemFacts(window, SystemFacts::Collect());
    return window;
}

} // namespace quillet
