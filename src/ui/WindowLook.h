#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace quillet {

// The windows are designed in "MS Sans Serif" and "System", seldom installed on Linux;
// fontconfig would put the much wider DejaVu Sans in their place and cut designed texts
// off. Arimo and Liberation Sans are close in width, so they stand in. Safe to call again.
void InstallFontSubstitutes();

// A font of the window designs, with the substitutes installed.
QFont DesignFont(const QString& family = QStringLiteral("MS Sans Serif"), qreal points = 8);

// The look every window of the program shares: the program icon, the designed 8-point
// font, black text on light grey (red, green and blue 192) and a filled background.
void ApplyWindowLook(QWidget& window);

} // namespace quillet
