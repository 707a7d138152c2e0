/*
 * Fills the About window from top to bottom, with the program's part above the mail feature's,
 * using the building methods of InfoWindow.
 */
#include "info/About.h"

#include "info/InfoPictures.h"
#include "ui/Twips.h"

namespace quillet {

About::About(QWidget* parent)
    : InfoWindow(parent, "About", QStringLiteral("Quillet '97 - About..."), 4755, 4365)
{
    const QString arial = QStringLiteral("Arial");
    AddPanel(TwipsRect(120, 120, 4515, 3495));
    AddLabel("Label1", TwipsRect(120, 120, 4275, 675), QStringLiteral("Quillet '97"), arial, 27.75);
    // Centred under the labels: 2018 + 240 = 2258, against their middle at 120 + 4275 / 2 =
    // 2257.5.
    AddPicture("Image1", TwipsRect(2018, 840, 480, 480), ProductPicture(32));
    AddLabel("Label2", TwipsRect(120, 1380, 4275, 255), QStringLiteral("For Windows '95 / NT"));
    AddLabel("Label3", TwipsRect(120, 1680, 4275, 435), QStringLiteral("Including QuilletMail"), arial, 15.75);
    AddPicture("Image2", TwipsRect(2018, 2160, 480, 480), MailPicture(32));
    AddLabel("Label4", TwipsRect(120, 2700, 4275, 255), QStringLiteral("For Windows '95 / NT"));
    AddLabel("Label5", TwipsRect(120, 3000, 4275, 225), ProductCopyright);
    AddLabel("Label6", TwipsRect(120, 3240, 4275, 225), MailCopyright);
    // Lies below the panel, which ends at 120 + 3495 = 3615, and is centred on the window's width
    // of 4755.
    AddOk(TwipsRect(1710, 3720, 1335, 495), false);
}

} // namespace quillet
