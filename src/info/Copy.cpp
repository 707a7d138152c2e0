/*
 * Fills a fixed-size window with four text labels and an OK button through the InfoWindow helpers.
 * No panel is added, so labels and button alike are children of the window and their places are
 * measured from its corner.
 */
#include "info/Copy.h"

#include "ui/Twips.h"

namespace quillet {

Copy::Copy(QWidget* parent)
    : InfoWindow(parent, "Copy", QStringLiteral("Quillet '97 - Copyright notice"), 3645, 4365)
{
    AddLabel("Label1", TwipsRect(120, 120, 3405, 1335),
             QStringLiteral("Warning: this program is protected by copyright law and international treaties. It is "
                            "free software: you may copy, change and pass it on under the terms of the GNU General "
                            "Public License, version 3 or any later version. Reproduction or distribution that "
                            "breaks those terms may be prosecuted."));
    AddLabel("Label2", TwipsRect(120, 1560, 3405, 855),
             QStringLiteral("Trademarked names appear in this program in an editorial fashion only, to the benefit "
                            "of their owners, with no intention of infringing the trademarks."));
    AddLabel("Label3", TwipsRect(120, 2580, 3405, 255), ProductCopyright);
    AddLabel("Label4", TwipsRect(120, 2880, 3405, 255), MailCopyright);
    // The button starts at 3600, clear of the last label, which ends at 2880 + 255 = 3135.
    AddOk(TwipsRect(1155, 3600, 1335, 495), false);
}

} // namespace quillet
