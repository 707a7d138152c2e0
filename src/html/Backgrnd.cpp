/*
 * Lays out a small window asking for an image path, using the base class's helpers to make each
 * control.
 */
#include "html/Backgrnd.h"

#include "ui/Twips.h"

#include <QLabel>
#include <QLineEdit>

namespace quillet {

Backgrnd::Backgrnd(QWidget* parent)
    : MarkupWindow(parent, "Backgrnd", QStringLiteral("Quillet '97 - Insert HTML background"),
                   TwipsRect(3435, 3285, 4245, 2010))
{
    Label1 = AddLabel("Label1", TwipsRect(240, 120, 3735, 495), ImagePrompt);
    Text1 = AddTextBox("Text1", TwipsRect(240, 720, 3735, 375), ExampleImage);
    // Linked only once both exist, so that the label names the box it describes.
    Label1->setBuddy(Text1);
    Label2 = AddLabel("Label2", TwipsRect(240, 1200, 3735, 255), HelpText);
    SSCommand1 = AddButton("SSCommand1", TwipsRect(1440, 1560, 1455, 375), QStringLiteral("OK"));
}

} // namespace quillet
