/*
 * Fills the window about the mail feature using InfoWindow's building methods, with the texts in
 * one column around a single picture.
 */
#include "info/AboutQM.h"

#include "info/InfoPictures.h"
#include "ui/Twips.h"

namespace quillet {

AboutQM::AboutQM(QWidget* parent)
    : InfoWindow(parent, "AboutQM", QStringLiteral("Quillet '97 - About QuilletMail"), 4635, 4335)
{
    AddPanel(TwipsRect(120, 120, 4395, 4095));
    AddLabel("Label1", TwipsRect(120, 120, 4155, 555), QStringLiteral("QuilletMail"), QStringLiteral("Arial"), 20.25,
             true);
    AddLabel("Label2", TwipsRect(120, 660, 4155, 255), QStringLiteral("version 1.3"));
    // The left edge centres the picture on the labels: 1958 + 240 = 2198, against 120 + 4155 / 2 =
    // 2197.5.
    AddPicture("Image1", TwipsRect(1958, 960, 480, 480), MailPicture(32));
    AddLabel("Label3", TwipsRect(120, 1500, 4155, 615), QStringLiteral("A messaging system for Windows '95 and NT."),
             QStringLiteral("MS Sans Serif"), 12);
    AddLabel("Label4", TwipsRect(120, 2160, 4155, 435),
             QStringLiteral("Ships with Quillet '97 as an integrated function."));
    AddLabel("Label5", TwipsRect(120, 2640, 4155, 255), MailCopyright);
    AddLabel("Label6", TwipsRect(120, 2940, 4155, 435),
             QStringLiteral("Thanks to everyone who tried it out and told us what went wrong."));
    // Centred on the labels' middle, 1530 + 1335 / 2 = 2197.5, not on the window's; About passes
    // false and centres its button on the window.
    AddOk(TwipsRect(1530, 3480, 1335, 495), true);
}

} // namespace quillet
