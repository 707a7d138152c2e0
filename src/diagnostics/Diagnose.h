#pragma once

#include "platform/SystemFacts.h"

#include <QWidget>
#include <QtGlobal>

class QLabel;

namespace quillet {

class MouseButtons;
class Quillet;
class SSCommand;
class SSFrame;

// The diagnostics window: processor, memory, operating system, display and the mouse-button swap.
class Diagnose : public QWidget {
    Q_OBJECT
public:
    Diagnose(Quillet& main, const MouseButtons& buttons, QWidget* parent = nullptr);

    SSFrame* Frame1 = nullptr;
    SSFrame* Frame2 = nullptr;
    SSFrame* Frame3 = nullptr;
    SSFrame* Frame4 = nullptr;
    SSFrame* Frame5 = nullptr;
    SSFrame* Frame6 = nullptr;
    QLabel* Label1 = nullptr;        // processor
    QLabel* Label2 = nullptr;        // total memory
    QLabel* Label6 = nullptr;        // available memory
    QLabel* Label4 = nullptr;        // operating system
    QLabel* Label5 = nullptr;        // resolution
    QLabel* Label8 = nullptr;        // colours
    QLabel* Swb = nullptr;           // mouse state
    SSCommand* SSCommand1 = nullptr; // OK
    SSCommand* SSCommand2 = nullptr; // swap or reset the mouse buttons

    static const QString SwapCaption;
    static const QString ResetCaption;

private:
    void swapClicked();

    Quillet& m_main;
    const MouseButtons& m_buttons;
};

// Fills every fact label of the window from the facts of a machine.
void CollectSystemFacts(Diagnose& window, const SystemFacts& facts);

// The figures behind the labels. The design held them in signed 32-bit integers; these are
// wide enough for any machine, so memory beyond 2 GB and 2^32 colours show as they are.
quint64 TotalPhysicalMemory(const SystemFacts& facts);
quint64 AvailablePhysicalMemory(const SystemFacts& facts);
// planes x 2 to the power of bits per pixel.
quint64 ColourCount(int bitsPerPixel, int planes = 1);

// Sets the mouse-state label from the swap button's caption, the only record of a swap.
void ShowMouseState(Diagnose& window);

} // namespace quillet
