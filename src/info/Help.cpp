/*
 * Puts a text and two pictures on a panel, with the OK button outside it on the window.
 */
#include "info/Help.h"

#include "info/InfoPictures.h"
#include "ui/Twips.h"

namespace quillet {

Help::Help(QWidget* parent)
    : InfoWindow(parent, "Help", QStringLiteral("Quillet '97 - Help"), 4035, 4035)
{
    AddPanel(TwipsRect(120, 120, 3795, 3135));
    AddLabel("Label1", TwipsRect(120, 120, 3555, 2160), QStringLiteral("Please refer to Help.Doc for online help."),
             QStringLiteral("Arial"), 21.75);
    AddPicture("Image1", TwipsRect(960, 2400, 480, 480), ProductPicture(32));
    AddPicture("Image2", TwipsRect(2355, 2400, 480, 480), HelpPicture(32));
    // Measured from the window: the panel ends at 120 + 3135 = 3255, above the button's 3360.
    AddOk(TwipsRect(1350, 3360, 1335, 495), false);
}

} // namespace quillet
