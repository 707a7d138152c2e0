/*
 * Paints the program's icon, background and toolbar pictures with QPainter. DrawProgramIcon()
 * works in a 32 by 32 unit space scaled to the target rectangle, so the window icons and the
 * background share one drawing. Toolbar pictures are chosen by theme name and painted on a 16 by
 * 16 pixmap, which ToolbarPicture() passes to Qt as the fallback for a theme without that icon.
 */
#include "ui/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quillet {

// Leaves the painter as it was given, thanks to save() and restore(); BackgroundPicture() relies
// on this to place its text in pixmap coordinates afterwards.
void DrawProgramIcon(QPainter& p, const QRectF& r)
{
    p.save();
    p.translate(r.topLeft());
    // From here one unit is 1/32 of the rectangle. Pen widths scale too: in the 110-pixel square
    // of the background, a pen of 1.0 is about 3.4 pixels wide. A rectangle that is not square
    // stretches the picture.
    p.scale(r.width() / 32.0, r.height() / 32.0);
    p.setPen(QPen(QColor(64, 64, 64), 1.0));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5, 3, 18, 25));
    p.setPen(QPen(QColor(128, 128, 128), 1.0));
    // Five lines of writing, at y 8, 12, 16, 20 and 24, inside the sheet's span of 3 to 28.
    for (int y = 8; y <= 24; y += 4)
        p.drawLine(QPointF(8, y), QPointF(20, y));
    QPainterPath feather;
    // Two curves, up to the tip at (30, 2) and back to the start at (12, 27), so the outline is
    // closed and can be filled.
    feather.moveTo(12, 27);
    feather.cubicTo(14, 18, 22, 8, 30, 2);
    feather.cubicTo(27, 10, 22, 19, 12, 27);
    p.setPen(QPen(QColor(0, 0, 128), 1.0));
    p.setBrush(QColor(0, 0, 160));
    p.drawPath(feather);
    p.setPen(QPen(QColor(255, 255, 255), 0.8));
    // The shaft is drawn last so that it lies over the filled feather.
    p.drawLine(QPointF(13, 26), QPointF(28, 5));
    p.restore();
}

