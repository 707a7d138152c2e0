/*
 * Holds the painting steps the controls combine. DrawBevel returns the area left inside its rings,
 * so bevels and text can be nested by passing the result on. FocusRectFor measures a caption and
 * needs the same rectangle and flags as DrawCaption to match it; its result goes to DrawFocusRect.
 * DrawCaption leaves its last pen set on the painter, while DrawFocusRect restores the painter's
 * state.
 */
#include "threed/ThreeDPaint.h"

#include <QPainter>
#include <QPen>

namespace quillet::threed {

QRect DrawBevel(QPainter& painter, const QRect& rect, int width, Bevel bevel, const QColor& light, const QColor& dark)
{
    QRect r = rect;
    // A 10 by 10 rectangle with width 2 comes back as 6 by 6. Bevel::None paints nothing but
    // shrinks the rectangle all the same, and the loop ends early once no area is left.
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        if (bevel != Bevel::None) {
            const QColor& topLeft = bevel == Bevel::Raised ? light : dark;
            const QColor& bottomRight = bevel == Bevel::Raised ? dark : light;
            painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
            painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
            // Painted after the top and left edges, so the shared top-right and bottom-left
            // corners take this colour.
            painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
            painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
        }
        r.adjust(1, 1, -1, -1);
    }
    return r;
}

void DrawCaption(QPainter& painter, const QRect& rect, int flags, const QString& text, const QPalette& palette,
                 bool enabled, int font3D)
{
    if (text.isEmpty())
        return;
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    // The etched look replaces any font3D style, hence the return before the switch.
    if (!enabled) {
        painter.setPen(light);
        painter.drawText(rect.translated(1, 1), flags, text);
        painter.setPen(dark);
        painter.drawText(rect, flags, text);
        return;
    }
    // The offset copies go down first so the caption itself stays crisp on top.
    switch (font3D) {
    // The light seems to come from the upper left: a light copy up-left raises the text, one
    // down-right sinks it. The heavy styles add a dark copy on the opposite side.
    case 1:
        painter.setPen(light);
        painter.drawText(rect.translated(-1, -1), flags, text);
        break;
    case 2:
        painter.setPen(light);
        painter.drawText(rect.translated(-1, -1), flags, text);
        painter.setPen(dark);
        painter.drawText(rect.translated(1, 1), flags, text);
        break;
    case 3:
        painter.setPen(light);
        painter.drawText(rect.translated(1, 1), flags, text);
        break;
    case 4:
        painter.setPen(dark);
        painter.drawText(rect.translated(-1, -1), flags, text);
        painter.setPen(light);
        painter.drawText(rect.translated(1, 1), flags, text);
        break;
    default:
        break;
    }
    // The Active group keeps the caption's colour the same when the window loses activation.
    painter.setPen(palette.color(QPalette::Active, QPalette::ButtonText));
    painter.drawText(rect, flags, text);
}

void DrawFocusRect(QPainter& painter, const QRect& rect, const QColor& color)
{
    if (rect.width() < 2 || rect.height() < 2)
        return;
    painter.save();
    // Width 0 makes a cosmetic pen, one pixel wide under any transform.
    QPen pen(color, 0);
    pen.setDashPattern({1.0, 1.0});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // so it is shrunk to stay inside.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

QRect FocusRectFor(QPainter& painter, const QRect& textRect, int flags, const QString& text, const QRect& bounds)
{
    QRect glyphs = text.isEmpty() ? textRect : painter.boundingRect(textRect, flags, text);
    // Glyphs at (16, 3) sized 40 by 14 give (14, 2) sized 44 by 17, before the cut to `bounds`.
    return glyphs.adjusted(-2, -1, 2, 2).intersected(bounds);
}

} // namespace quillet::threed
