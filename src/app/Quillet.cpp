/*
 * Builds the editor's main window and carries it from start-up to close. The constructor creates
 * the text box, toolbar, combo row, status panels and menus, then a Document and a FileCommands
 * that work on them. Start keeps the window hidden behind the welcome window while it fills the
 * font menu; ShowAfterWelcome shows it and opens the start-up file, if there is one. From then on
 * edits pass through onTextChange, a return to the window queues a check of the file on disk, and
 * closing goes through the save prompt of FileCommands before the other windows are closed.
 */
#include "app/Quillet.h"

#include "app/DocumentStorage.h"
#include "app/FileCommands.h"
#include "app/Welcome.h"
#include "platform/CommonDialog.h"
#include "platform/PlainText.h"
#include "textbox/TextBox.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"
#include "ui/ComboClick.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"
#include "ui/WindowLook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <utility>

namespace quillet {

namespace {

// One toolbar button. The number becomes the suffix of the object name and the key in m_buttons,
// so it is independent of the place in the row: the first entry, number 12 at 360 twips, is
// SSCommand12. The picture is a freedesktop icon name for ToolbarPicture.
struct ToolbarEntry {
    int number;
    int left;
    const char* caption;
    const char* picture;
};

// The picture toolbar, left to right.
constexpr ToolbarEntry kToolbar[] = {
    {12, 360, "New", "document-new"},
    {1, 960, "Open", "document-open"},
    {2, 1560, "Close", "document-close"},
    {3, 2160, "Save ", "document-save-as"},
    {4, 2760, "Save", "document-save"},
    {13, 3360, "Print", "document-print"},
    {5, 4080, "Cut", "edit-cut"},
    {6, 4680, "Copy", "edit-copy"},
    {7, 5280, "Paste", "edit-paste"},
    {11, 5880, "Undo", "edit-undo"},
    {9, 6600, "Diag", "utilities-system-monitor"},
    {10, 7200, "Date", "x-office-calendar"},
    {8, 7800, "Help", "help-contents"},
    {15, 8400, "Adv ", "preferences-system"},
    {16, 9120, "Bold", "format-text-bold"},
    {17, 9720, "Italic", "format-text-italic"},
    {18, 10440, "Spell", "tools-check-spelling"},
    {19, 11040, "Mail", "mail-message-new"},
};

// Makes an editable box whose list stays as given. The text is set last, once the entries are in
// and the handler that scrolls back to the start is connected.
QComboBox* makeCombo(QWidget* parent, const char* name, QRect place, const QStringList& items, const QString& text)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    // Without this, Qt would add whatever the user types and confirms with Enter to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    combo->setGeometry(place);
    // A Windows box shows the beginning of an entry too long for it, not its end.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo] { combo->lineEdit()->home(false); });
    SetComboText(combo, text);
    return combo;
}

// Labels made here carry data for the program rather than for the eye: Label1 and Label666 are
// handed to Document by the constructor.
QLabel* makeHiddenLabel(QWidget* parent, const char* name, QRect place)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Label1 holds a path; no label ever reads its text as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    label->hide();
    return label;
}

// The screen fonts by the names the system gives them, in its order. Qt lists a family that
// several foundries provide once per foundry, as "Family [Foundry]"; it is one font here.
QStringList screenFontNames()
{
    // Matches a bracketed suffix only at the very end of the name, with the space before it.
    // Static, so the pattern is compiled once.
    static const QRegularExpression foundry(QStringLiteral(" \\[[^\\]]*\\]$"));
    QStringList names;
    QSet<QString> seen;
    // Each name is taken by value because the suffix is cut from it in place.
    for (QString family : QFontDatabase::families()) {
        family.remove(foundry);
        // The first occurrence fixes the position: "Courier [A]", "Fixed", "Courier [B]" gives
        // "Courier", "Fixed".
        if (!seen.contains(family)) {
            seen.insert(family);
            names.append(family);
        }
    }
    return names;
}

} // namespace

// The order matters. buildControls and buildMenus must both have run before the Document is made,
// since it receives references to Text1, two labels, the recent-file item and the dialog;
// FileCommands connects to the File menu's actions in its own constructor.
Quillet::Quillet()
{
    setObjectName(QStringLiteral("Quillet"));
    // Closing only hides the window; its lifetime stays with whoever created it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    ApplyWindowLook(*this);
    // Kept as a member because eventFilter draws it again at each paint of the client area.
    m_background = BackgroundPicture();

    buildControls();
    buildMenus();
    m_document = new Document(*this, *Text1, *Label666, *Label1, *mnuFileRecent, *CMDialog1);
    // Each area wires its behaviour into the controls and menus above; each controller is
    // a child of the window.
    m_fileCommands = new FileCommands(*this);
}

