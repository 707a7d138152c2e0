#pragma once

#include <QString>
#include <QWidget>

#include <array>

namespace quillet {

class SSCommand;

// One format button of the export window.
struct ExportFormat {
    const char* button; // object name
    int top;            // twips
    QString caption;
    QString fileName;
    int format;
    QString success;
    QString explanation;
};

// The five formats, top to bottom.
const std::array<ExportFormat, 5>& ExportFormats();

// The export window: one button per format and Exit. What a format button does lives in
// BridgeCommands; the window only lays the buttons out and hides itself on Exit.
class Export : public QWidget {
    Q_OBJECT
public:
    explicit Export(QWidget* parent = nullptr);

    SSCommand* SSCommand1 = nullptr;
    SSCommand* SSCommand2 = nullptr;
    SSCommand* SSCommand3 = nullptr;
    SSCommand* SSCommand4 = nullptr;
    SSCommand* SSCommand5 = nullptr;
    SSCommand* SSCommand6 = nullptr; // Exit

    // The format buttons in the order of ExportFormats().
    std::array<SSCommand*, 5> FormatButtons() const
    {
        return {SSCommand1, SSCommand2, SSCommand3, SSCommand4, SSCommand5};
    }
};

} // namespace quillet
