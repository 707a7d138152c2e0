/*
 * Lays out a window that asks for a header's caption and offers one button for each of three
 * header sizes instead of a single OK.
 */
#include "html/Header.h"

#include "ui/Twips.h"

#include <QLabel>
#include <QLineEdit>

namespace quillet {

Header::Header(QWidget* parent)
    : MarkupWindow(parent, "Header", QStringLiteral("Quillet '97 - Insert HTML header"),
                   TwipsRect(3915, 2910, 4110, 1950))
{
    Label1 =
        AddLabel("Label1", TwipsRect(120, 120, 3855, 255), QStringLiteral("Please enter the caption of the header:"));
    Text1 = AddTextBox("Text1", TwipsRect(0, 480, 4095, 375), QStringLiteral("Example"));
    Label1->setBuddy(Text1);
    Label2 = AddLabel("Label2", TwipsRect(120, 960, 3855, 255), HelpText);
    // The three buttons share a row: each is 1215 wide and starts 1320 after the one before,
    // leaving gaps of 105.
    SSCommand1 = AddButton("SSCommand1", TwipsRect(120, 1320, 1215, 495), QStringLiteral("Large header"));
    SSCommand2 = AddButton("SSCommand2", TwipsRect(1440, 1320, 1215, 495), QStringLiteral("Medium header"));
    SSCommand3 = AddButton("SSCommand3", TwipsRect(2760, 1320, 1215, 495), QStringLiteral("Small header"));
}

} // namespace quillet
