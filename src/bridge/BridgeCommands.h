#pragma once

#include "bridge/Export.h"
#include "bridge/WordBasic.h"
#include "ui/ToolWindow.h"

#include <QObject>

namespace quillet {

class Quillet;

// The word-processor bridge, owned by the main window: File > Export and its window, and
// the spelling check behind the toolbar's Spell button. Both move the document to the word
// processor and back through the clipboard.
class BridgeCommands : public QObject {
    Q_OBJECT
public:
    explicit BridgeCommands(Quillet& window);

    // What each operation's word processor works with; tests put their own in.
    WordBasic::Services Services = WordBasic::DefaultServices();

    // File > Export: shows the export window modeless and resets the file-format box.
    Export& ShowExport();
    Export* LoadedExport() const { return m_export.Loaded(); }

    // A format button of the export window.
    void ExportDocument(const ExportFormat& format);
    // The Spell button outside Question mode.
    void CheckSpelling();

private:
    Quillet& w;
    ToolWindow<Export> m_export;
};

// What the toolbar's Spell button does outside Question mode.
void CheckSpelling(Quillet& window);

} // namespace quillet
