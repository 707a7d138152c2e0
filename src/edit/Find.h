#pragma once

#include "ui/ToolWindow.h"

#include <QObject>
#include <QWidget>

class QLineEdit;

namespace quillet {

class Quillet;
class SSCheck;
class SSCommand;
class SSFrame;
class SSOptionArray;
class SSPanel;

// The Find window: a search text, a direction and a case option. It searches nothing;
// its Find button only answers with a fixed message.
class Find : public QWidget {
    Q_OBJECT
public:
    // Loads the window: Find disabled, the direction option of storedDirection selected.
    explicit Find(int storedDirection, QWidget* parent = nullptr);

    SSPanel* SSPanel1 = nullptr;
    QLineEdit* Text1 = nullptr;
    SSCommand* SSCommand1 = nullptr; // Find
    SSCommand* SSCommand2 = nullptr; // Cancel
    SSCheck* chkCase = nullptr;
    SSFrame* SSFrame1 = nullptr;
    SSOptionArray* optDirection = nullptr; // 0 Up, 1 Down
};

// Owns the Find window and the direction it was last given, which outlives the window.
// No menu opens it.
class FindController : public QObject {
    Q_OBJECT
public:
    explicit FindController(Quillet& window);

    Find& Show() { return m_window.Show(); }

private:
    // 0 = Up (the start value), 1 = Down.
    int m_storedDirection = 0;
    ToolWindow<Find> m_window;
};

// Shows the Find window of this main window.
Find& ShowFind(Quillet& window);

} // namespace quillet
