/*
 * Wires the main window's buttons, combo boxes, status panels and some menu items to their actions
 * while the Toolbar is constructed. Apart from the Help button, a click on one of these controls
 * first meets a test of Question mode: with the mode on it shows an explanation and stops,
 * otherwise a button or box goes on to a menu item, a signal or Undo. For each command the link
 * between menu item and button runs one way, since a pair wired both ways would call itself
 * without end.
 */
#include "toolbar/Toolbar.h"

#include "app/Quillet.h"
#include "app/ToolbarVisibility.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"
#include "ui/ComboClick.h"
#include "ui/QuestionMode.h"

#include <QAction>
#include <QComboBox>

namespace quillet {

Toolbar::Toolbar(Quillet& window)
    : QObject(&window)
    , w(window)
{
    setObjectName(QStringLiteral("Toolbar"));

    // Buttons that lead to a menu command run that item, so they act exactly like the menu.
    auto runs = [](QAction* item) { return std::function<void()>([item] { item->trigger(); }); };
    // The helper runs copies the QAction pointer at this point, so the window must have created
    // its menu actions before it constructs the Toolbar.
    connectButton(w.SSCommand12, QStringLiteral("Click on this button to create a blank, new Quillet '97 document."),
                  runs(w.mnuFileNew));
    connectButton(w.SSCommand1, QStringLiteral("Click on this icon to open an old document."), runs(w.mnuFileOpen));
    connectButton(w.SSCommand2, QStringLiteral("Click on this icon to close the present document."),
                  runs(w.mnuFileClose));
    connectButton(w.SSCommand3, QStringLiteral("Click on this icon to save the present document with a new filename."),
                  runs(w.mnuFileSaveAs));
    connectButton(w.SSCommand4,
                  QStringLiteral("Click on this icon to 'quick-save' the present document with the last filename."),
                  runs(w.mnuFileSave));
    // Print, Cut, Copy, Paste and Spell leave as signals, so outside Question mode they have an
    // effect only through a connected receiver.
    connectButton(w.SSCommand13, QStringLiteral("Click on this icon to print the entire present document."),
                  [this] { Q_EMIT PrintClicked(); });
    connectButton(w.SSCommand5, QStringLiteral("Click on this icon to cut selected text to the clipboard."),
                  [this] { Q_EMIT CutClicked(); });
    connectButton(w.SSCommand6, QStringLiteral("Click on this icon to copy selected text to the clipboard."),
                  [this] { Q_EMIT CopyClicked(); });
    connectButton(w.SSCommand7,
                  QStringLiteral("Click on this icon to insert text from the clipboard into your document."),
                  [this] { Q_EMIT PasteClicked(); });
    connectButton(w.SSCommand11, QStringLiteral("Undoes the last change made to your document."), [this] { Undo(); });
    connectButton(w.SSCommand9, QStringLiteral("Click on this icon to view your system's hardware capabilities."),
                  runs(w.mnuHelpDiagnose));
    connectButton(w.SSCommand10, QStringLiteral("Click on this icon to insert the time and date into your document."),
                  runs(w.mnuEdit4thDimension));
    connectButton(w.SSCommand15, QStringLiteral("This button shows the advanced toolbar."), runs(w.mnuOptionsAdvanced));
    connectButton(w.SSCommand16, QStringLiteral("This turns the 'Bold' text feature on."), runs(w.mnuFontsTypeBold));
    connectButton(w.SSCommand17, QStringLiteral("This turns the 'Italic' text feature on."),
                  runs(w.mnuFontsTypeItalic));
    connectButton(w.SSCommand18,
                  QStringLiteral("This feature checks your document for spelling errors. Requires MS Word to be "
                                 "present on user's system."),
                  [this] { Q_EMIT SpellingClicked(); });
    connectButton(w.SSCommand19, QStringLiteral("This icon launches QuilletMail for networks."), runs(w.mnuNetQMail));
    // Help bypasses connectButton, because its click must still act in Question mode to switch the
    // mode off.
    connect(w.SSCommand8, &SSCommand::Click, this, &Toolbar::helpClicked);

    // These three commands live in their buttons, so from the menu they explain themselves too.
    connect(w.mnuFilePrint, &QAction::triggered, this, [this] { Q_EMIT w.SSCommand13->Click(); });
    // Emitting Click enters the handler made by connectButton, so the mode test stands in one
    // place for menu and button.
    connect(w.mnuEditUndo, &QAction::triggered, this, [this] { Q_EMIT w.SSCommand11->Click(); });
    connect(w.mnuSearchSpell, &QAction::triggered, this, [this] { Q_EMIT w.SSCommand18->Click(); });

    // Show and Hide have no mode test here; toolbarBoxClicked makes its own before it triggers
    // them.
    connect(w.mnuOptionsShow, &QAction::triggered, this, [this] { ShowToolbarButtons(w); });
    connect(w.mnuOptionsHide, &QAction::triggered, this, [this] { HideToolbarButtons(w); });
    // The handlers run when the user chooses an entry, even the one already current, and not when
    // SetComboText changes the text.
    ConnectComboClick(w.Combo2, this, [this] { toolbarBoxClicked(); });
    ConnectComboClick(w.Combo3, this, [this] { fileFormatBoxClicked(); });

    // Outside Question mode a click on a status panel does nothing.
    auto explainPanel = [this](SSPanel* panel, const QString& explanation) {
        // The explanation is copied into the handler, because the reference parameter is gone by
        // the time a click arrives.
        connect(panel, &SSPanel::Click, this, [this, explanation] {
            if (w.InQuestionMode())
                ShowExplanation(explanation);
        });
    };
    explainPanel(w.SSPanel2, QStringLiteral("Time read using internal clock."));
    explainPanel(w.SSPanel3, QStringLiteral("Day and date."));
    explainPanel(w.SSPanel4, QStringLiteral("Word count using English standard approximation."));
}

void Toolbar::connectButton(SSCommand* button, const QString& explanation, std::function<void()> command)
{
    // The handler owns its copies of the text and the command. With the Toolbar as context, the
    // connection ends when the Toolbar is destroyed.
    connect(button, &SSCommand::Click, this, [this, explanation, command = std::move(command)] {
        // The mode is read at each click, not when connecting, since it changes while the program
        // runs.
        if (w.InQuestionMode()) {
            ShowExplanation(explanation);
            return;
        }
        command();
    });
}

void Toolbar::Undo()
{
    w.Text1->Undo();
}

void Toolbar::helpClicked()
{
    if (w.InQuestionMode()) {
        w.SetMousePointer(Quillet::PointerDefault);
        return;
    }
    // The pointer changes only once the box has been dismissed.
    ShowExplanation(QStringLiteral("Question mode enabled. Click on this icon again to disable it."));
    w.SetMousePointer(Quillet::PointerQuestion);
}

void Toolbar::toolbarBoxClicked()
{
    // Returning here leaves the toolbar as it was, although the box already displays the newly
    // chosen entry.
    if (w.InQuestionMode()) {
        ShowExplanation(QStringLiteral("Use this feature to toggle the toolbar on or off."));
        return;
    }
    // The comparison is exact, case included, so these literals must match the entries of Combo2;
    // another text does nothing.
    const QString text = w.Combo2->currentText();
    if (text == QLatin1String("Toolbar shown"))
        w.mnuOptionsShow->trigger();
    else if (text == QLatin1String("Toolbar hidden"))
        w.mnuOptionsHide->trigger();
}

void Toolbar::fileFormatBoxClicked()
{
    if (w.InQuestionMode()) {
        ShowExplanation(QStringLiteral("Use this feature to export your file, or save it as a '.Qlt'."));
        return;
    }
    // The text "Working" matches neither branch, so choosing it starts nothing.
    const QString text = w.Combo3->currentText();
    if (text == QLatin1String("Save file type as .Qlt")) {
        // Save As puts "Working" back itself once it has saved.
        w.mnuFileSaveAs->trigger();
    } else if (text == QLatin1String("Export...")) {
        // Export opens its window modeless and puts "Working" back itself.
        w.mnuFileExport->trigger();
    }
}

} // namespace quillet
