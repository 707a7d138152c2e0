/*
 * Builds fonts by family and point size, giving two Windows families that may be missing their
 * substitutes first.
 */
#include "app/Fonts.h"

#include <QStringList>

namespace quillet {

void InstallFontSubstitutes()
{
    const QStringList standIns{QStringLiteral("Arimo"), QStringLiteral("Liberation Sans")};
    for (const QString& designed : {QStringLiteral("MS Sans Serif"), QStringLiteral("System")}) {
        // A family that already has substitutes keeps them, so later calls change nothing.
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

} // namespace quillet