// Call once, after construction: the font menu is appended to, so a second call would list the
// fonts twice. It returns with the window still hidden; ShowAfterWelcome makes it visible.
void Quillet::Start(const SystemFacts& facts)
{
    // Start-up: the window stays hidden until the welcome window's OK.
    hide();
    m_welcome = new Welcome(*this, facts);
    m_welcome->show();

    // Listing the font families can take a moment, so the hourglass covers just that step.
    SetMousePointer(PointerHourglass);
    fillFontNameMenu();
    SetMousePointer(PointerDefault);

    // Day and month names come from the system's locale. The format gives the day name, four
    // spaces, the month, then the day without a leading zero and the year, with no space after the
    // comma.
    SSPanel3->SetCaption(QLocale::system().toString(QDate::currentDate(), QStringLiteral("dddd    MMMM d,yyyy")));
    // Adds the maximised flag to whatever state is set. On a hidden window it takes effect when
    // show is called, so the window first appears maximised.
    setWindowState(windowState() | Qt::WindowMaximized);
    // A name already present is kept; only an empty one gets the default.
    if (m_document->DialogFileName().isEmpty())
        m_document->SetDialogFileName(QStringLiteral("Untitled.Qlt"));
}

Quillet::~Quillet() = default;

// The window is shown before the file is read, so any message about the file appears over a
// visible editor.
void Quillet::ShowAfterWelcome()
{
    show();
    // Taking the path out leaves the member empty, so a second call shows the window without
    // reading the file again and replacing the text.
    const QString path = std::exchange(m_startupFile, QString());
    if (!path.isEmpty())
        m_fileCommands->OpenFile(path);
    // After the start-up file, so that a recovered document is never replaced unasked.
    Q_EMIT EditorShown();
}

// Returns the document named on the command line, or an empty string for none. The list includes
// the program's own name first, so exactly one further argument is accepted: two file names give
// nothing rather than the first of them.
QString StartupFilePath(const QStringList& arguments)
{
    if (arguments.size() != 2)
        return QString();
    const QString& argument = arguments.at(1);
    // A leading dash marks an option, not a file. A file whose name really starts with one can be
    // given as "./-name".
    if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
        return QString();
    // Resolved against the current directory now, so a later change of directory cannot redirect
    // it. Whether the file exists is not checked here; that is left to the reading.
    return QFileInfo(argument).absoluteFilePath();
}

// Creates m_client first, because the controls below are its children. Positions are fixed and
// given in twips, 1440 to the inch; no layout manages them.
void Quillet::buildControls()
{
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setAutoFillBackground(true);
    // Routes the client's paint events to eventFilter, which draws the background picture.
    m_client->installEventFilter(this);
    // The design's client area; maximising makes it larger, and nothing moves.
    m_client->setMinimumSize(Twips(4725), Twips(3690));
    setCentralWidget(m_client);
    resize(Twips(4725), Twips(3690));
    move(Twips(3495), Twips(3015));

    Text1 = new TextBox(m_client);
    Text1->setObjectName(QStringLiteral("Text1"));
    // What a screen reader says when the box takes the focus.
    Text1->setAccessibleName(QStringLiteral("Document text"));
    Text1->setGeometry(TwipsRect(120, 1080, 11775, 5775));
    Text1->SetFontName(QStringLiteral("Times New Roman"));
    Text1->SetFontSize(12);
    Text1->SetForeColor(0x000000);
    Text1->SetBackColor(0xFFFFFF);
    // A character for each byte of the largest file Open takes, less the CR LF every save
    // appends: text of one byte a character saves to a file that opens again. Text that
    // encodes to more bytes than that is refused by the save before it replaces the file.
    Text1->SetMaxLength(qsizetype(kLargestDocumentBytes) - 2);
    // onTextChange writes to SSPanel4, which exists only after buildStatusBar, so nothing may
    // change the text between this line and the end of construction.
    connect(Text1, &TextBox::Change, this, &Quillet::onTextChange);

    Text2 = new TextBox(m_client);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setGeometry(TwipsRect(0, 2520, 495, 495));
    Text2->hide();

    Label1 = makeHiddenLabel(m_client, "Label1", TwipsRect(0, 1200, 255, 255));
    Label666 = makeHiddenLabel(m_client, "Label666", TwipsRect(0, 1800, 135, 375));
    Label999 = makeHiddenLabel(m_client, "Label999", TwipsRect(0, 120, 255, 375));

    // Only created here: no interval is set and it is not started.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    CMDialog1 = new CommonDialog(this);
    CMDialog1->setObjectName(QStringLiteral("CMDialog1"));

    buildToolbar();
    buildComboRow();
    buildStatusBar();
}

