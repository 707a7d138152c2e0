/*
 * Lays out the window that asks for a target's name, which HtmlCommands reads from Text1 when OK
 * is clicked.
 */
#include "html/Inserttrg.h"

#include "ui/Twips.h"

#include <QLabel>
#include <QLineEdit>

namespace quillet {

Inserttrg::Inserttrg(QWidget* parent)
    : MarkupWindow(parent, "Inserttrg", QStringLiteral("Quillet '97 - Insert hypertext target"),
                   TwipsRect(3960, 3465, 4080, 1815))
{
    Label1 = AddLabel("Label1", TwipsRect(120, 120, 3855, 255),
                      QStringLiteral("Please enter the name of your hypertext target:"));
    Text1 = AddTextBox("Text1", TwipsRect(120, 480, 3855, 375), QStringLiteral("Example"));
    // Ties the prompt to its field for screen readers; the help line in Label2 gets no buddy.
    Label1->setBuddy(Text1);
    Label2 = AddLabel("Label2", TwipsRect(120, 960, 3855, 255), HelpText);
    SSCommand1 = AddButton("SSCommand1", TwipsRect(1320, 1320, 1455, 375), QStringLiteral("OK"));
}

} // namespace quillet
