#pragma once

#include <QWidget>

class QFrame;

namespace quillet {

class Quillet;
class SSCommand;
class SSFrame;

// "Customise status bars...": nine buttons that give the clock, date and word-count panels
// an inset, raised or plain outer bevel, each caption drawn in the style it applies, and OK.
class Customise : public QWidget {
    Q_OBJECT
public:
    Customise(Quillet& main, QWidget* parent = nullptr);

    SSFrame* Frame1 = nullptr;
    SSCommand* SSCommand1 = nullptr;
    SSCommand* SSCommand2 = nullptr;
    SSCommand* SSCommand3 = nullptr;
    SSCommand* SSCommand4 = nullptr;
    SSCommand* SSCommand5 = nullptr;
    SSCommand* SSCommand6 = nullptr;
    SSCommand* SSCommand7 = nullptr;
    SSCommand* SSCommand8 = nullptr;
    SSCommand* SSCommand9 = nullptr;
    SSCommand* SSCommand10 = nullptr; // OK
    QFrame* Line1 = nullptr;
    QFrame* Line2 = nullptr;
};

} // namespace quillet