void Quillet::buildToolbar()
{
    // The table holds the numbers 1 to 13 and 15 to 19, each once. A repeated number would replace
    // the earlier button in m_buttons and leave it on screen with no pointer to it.
    for (const ToolbarEntry& entry : kToolbar) {
        auto* button = new SSCommand(m_client);
        button->setObjectName(QStringLiteral("SSCommand%1").arg(entry.number));
        button->SetCaption(QString::fromLatin1(entry.caption));
        button->SetPicture(ToolbarPicture(QString::fromLatin1(entry.picture)));
        button->setGeometry(TwipsRect(entry.left, 0, 615, 615));
        m_buttons[entry.number] = button;
    }
    // Number 14 is not in the table and has no picture. It is made separately, 30 twips square,
    // and kept out of the Tab order by its focus policy.
    auto* inert = new SSCommand(m_client);
    inert->setObjectName(QStringLiteral("SSCommand14"));
    inert->SetCaption(QStringLiteral("SSCommand14"));
    inert->setGeometry(TwipsRect(11400, 1200, 30, 30));
    inert->setFocusPolicy(Qt::NoFocus);
    m_buttons[14] = inert;

    // The named members are aliases of the buttons in m_buttons, so they can be set only once the
    // loop and number 14 have filled it.
    SSCommand1 = m_buttons[1];
    SSCommand2 = m_buttons[2];
    SSCommand3 = m_buttons[3];
    SSCommand4 = m_buttons[4];
    SSCommand5 = m_buttons[5];
    SSCommand6 = m_buttons[6];
    SSCommand7 = m_buttons[7];
    SSCommand8 = m_buttons[8];
    SSCommand9 = m_buttons[9];
    SSCommand10 = m_buttons[10];
    SSCommand11 = m_buttons[11];
    SSCommand12 = m_buttons[12];
    SSCommand13 = m_buttons[13];
    SSCommand14 = m_buttons[14];
    SSCommand15 = m_buttons[15];
    SSCommand16 = m_buttons[16];
    SSCommand17 = m_buttons[17];
    SSCommand18 = m_buttons[18];
    SSCommand19 = m_buttons[19];
}

