/*
 * Shows a window of system facts and lets the user swap the mouse buttons. The constructor lays
 * out frames, labels and buttons, and CollectSystemFacts later fills the labels from a SystemFacts
 * value. Whether the buttons are swapped is kept in the caption of SSCommand2 alone: swapClicked
 * reads it to choose the direction, and ShowMouseState derives the label from it. The caption
 * changes only after the display has accepted the new setting.
 */
#include "diagnostics/Diagnose.h"

#include "app/Quillet.h"
#include "platform/MouseButtons.h"
#include "platform/MsgBox.h"
#include "threed/SSCommand.h"
#include "threed/SSFrame.h"
#include "ui/LabelFit.h"
#include "ui/Pictures.h"
#include "ui/QuestionMode.h"
#include "ui/Twips.h"
#include "ui/WindowLook.h"

#include <QLabel>

#include <limits>

namespace quillet {

// These two captions double as the state of the swap and are compared as text, so they must differ
// and be set only through these constants.
const QString Diagnose::SwapCaption = QStringLiteral("Swap mouse buttons");
const QString Diagnose::ResetCaption = QStringLiteral("Reset mouse buttons");

namespace {

// Positions are relative to parent, so the same numbers mean another place inside a frame than on
// the window.
SSFrame* makeFrame(QWidget* parent, const char* name, QRect place, const QString& caption)
{
    auto* frame = new SSFrame(caption, parent);
    frame->setObjectName(QLatin1String(name));
    frame->setGeometry(place);
    return frame;
}

// A fact label: light grey, centred, 2055 twips wide; the memory labels are two lines high.
QLabel* makeFact(QWidget* parent, const char* name, int left, int top, int height)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(TwipsRect(left, top, 2055, height));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    // Works on a copy of the label's palette, so the other colours stay as they were.
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    label->setPalette(pal);
    // Without this the label would not paint its background, and the grey set above would not
    // show.
    label->setAutoFillBackground(true);
    return label;
}

} // namespace

Diagnose::Diagnose(Quillet& main, const MouseButtons& buttons, QWidget* parent)
    // Customised hints, or the window manager offers minimise and maximise buttons anyway.
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
    , m_main(main)
    , m_buttons(buttons)
{
    setObjectName(QStringLiteral("Diagnose"));
    setWindowTitle(QStringLiteral("System diagnostics"));
    setFixedSize(TwipsRect(0, 0, 7620, 2820).size());
    ApplyWindowLook(*this);

    // Frame1 encloses Frame2 and OK; the other frames sit on the window over it.
    Frame1 = makeFrame(this, "Frame1", TwipsRect(120, 120, 7335, 2535), QStringLiteral("System diagnostics"));
    // Placed within Frame1: its top is 120 + 240 = 360 twips down the window, level with Frame4
    // and Frame6.
    Frame2 = makeFrame(Frame1, "Frame2", TwipsRect(120, 240, 2295, 735), QStringLiteral("Processor type"));
    Label1 = makeFact(Frame2, "Label1", 120, 360, 255);
    SSCommand1 = new SSCommand(QStringLiteral("OK"), Frame1);
    SSCommand1->setObjectName(QStringLiteral("SSCommand1"));
    // Also relative to Frame1: 120 + 4920 = 5040 and 120 + 1560 = 1680 on the window, under Frame6
    // and level with Frame5.
    SSCommand1->setGeometry(TwipsRect(4920, 1560, 2295, 855));
    SSCommand1->setFont(QFont(QStringLiteral("MS Sans Serif"), 18));

    // This and the later frames are siblings of Frame1 and lie within its area. Qt stacks later
    // siblings on top, so Frame1 has to be made before them or it would cover them.
    Frame3 = makeFrame(this, "Frame3", TwipsRect(240, 1200, 2295, 1335), QStringLiteral("Memory (RAM) status"));
    Label2 = makeFact(Frame3, "Label2", 120, 240, 495);
    Label6 = makeFact(Frame3, "Label6", 120, 720, 495);

    Frame4 = makeFrame(this, "Frame4", TwipsRect(2640, 360, 2295, 1215), QStringLiteral("Mouse state"));
    Swb = makeFact(Frame4, "Swb", 120, 360, 255);
    // Starts with the swap caption, which stands for the normal state.
    SSCommand2 = new SSCommand(SwapCaption, Frame4);
    SSCommand2->setObjectName(QStringLiteral("SSCommand2"));
    SSCommand2->setGeometry(TwipsRect(120, 720, 2055, 375));

    Frame5 = makeFrame(this, "Frame5", TwipsRect(2640, 1680, 2295, 855), QStringLiteral("Operating system"));
    Label4 = makeFact(Frame5, "Label4", 120, 360, 255);

    Frame6 = makeFrame(this, "Frame6", TwipsRect(5040, 360, 2295, 1215), QStringLiteral("Video capabilities"));
    Label5 = makeFact(Frame6, "Label5", 120, 360, 255);
    Label8 = makeFact(Frame6, "Label8", 120, 720, 255);

    // OK only hides the window, so the caption that records the swap lasts as long as the object
    // does.
    connect(SSCommand1, &SSCommand::Click, this, &QWidget::hide);
    connect(SSCommand2, &SSCommand::Click, this, &Diagnose::swapClicked);
}

