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

    // The one-level undo that the Undo button carries (Edit > Undo clicks the button).
    void Undo();

Q_SIGNALS:
    // The Print and Spell buttons outside Question mode: the print window and the spelling
    // check belong to other features, which the composition connects here.
    void PrintClicked();
    void SpellingClicked();
    // The Cut, Copy and Paste buttons outside Question mode: the Edit commands' own steps,
    // run without triggering the menu items, which the composition connects here.
    void CutClicked();
    void CopyClicked();
    void PasteClicked();

private:
    // Connects a button's Click: its explanation in Question mode, else its command.
    void connectButton(SSCommand* button, const QString& explanation, std::function<void()> command);
    void helpClicked();
    void toolbarBoxClicked();
    void fileFormatBoxClicked();

    Quillet& w;
};

} // namespace quillet
