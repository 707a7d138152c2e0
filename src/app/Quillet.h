#pragma once

#include "app/Document.h"
#include "platform/SystemFacts.h"

#include <QMainWindow>
#include <QPixmap>
#include <QStringList>

#include <array>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;

namespace quillet {

class CommonDialog;
class SSCommand;
class SSPanel;
class TextBox;
class Welcome;
class FileCommands;

// The main window: the document's text box, every menu, the picture toolbar, the row of
// combo boxes, the status bar and the description line. It lays out and owns them; the
// behaviour lives in one controller per area (FileCommands, ...), each wiring itself in.
class Quillet : public QMainWindow {
    Q_OBJECT
    Q_PROPERTY(int MousePointer READ MousePointer WRITE SetMousePointer)
public:
    // Mouse-pointer values of the window.
    static constexpr int PointerDefault = 0;
    static constexpr int PointerHourglass = 11;
    static constexpr int PointerQuestion = 14;

    // Builds the controls, the menus and the File commands. The composition (MakeEditor)
    // then wires in every feature's controller and calls Start.
    Quillet();
    // Runs the start-up steps: the window stays hidden and the welcome window shows.
    void Start(const SystemFacts& facts);
    ~Quillet() override;

    int MousePointer() const { return m_mousePointer; }
    // The question-mark pointer: the toolbar, the boxes and a few other controls explain
    // themselves instead of acting.
    bool InQuestionMode() const { return m_mousePointer == PointerQuestion; }
    void SetMousePointer(int pointer);

    // True once the window has accepted its close: the program is ending, and windows that
    // would otherwise hide or show the main window again stand down.
    bool Closing() const { return m_closing; }

    // The document: its caption, paths and marker, which the controls below show.
    Document& document() const { return *m_document; }
    // The modified marker (the visibility of Label666) and the caption, as the document holds them.
    bool Modified() const { return m_document->Modified(); }
    void SetModified(bool shown) { m_document->SetModified(shown); }
    QString Caption() const { return m_document->Caption(); }

    // The toolbar button with the given number (1..19; 14 is the inert one).
    SSCommand* ToolbarButton(int number) const { return m_buttons.at(number); }

    // Controls, named as designed.
    TextBox* Text1 = nullptr;
    TextBox* Text2 = nullptr;
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QComboBox* Combo3 = nullptr;
    QComboBox* Combo4 = nullptr;
    QComboBox* Combo5 = nullptr;
    QComboBox* Combo6 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label666 = nullptr;
    QLabel* Label999 = nullptr;
    SSPanel* SSPanel1 = nullptr;
    SSPanel* SSPanel2 = nullptr;
    SSPanel* SSPanel3 = nullptr;
    SSPanel* SSPanel4 = nullptr;
    SSPanel* Panel = nullptr;
    QTimer* Timer1 = nullptr;
    CommonDialog* CMDialog1 = nullptr;
    SSCommand* SSCommand1 = nullptr;
    SSCommand* SSCommand2 = nullptr;
    SSCommand* SSCommand3 = nullptr;
    SSCommand* SSCommand4 = nullptr;
    SSCommand* SSCommand5 = nullptr;
    SSCommand* SSCommand6 = nullptr;
    SSCommand* SSCommand7 = nullptr;
    SSCommand* SSCommand8 = nullptr;
    SSCommand* SSCommand9 = nullptr;
    SSCommand* SSCommand10 = nullptr;
    SSCommand* SSCommand11 = nullptr;
    SSCommand* SSCommand12 = nullptr;
    SSCommand* SSCommand13 = nullptr;
    SSCommand* SSCommand14 = nullptr;
    SSCommand* SSCommand15 = nullptr;
    SSCommand* SSCommand16 = nullptr;
    SSCommand* SSCommand17 = nullptr;
    SSCommand* SSCommand18 = nullptr;
    SSCommand* SSCommand19 = nullptr;

