#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace quillet {

class Quillet;
class SSCommand;

// The picture toolbar and the boxes and panels that explain themselves in Question mode:
// every button's Click, the Help button that switches the mode, the toolbar box, the
// file-format box, the status panels' Clicks, the Options menu's Show and Hide, and the
// three menu items that run a button (Print, Undo, Check spelling).
class Toolbar : public QObject {
    Q_OBJECT
public:
    explicit Toolbar(Quillet& window);

    // The operations that the Cut, Copy, Paste and Undo buttons carry themselves.
    void Cut();
    void Copy();
    void Paste();
    void Undo();

Q_SIGNALS:
    // The Print and Spell buttons outside Question mode: the print window and the spelling
    // check belong to other features, which the composition connects here.
    void PrintClicked();
    void SpellingClicked();

private:
    // Connects a button's Click: its explanation in Question mode, else its command.
    void connectButton(SSCommand* button, const QString& explanation, std::function<void()> command);
    void helpClicked();
    void toolbarBoxClicked();
    void fileFormatBoxClicked();

    Quillet& w;
};

} // namespace quillet