// Swaps the buttons or puts them back, whichever the caption offers. Each early return leaves
// caption and label as they were.
void Diagnose::swapClicked()
{
    // Comes first, so that in question mode a click only explains the button and changes no
    // setting.
    if (m_main.InQuestionMode()) {
        ShowExplanation(QStringLiteral("This button swaps your mouse buttons (i.e. left acts like right, visa versa."));
        return;
    }
    // Without a display setting to change, nothing may claim that the buttons were swapped.
    if (!m_buttons.Available()) {
        MsgBox(QStringLiteral("This display has no system-wide mouse-button setting, so the buttons cannot be "
                              "swapped from Quillet '97."),
               48, kAppTitle);
        return;
    }
    // The reset caption means that a swap is in force, so the display is asked for the opposite of
    // reset: swapped when it is false, normal when it is true.
    const bool reset = SSCommand2->Caption() == ResetCaption;
    // The caption and the label record the swap, so they change only when the display took it.
    if (!m_buttons.SetSwapped(!reset)) {
        MsgBox(QStringLiteral("The display did not take the new mouse-button setting. Release every mouse "
                              "button and try again."),
               48, kAppTitle);
        return;
    }
    if (reset) {
        Swb->setText(QStringLiteral("Mouse state normal"));
        SSCommand2->SetCaption(SwapCaption);
    } else {
        Swb->setText(QStringLiteral("Mouse state flipped"));
        SSCommand2->SetCaption(ResetCaption);
    }
}

// Fills the labels from facts and may be called again, since each text is replaced whole. The
// mouse label is not taken from facts but from the button's caption.
void CollectSystemFacts(Diagnose& window, const SystemFacts& facts)
{
    // Any version that is not recognised as Windows 95 is shown as Windows NT.
    const QString version = WindowsVersionText(facts.version);
    window.Label4->setText(IsWindows95Version(version) ? QStringLiteral("Microsoft Windows '95")
                                                       : QStringLiteral("Microsoft Windows NT"));
    window.Label1->setText(QStringLiteral("CPU: ") + QString::number(facts.processorType));
    window.Label5->setText(QStringLiteral("Resolution: ") + ScreenResolutionText(facts));
    window.Label8->setText(QStringLiteral("Colours: ") + QString::number(ColourCount(facts.bitsPerPixel)));
    window.Label2->setText(QStringLiteral("Total physical memory (bytes): ") +
                           QString::number(TotalPhysicalMemory(facts)));
    window.Label6->setText(QStringLiteral("Available physical memory (bytes): ") +
                           QString::number(AvailablePhysicalMemory(facts)));
    ShowMouseState(window);
    // Runs last, because the fit has to be made for the final texts.
    for (QLabel* label : {window.Label1, window.Label2, window.Label4, window.Label5, window.Label6, window.Label8})
        ShrinkTextToFit(label);
}

quint64 TotalPhysicalMemory(const SystemFacts& facts)
{
    return facts.totalPhysicalMemory;
}

quint64 AvailablePhysicalMemory(const SystemFacts& facts)
{
    return facts.availablePhysicalMemory;
}

// Two to the power of bitsPerPixel, times planes: 24 bits and one plane give 16777216. A negative
// depth or no planes gives 0, and a result too large for 64 bits gives the largest value.
quint64 ColourCount(int bitsPerPixel, int planes)
{
    if (bitsPerPixel < 0 || planes <= 0)
        return 0;
    // No display has 64 bits per pixel; should one report it, the count stays at the top.
    if (bitsPerPixel >= 64)
        return std::numeric_limits<quint64>::max();
    // The shift is defined only for 0 to 63, which the checks above ensure; the 64-bit one keeps
    // depths of 32 and more from overflowing an int.
    const quint64 perPlane = quint64(1) << bitsPerPixel;
    // Compared by division, because the product itself would wrap round: 63 bits and two planes
    // would make 2^64, which wraps to 0.
    if (perPlane > std::numeric_limits<quint64>::max() / quint64(planes))
        return std::numeric_limits<quint64>::max();
    return perPlane * quint64(planes);
}

// Rebuilds the label from the caption, so a refresh of the facts keeps a swap made earlier in this
// window.
void ShowMouseState(Diagnose& window)
{
    window.Swb->setText(window.SSCommand2->Caption() == Diagnose::ResetCaption ? QStringLiteral("Mouse state flipped")
                                                                               : QStringLiteral("Mouse state normal"));
}

} // namespace quillet
