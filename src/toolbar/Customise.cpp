/*
 * Turns a table into nine buttons that set the outer bevel of three main window panels. Each row
 * supplies the button's number, place and caption, and the panel and bevel its click applies. A
 * click takes effect at once and the panel holds the result, so this window keeps no state of its
 * own. The main window's panels must exist before the constructor runs and outlive the buttons'
 * use.
 */
#include "toolbar/Customise.h"

#include "app/Quillet.h"
#include "threed/SSCommand.h"
#include "threed/SSFrame.h"
#include "threed/SSPanel.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"
#include "ui/WindowLook.h"

#include <QFrame>

namespace quillet {

namespace {
// `number` and `panel` are used as array indexes in the constructor, so a new row must stay within
// both arrays. `top` is in twips inside Frame1, and `bevel` is the value given to SetBevelOuter.
struct StyleButton {
    int number;
    int top;
    const char* caption;
    int panel; // number of the main window's SSPanel
    int bevel;
};

// Row {5, 2640, "Raise date", 3, 2} becomes SSCommand5, which sets SSPanel3 to bevel 2. Tops are
// 480 apart within a group and 840 between groups, which leaves room for the lines at 1920 and
// 3720.
constexpr StyleButton kStyleButtons[] = {
    {1, 360, "Inset word count", 4, 1}, {2, 840, "Raise word count", 4, 2}, {3, 1320, "Normal word count", 4, 0},
    {4, 2160, "Inset date", 3, 1},      {5, 2640, "Raise date", 3, 2},      {6, 3120, "Normal date", 3, 0},
    {7, 3960, "Inset time", 2, 1},      {8, 4440, "Raise time", 2, 2},      {9, 4920, "Normal time", 2, 0},
};

// The caption of each button is drawn in the look it gives: inset, raised or plain.
int CaptionStyleFor(int bevel)
{
    // Bevels and caption styles are numbered differently: inset is bevel 1 but caption style 4,
    // and style 1 would look raised.
    switch (bevel) {
    case 1:
        return 4;
    case 2:
        return 2;
    default:
        return 0;
    }
}

QFrame* makeLine(QWidget* parent, const char* name, int top)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    // The width is the difference of two converted positions, so the right end falls exactly on
    // Twips(2760) whatever the rounding. The height is one pixel, not a twips value.
    line->setGeometry(Twips(120), Twips(top), Twips(2760) - Twips(120), 1);
    return line;
}
} // namespace

Customise::Customise(Quillet& main, QWidget* parent)
    // Customised hints, or the window manager offers a maximise button anyway.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Customise"));
    setWindowTitle(QStringLiteral("Quillet '97 - Customise status bars..."));
    const QRect place = TwipsRect(1140, 1515, 4155, 6285);
    setFixedSize(place.size());
    move(place.topLeft());
    ApplyWindowLook(*this);

    // Must exist before the loop, which makes the style buttons its children.
    Frame1 = new SSFrame(QStringLiteral("Word count, date and time bars"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(TwipsRect(600, 120, 2895, 5415));

    // The null entries make the index equal the panel's number. Rows may use 2 to 4; 0 or 1 would
    // leave the click with a null panel.
    SSPanel* panels[] = {nullptr, nullptr, main.SSPanel2, main.SSPanel3, main.SSPanel4};
    // Addresses of the members, so the loop can store each button in the field its row names.
    // Entry 0 is unused because the numbers start at 1.
    SSCommand** members[] = {nullptr,     &SSCommand1, &SSCommand2, &SSCommand3, &SSCommand4,
                             &SSCommand5, &SSCommand6, &SSCommand7, &SSCommand8, &SSCommand9};
    for (const StyleButton& row : kStyleButtons) {
        auto* button = new SSCommand(QString::fromLatin1(row.caption), Frame1);
        button->setObjectName(QStringLiteral("SSCommand%1").arg(row.number));
        button->setGeometry(TwipsRect(120, row.top, 2655, 375));
        button->SetFont3D(CaptionStyleFor(row.bevel));
        SSPanel* panel = panels[row.panel];
        const int bevel = row.bevel;
        // Panel and bevel are captured by value because both are locals of one loop pass.
        connect(button, &SSCommand::Click, this, [panel, bevel] { panel->SetBevelOuter(bevel); });
        *members[row.number] = button;
    }
    Line1 = makeLine(Frame1, "Line1", 1920);
    Line2 = makeLine(Frame1, "Line2", 3720);

    SSCommand10 = new SSCommand(QStringLiteral("OK"), this);
    SSCommand10->setObjectName(QStringLiteral("SSCommand10"));
    SSCommand10->setGeometry(TwipsRect(600, 5640, 2895, 495));
    // OK has nothing left to apply, so it just hides the window.
    connect(SSCommand10, &SSCommand::Click, this, &QWidget::hide);
}

} // namespace quillet
