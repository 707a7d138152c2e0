/*
 * Builds a fixed-size dialog whose switch buttons show and hide panels of the main window.
 * connectSwitch ties each button to its panel, and a click then acts on the panel, the caption and
 * the caption's style together. The panel pointers are read once, in the constructor, so the main
 * window must have created its panels before this window is built, and they must live as long as
 * the buttons can be clicked.
 */
#include "toolbar/Advanced.h"

#include "app/Quillet.h"
#include "threed/SSCommand.h"
#include "threed/SSPanel.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"
#include "ui/WindowLook.h"

namespace quillet {

namespace {
SSCommand* makeButton(QWidget* parent, const char* name, int top, const QString& caption, const char* picture)
{
    auto* button = new SSCommand(caption, parent);
    button->setObjectName(QLatin1String(name));
    // The column's left edge and size are fixed and only the top varies. Tops 960 apart leave a
    // gap of 105 below a height of 855. The coordinates count from the parent's corner.
    button->setGeometry(TwipsRect(240, top, 2175, 855));
    button->SetPicture(ToolbarPicture(QLatin1String(picture)));
    return button;
}
} // namespace

Advanced::Advanced(Quillet& main, QWidget* parent)
    // Customised hints, or the window manager offers minimise and maximise buttons anyway.
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Advanced"));
    setWindowTitle(QStringLiteral("Advanced options"));
    // A fixed size: the window can be neither maximised nor resized.
    const QRect place = TwipsRect(240, 1590, 2925, 5940);
    setFixedSize(place.size());
    // Qt::Dialog makes this a window of its own even with a parent, so the position is in screen
    // coordinates.
    move(place.topLeft());
    ApplyWindowLook(*this);

    // Comes first because the buttons are its children and are placed relative to it.
    SSPanel1 = new SSPanel(this);
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    SSPanel1->setGeometry(TwipsRect(120, 0, 2655, 5895));

    SSCommand1 =
        makeButton(SSPanel1, "SSCommand1", 240, QStringLiteral("De-activate word count"), "accessories-text-editor");
    SSCommand2 = makeButton(SSPanel1, "SSCommand2", 1200, QStringLiteral("De-activate clock"), "appointment-soon");
    SSCommand3 = makeButton(SSPanel1, "SSCommand3", 2160, QStringLiteral("De-activate day/date"), "x-office-calendar");
    // Created before SSCommand4, as it stands above it: Qt's default tab order follows creation
    // order.
    SSCommand5 =
        makeButton(SSPanel1, "SSCommand5", 3120, QStringLiteral("Customise status bars..."), "preferences-desktop");
    SSCommand4 = makeButton(SSPanel1, "SSCommand4", 4800, QStringLiteral("Exit advanced options"), "application-exit");

    // Button and panel numbers do not match: 1 switches SSPanel4, 2 switches SSPanel2 and 3
    // switches SSPanel3.
    connectSwitch(SSCommand1, main.SSPanel4, QStringLiteral("De-activate word count"),
                  QStringLiteral("Activate word count"));
    connectSwitch(SSCommand2, main.SSPanel2, QStringLiteral("De-activate clock"), QStringLiteral("Activate clock"));
    connectSwitch(SSCommand3, main.SSPanel3, QStringLiteral("De-activate day/date"),
                  QStringLiteral("Activate day/date"));
    // Hiding keeps the window and its captions, and so the switch states, for the next time it is
    // shown.
    connect(SSCommand4, &SSCommand::Click, this, &QWidget::hide);
}

void Advanced::connectSwitch(SSCommand* button, SSPanel* panel, const QString& shownCaption, const QString& offCaption)
{
    // The caption decides, not the panel: a fresh window offers to switch off a panel that is
    // already off, and printing shows every panel again whatever the captions say.
    connect(button, &SSCommand::Click, this, [button, panel, shownCaption, offCaption] {
        // Any caption other than offCaption counts as on. The first click on "De-activate clock"
        // hides the panel and writes "Activate clock"; the next one finds that text and shows the
        // panel again.
        if (button->Caption() == offCaption) {
            panel->show();
            button->SetCaption(shownCaption);
            // makeButton sets no style, so 4 for on and 2 for off appear only from the first
            // click.
            button->SetFont3D(4);
        } else {
            panel->hide();
            button->SetCaption(offCaption);
            button->SetFont3D(2);
        }
    });
}

} // namespace quillet