    // Menus and their items.
    QMenu* mnuFile = nullptr;
    QAction* mnuFileNew = nullptr;
    QAction* mnuFileOpen = nullptr;
    QAction* mnuFileClose = nullptr;
    QAction* mnuFileSave = nullptr;
    QAction* mnuFileSaveAs = nullptr;
    QAction* mnuFileExport = nullptr;
    QAction* mnuFilePrint = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuFileRecent = nullptr;
    QMenu* mnuEdit = nullptr;
    QAction* mnuEditUndo = nullptr;
    QAction* mnuEditCut = nullptr;
    QAction* mnuEditCopy = nullptr;
    QAction* mnuEditPaste = nullptr;
    QAction* mnuEditSelect = nullptr;
    QAction* mnuEdit4thDimension = nullptr;
    QAction* mnuEditInschr = nullptr;
    QAction* mnuEditDelete = nullptr;
    QMenu* mnuSearch = nullptr;
    QAction* mnuSearchSpell = nullptr;
    QMenu* mnuView = nullptr;
    QAction* mnuViewTxtBlue = nullptr;
    QAction* mnuViewTxtRed = nullptr;
    QAction* mnuViewTxtGreen = nullptr;
    QAction* mnuViewBkBlue = nullptr;
    QAction* mnuViewBkRed = nullptr;
    QAction* mnuViewBkGreen = nullptr;
    QAction* mnuViewReset = nullptr;
    QMenu* mnuFonts = nullptr;
    QMenu* mnuFontsType = nullptr;
    QAction* mnuFontsTypeBold = nullptr;
    QAction* mnuFontsTypeItalic = nullptr;
    QAction* mnuFontsTypeUnder = nullptr;
    QAction* mnuFontsTypeRefresh = nullptr;
    QMenu* mnuFontsSize = nullptr;
    QAction* mnuFontsSize10 = nullptr;
    QAction* mnuFontsSize12 = nullptr;
    QAction* mnuFontsSize14 = nullptr;
    QAction* mnuFontsSize20 = nullptr;
    QAction* mnuFontsSize30 = nullptr;
    QAction* mnuFontsSize40 = nullptr;
    QAction* mnuFontsSize72 = nullptr;
    QAction* mnuFontsSizeToolbar = nullptr;
    QMenu* mnuFontsName = nullptr;
    QList<QAction*> mnuFontName; // the menu array; element i has property "index" = i
    QMenu* mnuOptions = nullptr;
    QAction* mnuOptionsShow = nullptr;
    QAction* mnuOptionsHide = nullptr;
    QAction* mnuOptionsAdvanced = nullptr;
    QMenu* mnuNet = nullptr;
    QAction* mnuNetQMail = nullptr;
    QAction* mnuNetAbout = nullptr;
    QMenu* mnuInternet = nullptr;
    QAction* mnuInternetNHTML = nullptr;
    QAction* mnuInternetOpen = nullptr;
    QAction* mnuInternetSave = nullptr;
    QAction* mnuInternetBack = nullptr;
    QAction* mnuInternetImg = nullptr;
    QAction* mnuInternetPara = nullptr;
    QAction* mnuInternetHead = nullptr;
    QAction* mnuInternetHyper = nullptr;
    QAction* mnuInternetTarget = nullptr;
    QAction* mnuInternetLine = nullptr;
    QAction* mnuInternetAbout = nullptr;
    QAction* mnuInternetHelp = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuHelpAbout = nullptr;
    QAction* mnuHelpHelp = nullptr;
    QAction* mnuHelpDiagnose = nullptr;
    QAction* mnuHelpCopy = nullptr;

    // Whether the user has been told that the font settings could not be written; the next
    // write that works clears it, so each new trouble is told once.
    bool SettingsFailureShown = false;

    // A file handed to the program at start (by the desktop's menu entry or file manager):
    // opened as File > Open opens a chosen file, once the welcome window has shown the editor.
    void SetStartupFile(const QString& path) { m_startupFile = path; }
    // Shows the editor after the welcome window, then opens the start-up file, if any.
    void ShowAfterWelcome();

    Welcome* welcome() const { return m_welcome; }
    FileCommands* fileCommands() const { return m_fileCommands; }
    // The area below the menu bar where every control sits at its designed place.
    QWidget* client() const { return m_client; }

    // The size menu items in the order the settings reader clears them.
    QList<QAction*> SizeMenuItems() const;

Q_SIGNALS:
    // The editor is shown after the welcome window, with the start-up file opened if any.
    void EditorShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void buildToolbar();
    void buildComboRow();
    void buildStatusBar();
    void buildMenus();
    void fillFontNameMenu();
    void onTextChange();

    QWidget* m_client = nullptr;
    std::array<SSCommand*, 20> m_buttons{};
    Welcome* m_welcome = nullptr;
    FileCommands* m_fileCommands = nullptr;
    Document* m_document = nullptr;
    int m_mousePointer = PointerDefault;
    bool m_closing = false;
    QPixmap m_background;
    QString m_startupFile;
};

// The file to open at start from the program's command line (arguments[0] is the program):
// exactly one argument that is not an option, made absolute as the Open dialog gives it.
// Anything else names no file.
QString StartupFilePath(const QStringList& arguments);

} // namespace quillet
