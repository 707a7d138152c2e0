#pragma once

#include "platform/SystemFacts.h"

#include <QWidget>

class QLabel;

namespace quillet {

class Quillet;
class SSCommand;

// The window shown once at start-up, before the main window.
class Welcome : public QWidget {
    Q_OBJECT
public:
    // Runs the window's load: the system lines and the screen-resolution check.
    Welcome(Quillet& main, const SystemFacts& facts);

    QWidget* Picture1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Res = nullptr;
    SSCommand* SSCommand1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void okClicked();
    Quillet& m_main;
};

// Writes the operating-system and processor lines of the welcome window.
void DetectSystem(Welcome& welcome, const SystemFacts& facts);

} // namespace quillet
