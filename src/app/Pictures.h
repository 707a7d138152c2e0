#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace quillet {

// The program's own pictures, drawn in code so the program needs no image files.
QIcon ProgramIcon();
// The 271 x 209 picture drawn at the main window's top-left corner.
QPixmap BackgroundPicture();
// A 16 x 16 toolbar picture: the freedesktop theme icon when the theme has it, else our own drawing.
QIcon ToolbarPicture(const QString& themeName);

} // namespace quillet
