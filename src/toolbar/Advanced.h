#pragma once

#include <QString>
#include <QWidget>

namespace quillet {

class Quillet;
class SSCommand;
class SSPanel;

// "Advanced options": three buttons that switch the status panels off and on, one that
// shows the Customise window and one that hides this window. A switch button's caption is
// the only record of whether its panel is on.
class Advanced : public QWidget {
    Q_OBJECT
public:
    Advanced(Quillet& main, QWidget* parent = nullptr);

    SSPanel* SSPanel1 = nullptr;
    SSCommand* SSCommand1 = nullptr; // word count
    SSCommand* SSCommand2 = nullptr; // clock
    SSCommand* SSCommand3 = nullptr; // day and date
    SSCommand* SSCommand5 = nullptr; // Customise status bars...
    SSCommand* SSCommand4 = nullptr; // Exit advanced options

private:
    void connectSwitch(SSCommand* button, SSPanel* panel, const QString& shownCaption, const QString& offCaption);
};

} // namespace quillet
