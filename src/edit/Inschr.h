#pragma once

#include "ui/ToolWindow.h"

#include <QList>
#include <QObject>
#include <QWidget>

#include <array>

class QPushButton;

namespace quillet {

class Quillet;
class SSCommand;
class SSFrame;

// The insert-character window: 36 characters that are not on the keyboard, one per
// button in three rows of twelve, and "Done".
class Inschr : public QWidget {
    Q_OBJECT
public:
    explicit Inschr(QWidget* parent = nullptr);

    // The character codes of Command1 to Command36: 161 to 199 without 163, 166 and 180,
    // Windows-1252 codes that are also the Unicode characters of the same numbers.
    static const std::array<int, 36> Codes;

    SSFrame* Frame1 = nullptr;
    QList<QPushButton*> Command; // Command[0] is Command1
    SSCommand* SSCommand1 = nullptr;
};

// Shows the insert-character window from the Edit menu and appends the clicked characters
// to the document.
class InschrController : public QObject {
    Q_OBJECT
public:
    explicit InschrController(Quillet& window);

    Inschr& Show() { return m_window.Show(); }
    // Appends the character of this code at the end of the document.
    void AppendCharacter(int code);

private:
    Quillet& w;
    ToolWindow<Inschr> m_window;
};

} // namespace quillet