void Quillet::buildComboRow()
{
    // The opening text agrees with the 12 point font given to Text1 and with the size item checked
    // in buildMenus; change all three together, and FileCommands::ResetLook with them.
    Combo1 = makeCombo(m_client, "Combo1", TwipsRect(120, 720, 1215, 315),
                       {QStringLiteral("8"),  QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"),
                        QStringLiteral("18"), QStringLiteral("20"), QStringLiteral("24"), QStringLiteral("28"),
                        QStringLiteral("30"), QStringLiteral("34"), QStringLiteral("38"), QStringLiteral("40"),
                        QStringLiteral("44"), QStringLiteral("48"), QStringLiteral("50"), QStringLiteral("54"),
                        QStringLiteral("58"), QStringLiteral("60"), QStringLiteral("64"), QStringLiteral("68"),
                        QStringLiteral("70"), QStringLiteral("72")},
                       QStringLiteral("12"));
    Combo2 =
        makeCombo(m_client, "Combo2", TwipsRect(1440, 720, 1695, 315),
                  {QStringLiteral("Toolbar shown"), QStringLiteral("Toolbar hidden")}, QStringLiteral("Toolbar shown"));
    Combo3 =
        makeCombo(m_client, "Combo3", TwipsRect(3240, 720, 1935, 315),
                  {QStringLiteral("Working"), QStringLiteral("Save file type as .Qlt"), QStringLiteral("Export...")},
                  QStringLiteral("Working"));
    // "Refresh" is the text for no style and matches mnuFontsTypeRefresh, which starts checked.
    // ResetLook puts the same text back, so the spelling has to agree with the list entry.
    Combo4 = makeCombo(
        m_client, "Combo4", TwipsRect(5280, 720, 1215, 315),
        {QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Underline"), QStringLiteral("Refresh")},
        QStringLiteral("Refresh"));
    Combo5 = makeCombo(m_client, "Combo5", TwipsRect(6600, 720, 1815, 315),
                       {QStringLiteral("Background colour blue"), QStringLiteral("Background colour red"),
                        QStringLiteral("Background colour green"), QStringLiteral("Reset all")},
                       QStringLiteral("Reset all"));
    Combo6 = makeCombo(m_client, "Combo6", TwipsRect(8520, 720, 1575, 315),
                       {QStringLiteral("Text colour blue"), QStringLiteral("Text colour red"),
                        QStringLiteral("Text colour green"), QStringLiteral("Reset all")},
                       QStringLiteral("Reset all"));

    Label6 = new QLabel(QStringLiteral("Times New Roman"), m_client);
    Label6->setObjectName(QStringLiteral("Label6"));
    // It shows font names from the settings file.
    Label6->setTextFormat(Qt::PlainText);
    Label6->setGeometry(TwipsRect(10080, 720, 1935, 255));
    Label6->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label6->setAttribute(Qt::WA_TranslucentBackground);
    QFont system(QStringLiteral("System"));
    // 9.75 points is 13 pixels at 96 dots per inch (9.75 x 96 / 72); the fraction needs
    // setPointSizeF, as setPointSize takes whole numbers.
    system.setPointSizeF(9.75);
    system.setBold(true);
    Label6->setFont(system);
}

// SSPanel2 to SSPanel4 are children of SSPanel1, so their positions count from its corner and they
// move with it, while Panel is placed on the client, 75 twips below SSPanel1's lower edge (6960 +
// 615 = 7575).
void Quillet::buildStatusBar()
{
    SSPanel1 = new SSPanel(m_client);
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    SSPanel1->setGeometry(TwipsRect(120, 6960, 11775, 615));
    auto panel = [this](const char* name, QRect place, const QString& caption) {
        auto* p = new SSPanel(SSPanel1);
        p->setObjectName(QLatin1String(name));
        p->setGeometry(place);
        p->SetCaption(caption);
        return p;
    };
    SSPanel2 = panel("SSPanel2", TwipsRect(240, 120, 3615, 375), QString());
    SSPanel3 = panel("SSPanel3", TwipsRect(3960, 120, 3855, 375), QString());
    // Starts with what onTextChange would show for an empty text.
    SSPanel4 = panel("SSPanel4", TwipsRect(7920, 120, 3615, 375), QStringLiteral("0"));

    Panel = new SSPanel(m_client);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setGeometry(TwipsRect(120, 7650, 11775, 285));
    Panel->SetCaption(QStringLiteral("Welcome to Quillet '97"));
}

// Creates the actions and their starting state. Apart from Exit, what they do is connected
// elsewhere, as FileCommands does for its File items, so this must run before such objects are
// made.
void Quillet::buildMenus()
{
    QMenuBar* bar = menuBar();
    // With no parent menu the new menu goes on the bar; otherwise it becomes a submenu. The menu
    // and the action that opens it get the same object name, so either can be found by it.
    auto menu = [bar](QMenu* parentMenu, QMenuBar*, const char* name, const QString& caption) {
        QMenu* m = parentMenu ? parentMenu->addMenu(caption) : bar->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };
    auto item = [this](QMenu* m, const char* name, const QString& caption,
                       const QKeySequence& shortcut = QKeySequence()) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty()) {
            a->setShortcut(shortcut);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        // Also attached to the window itself, so that a shortcut does not depend on the menu alone
        // to be active.
        addAction(a);
        return a;
    };
    auto separator = [](QMenu* m, const char* name) { m->addSeparator()->setObjectName(QLatin1String(name)); };

    mnuFile = menu(nullptr, bar, "mnuFile", QStringLiteral("&File"));
    mnuFileNew = item(mnuFile, "mnuFileNew", QStringLiteral("&New"));
    mnuFileOpen = item(mnuFile, "mnuFileOpen", QStringLiteral("&Open"));
    mnuFileClose = item(mnuFile, "mnuFileClose", QStringLiteral("&Close"));
    separator(mnuFile, "mnuFileDashorama");
    mnuFileSave = item(mnuFile, "mnuFileSave", QStringLiteral("&Save"));
    mnuFileSaveAs = item(mnuFile, "mnuFileSaveAs", QStringLiteral("S&ave As"));
    mnuFileExport = item(mnuFile, "mnuFileExport", QStringLiteral("&Export..."));
    separator(mnuFile, "mnuFileDashoramy");
    mnuFilePrint = item(mnuFile, "mnuFilePrint", QStringLiteral("&Print"));
    separator(mnuFile, "mnuFileDash");
    mnuFileExit = item(mnuFile, "mnuFileExit", QStringLiteral("E&xit"));
    separator(mnuFile, "mnuFileDivider");
    mnuFileRecent = item(mnuFile, "mnuFileRecent", QStringLiteral("Recently opened file"));
    // There is no recent path yet to open; recording one enables the item.
    mnuFileRecent->setEnabled(false);
    // Goes through closeEvent, so Exit asks about unsaved changes just as the window's close
    // button does.
    connect(mnuFileExit, &QAction::triggered, this, &QWidget::close);

    mnuEdit = menu(nullptr, bar, "mnuEdit", QStringLiteral("&Edit"));
    mnuEditUndo = item(mnuEdit, "mnuEditUndo", QStringLiteral("&Undo"));
    mnuEditCut = item(mnuEdit, "mnuEditCut", QStringLiteral("&Cut"), QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuEditCopy = item(mnuEdit, "mnuEditCopy", QStringLiteral("C&opy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuEditPaste = item(mnuEdit, "mnuEditPaste", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    mnuEditSelect = item(mnuEdit, "mnuEditSelect", QStringLiteral("Select &all"));
    separator(mnuEdit, "mnuEditDash");
    mnuEdit4thDimension = item(mnuEdit, "mnuEdit4thDimension", QStringLiteral("&Insert time/date"));
    mnuEditInschr = item(mnuEdit, "mnuEditInschr", QStringLiteral("Insert c&haracter..."));
    mnuEditDelete = item(mnuEdit, "mnuEditDelete", QStringLiteral("&Delete"));

    mnuSearch = menu(nullptr, bar, "mnuSearch", QStringLiteral("&Search"));
    mnuSearchSpell = item(mnuSearch, "mnuSearchSpell", QStringLiteral("&Check spelling..."));

    mnuView = menu(nullptr, bar, "mnuView", QStringLiteral("&View"));
    mnuViewTxtBlue = item(mnuView, "mnuViewTxtBlue", QStringLiteral("Text colour &blue"));
    mnuViewTxtRed = item(mnuView, "mnuViewTxtRed", QStringLiteral("Text colour &red"));
    mnuViewTxtGreen = item(mnuView, "mnuViewTxtGreen", QStringLiteral("Text colour &green"));
    separator(mnuView, "mnuViewSpace");
    mnuViewBkBlue = item(mnuView, "mnuViewBkBlue", QStringLiteral("Background colour b&lue"));
    mnuViewBkRed = item(mnuView, "mnuViewBkRed", QStringLiteral("Background colour r&ed"));
    mnuViewBkGreen = item(mnuView, "mnuViewBkGreen", QStringLiteral("Background colour g&reen"));
    separator(mnuView, "mnuViewDash");
    mnuViewReset = item(mnuView, "mnuViewReset", QStringLiteral("Reset &all"));

    mnuFonts = menu(nullptr, bar, "mnuFonts", QStringLiteral("Fon&ts"));
    mnuFontsType = menu(mnuFonts, nullptr, "mnuFontsType", QStringLiteral("&Type"));
    mnuFontsTypeBold =
        item(mnuFontsType, "mnuFontsTypeBold", QStringLiteral("&Bold"), QKeySequence(Qt::CTRL | Qt::Key_B));
    mnuFontsTypeItalic =
        item(mnuFontsType, "mnuFontsTypeItalic", QStringLiteral("&Italic"), QKeySequence(Qt::CTRL | Qt::Key_I));
    mnuFontsTypeUnder =
        item(mnuFontsType, "mnuFontsTypeUnder", QStringLiteral("&Underline"), QKeySequence(Qt::CTRL | Qt::Key_U));
    mnuFontsTypeRefresh =
        item(mnuFontsType, "mnuFontsTypeRefresh", QStringLiteral("&Refresh"), QKeySequence(Qt::CTRL | Qt::Key_R));
    // No action group is made here, so Qt does not uncheck one when another is checked: bold and
    // italic can be on together, and clearing Refresh is up to the code that handles them.
    for (QAction* a : {mnuFontsTypeBold, mnuFontsTypeItalic, mnuFontsTypeUnder, mnuFontsTypeRefresh})
        a->setCheckable(true);
    mnuFontsTypeRefresh->setChecked(true);

    mnuFontsSize = menu(mnuFonts, nullptr, "mnuFontsSize", QStringLiteral("&Size"));
    mnuFontsSize10 = item(mnuFontsSize, "mnuFontsSize10", QStringLiteral("10"));
    mnuFontsSize12 = item(mnuFontsSize, "mnuFontsSize12", QStringLiteral("12"));
    mnuFontsSize14 = item(mnuFontsSize, "mnuFontsSize14", QStringLiteral("14"));
    mnuFontsSize20 = item(mnuFontsSize, "mnuFontsSize20", QStringLiteral("20"));
    mnuFontsSize30 = item(mnuFontsSize, "mnuFontsSize30", QStringLiteral("30"));
    mnuFontsSize40 = item(mnuFontsSize, "mnuFontsSize40", QStringLiteral("40"));
    mnuFontsSize72 = item(mnuFontsSize, "mnuFontsSize72", QStringLiteral("72"));
    mnuFontsSizeToolbar = item(mnuFontsSize, "mnuFontsSizeToolbar", QStringLiteral("&Toolbar selected"));
    // Runs over what the menu holds at this moment, so a size item added below this loop would not
    // be checkable.
    for (QAction* a : mnuFontsSize->actions())
        a->setCheckable(true);
    mnuFontsSize12->setChecked(true);

    mnuFontsName = menu(mnuFonts, nullptr, "mnuFontsName", QStringLiteral("&Name"));
    // A placeholder that fillFontNameMenu renames to the first font. It keeps the list from being
    // empty, which that method relies on when it calls first().
    QAction* first = item(mnuFontsName, "mnuFontName", QStringLiteral("FontName"));
    first->setProperty("index", 0);
    mnuFontName.append(first);

    mnuOptions = menu(nullptr, bar, "mnuOptions", QStringLiteral("&Options"));
    mnuOptionsShow = item(mnuOptions, "mnuOptionsShow", QStringLiteral("&Show toolbar"));
    mnuOptionsHide = item(mnuOptions, "mnuOptionsHide", QStringLiteral("&Hide toolbar"));
    mnuOptionsAdvanced = item(mnuOptions, "mnuOptionsAdvanced", QStringLiteral("&Advanced toolbar..."));

    mnuNet = menu(nullptr, bar, "mnuNet", QStringLiteral("&Networking"));
    mnuNetQMail = item(mnuNet, "mnuNetQMail", QStringLiteral("&QuilletMail system"));
    mnuNetAbout = item(mnuNet, "mnuNetAbout", QStringLiteral("&About QuilletMail..."));

    mnuInternet = menu(nullptr, bar, "mnuInternet", QStringLiteral("&Internet"));
    mnuInternetNHTML = item(mnuInternet, "mnuInternetNHTML", QStringLiteral("&New HTML document"));
    mnuInternetOpen = item(mnuInternet, "mnuInternetOpen", QStringLiteral("&Open HTML document"));
    mnuInternetSave = item(mnuInternet, "mnuInternetSave", QStringLiteral("Sa&ve HTML document"));
    separator(mnuInternet, "mnuInternetDash");
    mnuInternetBack = item(mnuInternet, "mnuInternetBack", QStringLiteral("Change &background..."));
    mnuInternetImg = item(mnuInternet, "mnuInternetImg", QStringLiteral("Insert &image..."));
    mnuInternetPara = item(mnuInternet, "mnuInternetPara", QStringLiteral("Insert &paragraph"));
    mnuInternetHead = item(mnuInternet, "mnuInternetHead", QStringLiteral("Insert &heading..."));
    mnuInternetHyper = item(mnuInternet, "mnuInternetHyper", QStringLiteral("Insert h&ypertext link..."));
    mnuInternetTarget = item(mnuInternet, "mnuInternetTarget", QStringLiteral("Insert hypertext &target..."));
    mnuInternetLine = item(mnuInternet, "mnuInternetLine", QStringLiteral("Insert &line"));
    separator(mnuInternet, "mnuInternetDash2");
    mnuInternetAbout = item(mnuInternet, "mnuInternetAbout", QStringLiteral("&About QuilletWeb..."));
    mnuInternetHelp = item(mnuInternet, "mnuInternetHelp", QStringLiteral("H&elp"));

    mnuHelp = menu(nullptr, bar, "mnuHelp", QStringLiteral("&Help"));
    mnuHelpAbout = item(mnuHelp, "mnuHelpAbout", QStringLiteral("&About..."));
    mnuHelpHelp = item(mnuHelp, "mnuHelpHelp", QStringLiteral("&Help"));
    separator(mnuHelp, "mnuHelpDivide");
    mnuHelpDiagnose = item(mnuHelp, "mnuHelpDiagnose", QStringLiteral("&System diagnostics"));
    mnuHelpCopy = item(mnuHelp, "mnuHelpCopy", QStringLiteral("&Copyright notice"));
}

// Reuses the placeholder for the first font and appends the rest, so that the position in
// mnuFontName, the "index" property and the position in the font list agree: three fonts give the
// renamed item 0 and new items 1 and 2. With no fonts the placeholder stays as it is.
void Quillet::fillFontNameMenu()
{
    const QStringList fonts = screenFontNames();
    if (fonts.isEmpty())
        return;
    mnuFontName.first()->setText(fonts.first());
    for (qsizetype i = 1; i < fonts.size(); ++i) {
        QAction* a = mnuFontsName->addAction(fonts.at(i));
        a->setObjectName(QStringLiteral("mnuFontName"));
        // Stored as int, the same type as the placeholder's 0, so that readers of the property
        // meet one type.
        a->setProperty("index", int(i));
        mnuFontName.append(a);
    }
}

// The items that stand for a fixed size. "Toolbar selected" is left out, and the order is not the
// menu's: 12 comes first.
QList<QAction*> Quillet::SizeMenuItems() const
{
    return {mnuFontsSize12, mnuFontsSize10, mnuFontsSize14, mnuFontsSize20,
            mnuFontsSize30, mnuFontsSize40, mnuFontsSize72};
}

// Sets the cursor for the whole window and remembers the value. Calls do not nest: the latest one
// wins, and a single PointerDefault ends the hourglass however often it was set. Values without a
// case of their own show the normal cursor too.
void Quillet::SetMousePointer(int pointer)
{
    m_mousePointer = pointer;
    switch (pointer) {
    case PointerHourglass:
        setCursor(Qt::WaitCursor);
        break;
    case PointerQuestion:
        setCursor(Qt::WhatsThisCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

// Runs for each Change signal, whether the user or the program caused it. That is why commands
// such as New and Close clear the modified flag after they have set the text, not before.
void Quillet::onTextChange()
{
    // Whole-number division drops the remainder: 5 characters show 0, and 13 show 2.
    SSPanel4->SetCaption(QString::number(Text1->Length() / 6));
    SetModified(true);
}

// Draws the picture from the client's own paint event, the only time Qt lets a painter open on a
// widget. Returning false lets the event go on to the client; the painter is closed by then, and
// the child controls are painted over the picture.
bool Quillet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_client && event->type() == QEvent::Paint) {
        QPainter p(m_client);
        p.drawPixmap(0, 0, m_background);
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The check is queued, not called directly, because it may open a message box, and that should
// wait until Qt has finished handling the activation. Losing activation also arrives here as the
// same event; isActiveWindow filters it out.
void Quillet::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Back from another window: the file may have been changed there.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_closing)
        QMetaObject::invokeMethod(m_fileCommands, &FileCommands::CheckFileChange, Qt::QueuedConnection);
}

void Quillet::closeEvent(QCloseEvent* event)
{
    // False covers a cancelled question, a cancelled Save dialog and a failed write. In each case
    // the window stays open with its text and no other window has been closed.
    if (!m_fileCommands->SaveChangesPrompt()) {
        event->ignore();
        return;
    }
    event->accept();
    // Set before the loop, because closing another window can hand activation back to this one,
    // and changeEvent would then queue a file check during shutdown.
    m_closing = true;
    // The program ends with its main window: every tool window, shown or hidden, goes too.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Leaving this window out keeps closeEvent from being entered again and the save question
        // from being asked twice.
        if (w != this)
            w->close();
    }
}

} // namespace quillet
