/*
 * Lays out the image window; its OK button does nothing until HtmlCommands connects it and reads
 * the path from Text1.
 */
#include "html/Insertimg.h"

#include "ui/Twips.h"

#include <QLabel>
#include <QLineEdit>

namespace quillet {

Insertimg::Insertimg(QWidget* parent)
    : MarkupWindow(parent, "Insertimg", QStringLiteral("Quillet '97 - Insert HTML image"),
                   TwipsRect(3690, 3525, 4140, 1920))
{
    Label2 = AddLabel("Label2", TwipsRect(120, 120, 3855, 495), ImagePrompt);
    Text1 = AddTextBox("Text1", TwipsRect(120, 720, 3855, 375), ExampleImage);
    // The buddy link lets a screen reader announce the prompt for the field, so Text1 must exist
    // first.
    Label2->setBuddy(Text1);
    // This window's help line has always named the file this way.
    Label1 =
        AddLabel("Label1", TwipsRect(120, 1080, 3855, 255), QStringLiteral("For more help, please refer to Helo.Doc."));
    SSCommand1 = AddButton("SSCommand1", TwipsRect(1440, 1440, 1455, 375), QStringLiteral("OK"));
}

} // namespace quillet
