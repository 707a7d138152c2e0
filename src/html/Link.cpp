/*
 * Lays out the link window, where two fields serve two buttons: HtmlCommands reads the same Text1
 * and Text2 for both and only the clicked button decides the kind of link.
 */
#include "html/Link.h"

#include "ui/Twips.h"

#include <QLabel>
#include <QLineEdit>

namespace quillet {

// Fits the external kind; for an internal link the user replaces it with a target's name.
const QString Link::ExampleAddress = QStringLiteral("https://www.example.org/");

Link::Link(QWidget* parent)
    : MarkupWindow(parent, "Link", QStringLiteral("Quillet '97 - Insert hypertext link"),
                   TwipsRect(3345, 3270, 5130, 3630))
{
    Label1 = AddLabel("Label1", TwipsRect(120, 120, 4815, 855),
                      QStringLiteral("There are two different types of link - the external and the internal. The "
                                     "internal can jump between positions in the present page, whereas the external "
                                     "can jump to completely different pages. Please enter the address or target "
                                     "and select an option."));
    Text1 = AddTextBox("Text1", TwipsRect(120, 1080, 4815, 375), ExampleAddress);
    Label1->setBuddy(Text1);
    // Passes its own alignment, as the default would centre the line.
    Label3 = AddLabel("Label3", TwipsRect(120, 1560, 4935, 255),
                      QStringLiteral("Please enter the caption / title of the link:"), Qt::AlignLeft);
    Text2 = AddTextBox("Text2", TwipsRect(120, 1920, 4815, 375), QStringLiteral("Example"));
    Label3->setBuddy(Text2);
    Label2 = AddLabel("Label2", TwipsRect(120, 2400, 4935, 255), HelpText);
    SSCommand1 = AddButton("SSCommand1", TwipsRect(120, 2760, 2295, 735), QStringLiteral("External link"));
    // Both buttons are 2295 wide, and this one ends at 2640 + 2295 = 4935, flush with the text
    // fields' right edge at 120 + 4815.
    SSCommand2 = AddButton("SSCommand2", TwipsRect(2640, 2760, 2295, 735), QStringLiteral("Internal link"));
}

} // namespace quillet
