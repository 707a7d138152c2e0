/*
 * Supplies square pixmaps for the information windows. One comes from the program icon; the others
 * pass a drawing function to a shared helper, which prepares the pixmap and painter so that the
 * function can use fixed grid coordinates.
 */
#include "info/InfoPictures.h"

#include "ui/Pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace quillet {

namespace {

// Draws on a 32 x 32 grid scaled to the picture's size.
template <typename Draw> QPixmap drawn(int size, Draw draw)
{
    QPixmap pm(size, size);
    // A new QPixmap has undefined contents, so it is cleared before drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 48 the factor is 1.5, so grid point 16 lands on pixel 24.
    p.scale(size / 32.0, size / 32.0);
    draw(p);
    return pm;
}

} // namespace

QPixmap ProductPicture(int size)
{
    return ProgramIcon().pixmap(size, size);
}

QPixmap MailPicture(int size)
{
    return drawn(size, [](QPainter& p) {
        p.setPen(QPen(QColor(64, 64, 64), 1.0));
        p.setBrush(QColor(255, 255, 224));
        p.drawRect(QRectF(3, 8, 26, 17));
        p.drawLine(QPointF(3, 8), QPointF(16, 18));
        p.drawLine(QPointF(29, 8), QPointF(16, 18));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(192, 0, 0));
        p.drawRect(QRectF(22, 10, 5, 5));
    });
}

QPixmap HelpPicture(int size)
{
    return drawn(size, [](QPainter& p) {
        p.setPen(QPen(QColor(0, 0, 64), 1.0));
        p.setBrush(QColor(0, 0, 160));
        p.drawRect(QRectF(6, 3, 20, 26));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 26, 18, 3));
        QFont font(QStringLiteral("Arial"));
        // A pixel size follows the painter's scale like the shapes do.
        font.setPixelSize(18);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(255, 255, 0));
        // The box ends at 3 + 23 = 26, where the white strip starts, so the mark is centred above
        // it.
        p.drawText(QRectF(6, 3, 20, 23), Qt::AlignCenter, QStringLiteral("?"));
    });
}

} // namespace quillet
