/*
 * Builds the attachment list window and turns attachment type codes into labels. The window does
 * not fill itself: the viewer writes the lines into List1, and Lines reads them back as plain
 * text.
 */
#include "mail/Form3.h"

#include "mail/Form1.h"
#include "threed/SSCommand.h"
#include "ui/Twips.h"
#include "ui/WindowLook.h"

#include <QListWidget>

namespace quillet {

// Any code other than 0, 1 and 2, negative ones included, gives "Unknown", so a line always has a
// label.
QString AttachmentTypeLabel(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral("DATA");
    case 1:
        return QStringLiteral("E OLE");
    case 2:
        return QStringLiteral("S OLE");
    default:
        return QStringLiteral("Unknown");
    }
}

Form3::Form3(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Quillet '97 - QuilletMail"));
    ApplyWindowLook(*this);
    QFont font = DesignFont(QStringLiteral("MS Sans Serif"), 8.25);
    font.setBold(true);
    setFont(font);
    setFixedSize(TwipsRect(0, 0, 6615, 2175).size());

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(TwipsRect(0, 0, 6630, 1470));
    List1->setFont(MailContentFont());
    List1->setAccessibleName(QStringLiteral("Attachments"));

    Command1 = new SSCommand(QStringLiteral("Close"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(TwipsRect(5040, 1560, 1455, 495));
    // Closing only hides the window, so List1 keeps its lines until the viewer clears them for the
    // next listing.
    connect(Command1, &SSCommand::Click, this, &QWidget::hide);
}

QStringList Form3::Lines() const
{
    QStringList lines;
    for (int i = 0; i < List1->count(); ++i)
        lines.append(List1->item(i)->text());
    return lines;
}

} // namespace quillet
