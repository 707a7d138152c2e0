/*
 * Builds the Find window and remembers its search direction between one window and the next. The
 * window takes the stored direction once, in its constructor; after that the controller listens to
 * the option array and stores the index of each option clicked. ShowFind is the way in from a main
 * window: it looks up that window's controller and has it show the window.
 */
#include "edit/Find.h"

#include "app/Quillet.h"
#include "platform/MsgBox.h"
#include "threed/SSCheck.h"
#include "threed/SSCommand.h"
#include "threed/SSFrame.h"
#include "threed/SSOption.h"
#include "threed/SSPanel.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"
#include "ui/WindowLook.h"

#include <QLineEdit>

namespace quillet {

// CustomizeWindowHint drops the default title-bar hints, so the ones wanted are listed one by one;
// minimise and maximise are not among them.
Find::Find(int storedDirection, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Find"));
    setWindowTitle(QStringLiteral("Quillet '97 - Find"));
    ApplyWindowLook(*this);
    setFixedSize(TwipsRect(0, 0, 6870, 3735).size());

    SSPanel1 = new SSPanel(QStringLiteral("Find:"), this);
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    SSPanel1->setGeometry(TwipsRect(480, 840, 855, 615));

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(TwipsRect(1440, 480, 3375, 1335));
    SSPanel1->setBuddy(Text1);

    SSCommand1 = new SSCommand(QStringLiteral("Find"), this);
    SSCommand1->setObjectName(QStringLiteral("SSCommand1"));
    SSCommand1->setGeometry(TwipsRect(4920, 480, 1335, 615));
    SSCommand2 = new SSCommand(QStringLiteral("Cancel"), this);
    SSCommand2->setObjectName(QStringLiteral("SSCommand2"));
    SSCommand2->setGeometry(TwipsRect(4920, 1200, 1335, 615));

    chkCase = new SSCheck(QStringLiteral("Match upper / lower case"), this);
    chkCase->setObjectName(QStringLiteral("chkCase"));
    chkCase->setGeometry(TwipsRect(600, 2520, 2175, 615));

    SSFrame1 = new SSFrame(QStringLiteral("Search direction"), this);
    SSFrame1->setObjectName(QStringLiteral("SSFrame1"));
    SSFrame1->setGeometry(TwipsRect(3000, 2160, 2175, 1335));
    optDirection = new SSOptionArray(QStringLiteral("optDirection"), this);
    // The index given here is the number that Click reports and the controller stores, so 0 must
    // stay Up and 1 Down.
    SSOption* up = optDirection->Add(SSFrame1, 0);
    up->SetCaption(QStringLiteral("Up"));
    up->setGeometry(TwipsRect(480, 360, 1095, 375));
    SSOption* down = optDirection->Add(SSFrame1, 1);
    down->SetCaption(QStringLiteral("Down"));
    down->setGeometry(TwipsRect(480, 840, 735, 255));

    // Any text enables the button, even a single space; emptying the box disables it again.
    connect(Text1, &QLineEdit::textChanged, this,
            [this](const QString& text) { SSCommand1->setEnabled(!text.isEmpty()); });
    connect(SSCommand1, &SSCommand::Click, this,
            [] { MsgBox(QStringLiteral("Bluurgh!"), 32, QStringLiteral("Quillet PotHoles")); });
    // hide sends no close event and leaves the typed text and the options as they are.
    connect(SSCommand2, &SSCommand::Click, this, &QWidget::hide);

    // Load.
    SSCommand1->setEnabled(false);
    // Where At yields no option for the stored number, the constructor selects neither.
    if (SSOption* chosen = optDirection->At(storedDirection))
        chosen->SetValue(true);
}

// The function given to m_window builds a window on demand and reads m_storedDirection at that
// moment, not when the controller is made. After a click on Down it holds 1, so the next window
// built starts with Down selected.
FindController::FindController(Quillet& window)
    : QObject(&window)
    , m_window(&window, [this](QWidget* owner) {
        auto* win = new Find(m_storedDirection, owner);
        // Connected after the constructor has selected the stored option, so only later clicks
        // reach the controller.
        connect(win->optDirection, &SSOptionArray::Click, this, [this](int index) { m_storedDirection = index; });
        return win;
    })
{
    setObjectName(QStringLiteral("FindController"));
}

Find& ShowFind(Quillet& window)
{
    // Needs a FindController already made for this window; its constructor makes it a direct
    // child, which is where the search looks.
    return window.findChild<FindController*>(QString(), Qt::FindDirectChildrenOnly)->Show();
}

} // namespace quillet
