#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace quillet {

// The program's own pictures, drawn in code so the program needs no image files.
QIcon ProgramIcon();
// The program's mark, a quill pen lying across a sheet of paper, drawn into r. The
// installed icon files are rendered from this too, so they match the window icon.
void DrawProgramIcon(QPainter& p, const QRectF& r);
// The 271 x 209 picture drawn at the main window's top-left corner.
QPixmap BackgroundPicture();
// A 16 x 16 toolbar picture: the freedesktop theme icon when the theme has it, else our own drawing.
QIcon ToolbarPicture(const QString& themeName);

} // namespace quillet
