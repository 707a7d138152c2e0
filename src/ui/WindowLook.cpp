/*
 * Gives a window the program's shared icon, font and colours, with font substitutes registered on
 * the way.
 */
#include "ui/WindowLook.h"

#include "ui/Pictures.h"

#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace quillet {

void InstallFontSubstitutes()
{
    const QStringList standIns{QStringLiteral("Arimo"), QStringLiteral("Liberation Sans")};
    for (const QString& designed : {QStringLiteral("MS Sans Serif"), QStringLiteral("System")}) {
        // Existing substitutes are kept, which also stops repeated calls from adding the list
        // twice.
        if (QFont::substitutes(designed).isEmpty())
            QFont::insertSubstitutions(designed, standIns);
    }
}

QFont DesignFont(const QString& family, qreal points)
{
    InstallFontSubstitutes();
    QFont font(family);
    font.setPointSizeF(points);
    return font;
}

void ApplyWindowLook(QWidget& window)
{
    window.setWindowIcon(ProgramIcon());
    window.setFont(DesignFont());
    // Starting from the window's own palette leaves the roles not set here unchanged.
    QPalette pal = window.palette();
    const QColor lightGrey(192, 192, 192);
    pal.setColor(QPalette::Window, lightGrey);
    pal.setColor(QPalette::Button, lightGrey);
    pal.setColor(QPalette::WindowText, Qt::black);
    window.setPalette(pal);
    window.setAutoFillBackground(true);
}

} // namespace quillet
