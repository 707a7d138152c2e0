/*
 * Common base that builds a window from parts. The constructor sets the frame, look and fixed
 * size; a derived constructor then calls the Add helpers, which create child widgets that Qt
 * deletes with the window. AddPanel has to come before whatever belongs on the panel, because the
 * parent is chosen when each child is made.
 */
#include "info/InfoWindow.h"

#include "threed/SSCommand.h"
#include "threed/SSPanel.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"
#include "ui/WindowLook.h"

#include <QLabel>

namespace quillet {

const QString InfoWindow::ProductCopyright = QStringLiteral("Quillet '97 - Copyright \u00A9 Quillet developers");
const QString InfoWindow::MailCopyright = QStringLiteral("QuilletMail - Copyright \u00A9 Quillet developers");
const QString InfoWindow::WebCopyright = QStringLiteral("QuilletWeb - Copyright \u00A9 Quillet developers");

// CustomizeWindowHint drops the default title bar hints, so only those listed here are asked for.
InfoWindow::InfoWindow(QWidget* parent, const char* name, const QString& caption, int widthTwips, int heightTwips)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);
    ApplyWindowLook(*this);
    setFixedSize(TwipsRect(0, 0, widthTwips, heightTwips).size());
}

// Asked anew for each child; children made before the panel stay on the window.
QWidget* InfoWindow::contentParent()
{
    return SSPanel1 ? static_cast<QWidget*>(SSPanel1) : this;
}

void InfoWindow::AddPanel(QRect place)
{
    SSPanel1 = new SSPanel(this);
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    SSPanel1->setGeometry(place);
    SSPanel1->SetBevelOuter(2);
}

// With an empty font name the label keeps its inherited font, and points and italic have no
// effect.
QLabel* InfoWindow::AddLabel(const char* name, QRect place, const QString& text, const QString& font, qreal points,
                             bool italic)
{
    auto* label = new QLabel(text, contentParent());
    label->setObjectName(QLatin1String(name));
    // Keeps QLabel from guessing that a text is rich text and reading it as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    if (!font.isEmpty()) {
        QFont f = DesignFont(font, points);
        f.setItalic(italic);
        label->setFont(f);
    }
    return label;
}

QLabel* InfoWindow::AddPicture(const char* name, QRect place, const QPixmap& picture)
{
    auto* image = new QLabel(contentParent());
    image->setObjectName(QLatin1String(name));
    image->setGeometry(place);
    image->setAlignment(Qt::AlignCenter);
    image->setPixmap(picture);
    return image;
}

// Without a panel, inPanel makes no difference: contentParent gives the window.
void InfoWindow::AddOk(QRect place, bool inPanel)
{
    SSCommand1 = new SSCommand(QStringLiteral("OK"), inPanel ? contentParent() : this);
    SSCommand1->setObjectName(QStringLiteral("SSCommand1"));
    SSCommand1->setGeometry(place);
    // Hiding does not delete the window, so it can be shown again.
    connect(SSCommand1, &SSCommand::Click, this, &QWidget::hide);
}

} // namespace quillet
