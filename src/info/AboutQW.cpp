/*
 * Fills a fixed-size window through the InfoWindow helpers. The panel is added first, so the
 * labels and the button become its children.
 */
#include "info/AboutQW.h"

#include "ui/Twips.h"

namespace quillet {

AboutQW::AboutQW(QWidget* parent)
    : InfoWindow(parent, "AboutQW", QStringLiteral("Quillet '97 - About QuilletWeb..."), 4260, 2505)
{
    AddPanel(TwipsRect(120, 120, 4020, 2265));
    AddLabel("Label1", TwipsRect(120, 120, 3780, 585), QStringLiteral("QuilletWeb 1.6"), QStringLiteral("Arial"), 24);
    AddLabel("Label2", TwipsRect(120, 720, 3780, 255), QStringLiteral("The Internet at your fingertips."));
    AddLabel("Label3", TwipsRect(120, 1000, 3780, 255), WebCopyright);
    AddLabel("Label4", TwipsRect(120, 1280, 3780, 435),
             QStringLiteral("Ships with Quillet '97 as an integrated function."));
    // Measured from the panel's corner: the button ends at 1740 + 435 = 2175, inside the panel's
    // height of 2265.
    AddOk(TwipsRect(1342, 1740, 1335, 435), true);
}

} // namespace quillet
