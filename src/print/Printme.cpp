/*
 * Builds a fixed-size print dialog and carries out its Print button. Printing runs in one pass:
 * the main window's bars and toolbar buttons are hidden, its client area is drawn into an image,
 * and the page printer receives that image. Only a successful print brings the hidden widgets back
 * and hides the dialog.
 */
#include "print/Printme.h"

#include "app/Quillet.h"
#include "app/ToolbarVisibility.h"
#include "platform/MsgBox.h"
#include "print/Bars.h"
#include "print/PagePrinter.h"
#include "threed/SSCommand.h"
#include "ui/LabelFit.h"
#include "ui/Pictures.h"
#include "ui/PlaceControl.h"
#include "ui/Twips.h"
#include "ui/WindowLook.h"

#include <QImage>
#include <QLabel>

namespace quillet {

namespace {

// Plain text format keeps Qt from reading a caption as rich text.
QLabel* makeLabel(QWidget* parent, const char* name, QRect place, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ShrinkTextToFit(label);
    return label;
}

// The page shows the window as drawn at that moment, at its on-screen size.
QImage ClientImage(const Quillet& main)
{
    // Grabbing renders the widget itself and does not copy the screen, so this dialog lying over
    // the main window does not appear on the page.
    QWidget* client = main.client();
    QImage image = client->grab().toImage();
    // PagePrinter derives the printed size from this density. At 96 dots per inch it is 96 /
    // 0.0254, rounded to 3780, so an image 960 pixels wide prints about 10 inches wide.
    image.setDotsPerMeterX(qRound(client->logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(client->logicalDpiY() / 0.0254));
    return image;
}

} // namespace

Printme::Printme(Quillet& main, const PagePrinter& pages, QWidget* parent)
    // Customised hints, or the window manager offers minimise and maximise buttons anyway.
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
    , m_main(main)
    , m_pages(pages)
{
    setObjectName(QStringLiteral("Printme"));
    setWindowTitle(QStringLiteral("Quillet '97 - Print"));
    setFixedSize(TwipsRect(0, 0, 5085, 3525).size());
    ApplyWindowLook(*this);

    Label1 = makeLabel(this, "Label1", TwipsRect(1080, 360, 1455, 255), QStringLiteral("Printer is default"));
    SSCommand2 = PlaceControl<SSCommand>(this, "SSCommand2", TwipsRect(3120, 240, 735, 375), QStringLiteral("Change"));
    Label2 = makeLabel(this, "Label2", TwipsRect(840, 720, 2055, 255), QStringLiteral("Number of copies is default"));
    SSCommand3 = PlaceControl<SSCommand>(this, "SSCommand3", TwipsRect(3120, 600, 735, 375), QStringLiteral("Change"));
    Label3 =
        makeLabel(this, "Label3", TwipsRect(480, 1080, 2775, 255), QStringLiteral("Starting/ending pages are default"));
    SSCommand4 = PlaceControl<SSCommand>(this, "SSCommand4", TwipsRect(3120, 960, 735, 375), QStringLiteral("Change"));
    SSCommand6 = PlaceControl<SSCommand>(this, "SSCommand6", TwipsRect(3960, 480, 855, 615), QStringLiteral("Help"));
    SSCommand5 = PlaceControl<SSCommand>(this, "SSCommand5", TwipsRect(120, 2640, 1695, 855), QStringLiteral("Cancel"));
    SSCommand1 = PlaceControl<SSCommand>(this, "SSCommand1", TwipsRect(3000, 2640, 1935, 855), QStringLiteral("Print"));

    // The three Change buttons have no action: printer, copies and pages are the defaults.
    connect(SSCommand6, &SSCommand::Click, this, [] {
        MsgBox(QStringLiteral("Options cannot be changed from within Quillet '97. Please use Control Panel."), 40,
               kAppTitle);
    });
    // Cancel hides the window without deleting it.
    connect(SSCommand5, &SSCommand::Click, this, &QWidget::hide);
    connect(SSCommand1, &SSCommand::Click, this, &Printme::Print);
}

// Runs synchronously: PrintImage waits for the outcome of the job before the widgets come back.
void Printme::Print()
{
    // Hiding has to come before ClientImage, which draws the widgets in their current state.
    HideBars(m_main);
    HideToolbarButtons(m_main);
    // On failure the remaining steps stay undone: the bars and the toolbar stay hidden and
    // this window stays open.
    if (!m_pages.PrintImage(ClientImage(m_main))) {
        MsgBox(QStringLiteral("Error printing document."), 48, kAppTitle);
        return;
    }
    ShowBars(m_main);
    ShowToolbarButtons(m_main);
    hide();
}

} // namespace quillet
