/*
 * Builds the start-up window, fills in what was detected about the system, and passes control on
 * to the main window. The constructor creates the labels first, because DetectSystem and the
 * resolution check write into them. OK and the close box both end in okClicked, which hides this
 * window and calls ShowAfterWelcome on the main one.
 */
#include "app/Welcome.h"

#include "app/Quillet.h"
#include "platform/MsgBox.h"
#include "threed/SSCommand.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"
#include "ui/WindowLook.h"

#include <QCloseEvent>
#include <QLabel>

namespace quillet {

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, QRect place, const QString& text, int points = 0)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    // Zero leaves the label with the font it inherits, as for Label5; the headings pass 24 or 12
    // points.
    if (points > 0)
        label->setFont(QFont(QStringLiteral("MS Sans Serif"), points));
    return label;
}

} // namespace

// The main window is the Qt parent, so it deletes this one. CustomizeWindowHint drops the default
// title bar set, which leaves just the title, system menu and close button named here.
Welcome::Welcome(Quillet& main, const SystemFacts& facts)
    : QWidget(&main, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
    , m_main(main)
{
    setObjectName(QStringLiteral("Welcome"));
    setWindowTitle(QStringLiteral("Quillet '97 - Welcome"));
    const QRect place = TwipsRect(2340, 1545, 6960, 5205);
    setFixedSize(place.size());
    move(place.topLeft());
    ApplyWindowLook(*this);

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(TwipsRect(840, 240, 5055, 2895));
    QPalette dark = Picture1->palette();
    dark.setColor(QPalette::Window, QColor(128, 128, 128));
    Picture1->setPalette(dark);
    // A plain child widget does not paint its own background, so without this the grey set above
    // would not appear.
    Picture1->setAutoFillBackground(true);

    Label1 = makeLabel(Picture1, "Label1", TwipsRect(240, 120, 4575, 735), QStringLiteral("Welcome to"), 24);
    Image1 = new QLabel(Picture1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(TwipsRect(2040, 720, 480, 480));
    Image1->setPixmap(ProgramIcon().pixmap(32, 32));
    Label2 = makeLabel(Picture1, "Label2", TwipsRect(240, 1200, 4575, 615), QStringLiteral("Quillet '97"), 24);
    Label6 = makeLabel(Picture1, "Label6", TwipsRect(240, 1800, 4575, 375),
                       QStringLiteral("For Microsoft Windows '95 and NT"), 12);
    Label8 = makeLabel(Picture1, "Label8", TwipsRect(240, 2160, 4575, 375),
                       QStringLiteral("Utilising QuilletMail network support"), 12);
    Label8->setAttribute(Qt::WA_TranslucentBackground);
    Label5 = makeLabel(Picture1, "Label5", TwipsRect(840, 2520, 2895, 255),
                       QStringLiteral("Copyright \u00A9 Quillet developers"));
    // Label8 stays out of this list and lets what lies behind it show through. It starts at 2160
    // twips, while Label6 ends at 1800 + 375 = 2175, so a filled Label8 would cover the bottom
    // strip of Label6.
    for (QLabel* l : {Label1, Label2, Label6, Label5})
        l->setAutoFillBackground(true);

    Label3 = makeLabel(this, "Label3", TwipsRect(840, 3240, 5055, 255), QString());
    Label4 = makeLabel(this, "Label4", TwipsRect(840, 3600, 5175, 255), QString());
    Label7 = makeLabel(this, "Label7", TwipsRect(0, 3960, 6855, 375),
                       QStringLiteral("This program is protected by copyright law. "
                                      "See Copyright notice on the Help menu."));
    Res = makeLabel(this, "Res", TwipsRect(120, 600, 375, 375), QString());
    Res->hide();

    SSCommand1 = new SSCommand(this);
    SSCommand1->setObjectName(QStringLiteral("SSCommand1"));
    SSCommand1->setGeometry(TwipsRect(2640, 4440, 1335, 615));
    SSCommand1->SetCaption(QStringLiteral("OK"));
    connect(SSCommand1, &SSCommand::Click, this, &Welcome::okClicked);

    // Load: the system lines, then the resolution check, all before the window is shown.
    DetectSystem(*this, facts);
    Res->setText(ScreenResolutionText(facts));
    // The test is an exact match on the text from ScreenResolutionText, spaces included. A change
    // to that format would silence the warning, and other small sizes do not raise it.
    if (Res->text() == QLatin1String("640 x 480")) {
        MsgBox(QStringLiteral("Screen resolution is currently 640x480 but Quillet '97 was designed to run at "
                              "800x600. Please adjust these settings from Windows."),
               32, QStringLiteral("Quillet '97 Screen warning"));
    }
}

void DetectSystem(Welcome& welcome, const SystemFacts& facts)
{
    const QString version = WindowsVersionText(facts.version);
    // There are just two outcomes: a version that IsWindows95Version does not accept is reported
    // as NT.
    welcome.Label3->setText(IsWindows95Version(version) ? QStringLiteral("O/S detected as Microsoft Windows '95")
                                                        : QStringLiteral("O/S detected as Microsoft Windows NT"));
    // The processor type is shown as a bare decimal number, so 586 gives "CPU detected as 586".
    welcome.Label4->setText(QStringLiteral("CPU detected as ") + QString::number(facts.processorType));
}

void Welcome::okClicked()
{
    // Hiding, unlike closing, sends no close event, so closeEvent is not entered from here.
    hide();
    m_main.ShowAfterWelcome();
}

void Welcome::closeEvent(QCloseEvent* event)
{
    // The close box does what OK does, so the program never runs on with no window in view.
    // Once the main window is up, the welcome window is only ever closed along with it.
    if (!m_main.isVisible() && !m_main.Closing()) {
        // The close is refused first, then handled as OK, so the window ends up hidden rather than
        // closed. The Closing() test above lets a shutdown through: without it, closing this
        // window while the main one is hidden would bring the main one up again.
        event->ignore();
        okClicked();
        return;
    }
    event->accept();
}

} // namespace quillet