namespace {

// Paints the picture for a theme name; an unknown name gives a plain page, so a button is not left
// blank.
QPixmap drawnToolbarPicture(const QString& name)
{
    QPixmap pm(16, 16);
    // A new pixmap has undefined contents, so it is cleared before anything is painted.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Without smoothing, lines at whole coordinates stay one sharp pixel wide at this small size.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink(0, 0, 0);
    const QColor paper(255, 255, 255);
    // The sheet shared by several pictures, with x as its left edge. The outline adds a pixel to
    // each dimension, so the default covers x 3 to 12 and y 1 to 14. It leaves its pen and brush
    // set, so callers choose theirs afterwards.
    auto page = [&](int x = 3) {
        p.setPen(ink);
        p.setBrush(paper);
        p.drawRect(x, 1, 9, 13);
    };
    p.setFont(QFont(QStringLiteral("Arial"), 9, QFont::Bold));
    if (name == QLatin1String("document-new")) {
        page();
        p.setPen(QColor(255, 200, 0));
        p.drawLine(11, 0, 15, 4);
        p.drawLine(15, 0, 11, 4);
    } else if (name == QLatin1String("document-open")) {
        p.setPen(ink);
        p.setBrush(QColor(255, 255, 0));
        p.drawRect(1, 5, 13, 9);
        p.setBrush(QColor(192, 192, 0));
        p.drawRect(1, 3, 5, 2);
    } else if (name == QLatin1String("document-close")) {
        page();
        p.setPen(QPen(QColor(192, 0, 0), 2));
        p.drawLine(5, 5, 11, 11);
        p.drawLine(11, 5, 5, 11);
    } else if (name == QLatin1String("document-save") || name == QLatin1String("document-save-as")) {
        p.setPen(ink);
        p.setBrush(QColor(0, 0, 128));
        p.drawRect(1, 1, 13, 13);
        p.setBrush(paper);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(4, 9, 7, 5);
        // Save As is the same disk with a red stroke added in the lower right corner.
        if (name == QLatin1String("document-save-as")) {
            p.setPen(QColor(255, 0, 0));
            p.drawLine(10, 15, 15, 10);
        }
    } else if (name == QLatin1String("document-print")) {
        p.setPen(ink);
        p.setBrush(paper);
        p.drawRect(4, 1, 7, 6);
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(1, 6, 13, 6);
        p.setBrush(paper);
        p.drawRect(4, 11, 7, 4);
    } else if (name == QLatin1String("edit-cut")) {
        p.setPen(ink);
        p.drawLine(5, 1, 9, 9);
        p.drawLine(10, 1, 6, 9);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(2, 9, 4, 4);
        p.drawEllipse(9, 9, 4, 4);
    } else if (name == QLatin1String("edit-copy")) {
        page(1);
        // Drawn second, so the right-hand sheet covers part of the left one.
        page(6);
    } else if (name == QLatin1String("edit-paste")) {
        p.setPen(ink);
        p.setBrush(QColor(160, 100, 40));
        p.drawRect(2, 2, 10, 13);
        p.setBrush(paper);
        p.drawRect(6, 6, 8, 9);
    } else if (name == QLatin1String("edit-undo")) {
        p.setPen(QPen(QColor(0, 0, 160), 2));
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half of the
        // ellipse.
        p.drawArc(3, 4, 10, 9, 0, 180 * 16);
        p.drawLine(3, 8, 1, 5);
        p.drawLine(3, 8, 6, 6);
    } else if (name == QLatin1String("utilities-system-monitor")) {
        p.setPen(ink);
        p.setBrush(QColor(0, 0, 0));
        p.drawRect(1, 2, 13, 10);
        p.setPen(QColor(0, 255, 0));
        p.drawPolyline(QPolygon({QPoint(2, 8), QPoint(5, 8), QPoint(7, 4), QPoint(9, 10), QPoint(13, 6)}));
        p.setPen(ink);
        p.drawLine(5, 14, 10, 14);
    } else if (name == QLatin1String("x-office-calendar")) {
        page(2);
        p.setBrush(QColor(192, 0, 0));
        p.drawRect(2, 1, 9, 3);
        p.setPen(ink);
        // Rows at y 6, 9 and 12 and columns at x 4 and 7 give six day marks below the red heading.
        for (int y = 6; y <= 12; y += 3)
            for (int x = 4; x <= 9; x += 3)
                p.drawPoint(x, y);
    } else if (name == QLatin1String("help-contents")) {
        p.setPen(QColor(0, 0, 160));
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    } else if (name == QLatin1String("preferences-system")) {
        p.setPen(ink);
        p.setBrush(QColor(192, 192, 192));
        p.drawEllipse(3, 3, 9, 9);
        p.setBrush(paper);
        p.drawEllipse(6, 6, 3, 3);
    } else if (name == QLatin1String("format-text-bold")) {
        p.setPen(ink);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("B"));
    } else if (name == QLatin1String("format-text-italic")) {
        QFont f = p.font();
        f.setItalic(true);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("I"));
    } else if (name == QLatin1String("tools-check-spelling")) {
        p.setPen(ink);
        // Three letters have to share the 16-pixel width, hence the smaller font than the 9-point
        // one set above.
        p.setFont(QFont(QStringLiteral("Arial"), 6, QFont::Bold));
        p.drawText(QRect(0, 0, 16, 9), Qt::AlignCenter, QStringLiteral("ABC"));
        p.setPen(QPen(QColor(0, 160, 0), 2));
        p.drawLine(3, 11, 6, 14);
        p.drawLine(6, 14, 13, 8);
    } else if (name == QLatin1String("mail-message-new")) {
        p.setPen(ink);
        p.setBrush(paper);
        p.drawRect(1, 3, 13, 9);
        p.drawLine(1, 3, 7, 8);
        p.drawLine(14, 3, 8, 8);
    } else if (name == QLatin1String("accessories-text-editor")) {
        // A page of lines with a pencil: the word count.
        page(2);
        p.setPen(QColor(0, 0, 160));
        // Four lines, at y 4, 6, 8 and 10.
        for (int y = 4; y <= 11; y += 2)
            p.drawLine(4, y, 8, y);
        p.setPen(QPen(QColor(224, 160, 0), 2));
        p.drawLine(9, 14, 14, 6);
        p.setPen(ink);
        p.drawPoint(9, 15);
    } else if (name == QLatin1String("appointment-soon")) {
        // A clock face at ten past two.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(ink);
        p.setBrush(paper);
        p.drawEllipse(QRectF(1.5, 1.5, 12, 12));
        // Both hands start at (7.5, 7.5), the centre of the circle: 1.5 plus half of 12.
        p.drawLine(QPointF(7.5, 7.5), QPointF(7.5, 3.5));
        p.setPen(QPen(QColor(192, 0, 0), 1.2));
        p.drawLine(QPointF(7.5, 7.5), QPointF(10.5, 6));
    } else if (name == QLatin1String("preferences-desktop")) {
        // A screen with three bars, one per status panel.
        p.setPen(ink);
        p.setBrush(QColor(0, 128, 128));
        p.drawRect(1, 1, 13, 10);
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(2, 8, 3, 2);
        p.drawRect(6, 8, 3, 2);
        p.drawRect(10, 8, 3, 2);
        p.drawLine(7, 11, 7, 13);
        p.drawLine(4, 14, 10, 14);
    } else if (name == QLatin1String("application-exit")) {
        // An open door with an arrow leaving through it.
        p.setPen(ink);
        p.setBrush(QColor(160, 100, 40));
        p.drawRect(2, 1, 7, 13);
        p.setBrush(QColor(0, 0, 0));
        p.drawPoint(7, 8);
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawLine(8, 8, 14, 8);
        p.drawLine(14, 8, 11, 5);
        p.drawLine(14, 8, 11, 11);
    } else {
        page();
    }
    return pm;
}

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    // Each size is painted afresh instead of being scaled from one pixmap, so lines keep their
    // proportions and smoothing at 16, 32 and 48 pixels.
    for (int size : {16, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        DrawProgramIcon(p, QRectF(0, 0, size, size));
        icon.addPixmap(pm);
    }
    return icon;
}

QPixmap BackgroundPicture()
{
    QPixmap pm(271, 209);
    QPainter p(&pm);
    QLinearGradient sky(0, 0, 271, 209);
    sky.setColorAt(0.0, QColor(0, 0, 128));
    sky.setColorAt(1.0, QColor(0, 128, 128));
    // The gradient covers the whole pixmap, so no separate clearing is needed.
    p.fillRect(pm.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    DrawProgramIcon(p, QRectF(150, 70, 110, 110));
    p.setPen(QColor(255, 255, 255));
    // The last argument makes the font italic.
    p.setFont(QFont(QStringLiteral("Times New Roman"), 22, QFont::Bold, true));
    p.drawText(QRect(10, 10, 251, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillet '97"));
    return pm;
}

QIcon ToolbarPicture(const QString& themeName)
{
    // The fallback is painted on each call, even when the theme supplies the icon, because
    // arguments are evaluated first.
    return QIcon::fromTheme(themeName, QIcon(drawnToolbarPicture(themeName)));
}

} // namespace quillet
