#pragma once

#include "diagnostics/Diagnose.h"
#include "platform/MouseButtons.h"
#include "ui/ToolWindow.h"

#include <QObject>

namespace quillet {

class Quillet;

// Help > System diagnostics: the diagnostics window, owned by the main window.
class Diagnostics : public QObject {
    Q_OBJECT
public:
    explicit Diagnostics(Quillet& window);

    // Shows the window modeless. A window that is not loaded yet (first showing, or after its
    // close box) loads afresh: it is shown, then it collects the machine's facts.
    Diagnose& ShowDiagnose();
    Diagnose* LoadedDiagnose() const { return m_diagnose.Loaded(); }

private:
    Quillet& w;
    MouseButtons m_buttons;
    ToolWindow<Diagnose> m_diagnose;
};

} // namespace quillet
