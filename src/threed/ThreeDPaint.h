#pragma once

#include <QColor>
#include <QPalette>
#include <QRect>
#include <QString>

class QPainter;

namespace quillet::threed {

// The drawing shared by the 3-D controls. Everything is painted by hand from the
// palette so the controls look alike on every platform and style.

enum class Bevel { None = 0, Inset = 1, Raised = 2 };

// Draws `width` one-pixel rings inside `rect`: light top-left and dark bottom-right
// when raised, the other way round when inset. Returns the rectangle inside the rings.
QRect DrawBevel(QPainter& painter, const QRect& rect, int width, Bevel bevel, const QColor& light, const QColor& dark);

// Draws `text` in `rect` with the given alignment flags. font3D: 0 plain, 1 raised light,
// 2 raised heavy, 3 inset light, 4 inset heavy. A disabled caption is drawn etched instead.
void DrawCaption(QPainter& painter, const QRect& rect, int flags, const QString& text, const QPalette& palette,
                 bool enabled, int font3D = 0);

// The dotted rectangle that marks the keyboard focus.
void DrawFocusRect(QPainter& painter, const QRect& rect, const QColor& color);

// The rectangle the caption's glyphs cover, grown by a pixel for the focus rectangle
// and kept inside `bounds`.
QRect FocusRectFor(QPainter& painter, const QRect& textRect, int flags, const QString& text, const QRect& bounds);

} // namespace quillet::threed
