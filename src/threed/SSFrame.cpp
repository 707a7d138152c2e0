/*
 * Paints a group box by hand: the background, two one-pixel rings from DrawBevel, then the caption
 * on a patch that breaks the top line. The text is kept in the QGroupBox title, which the setter
 * and the painting share. A changed caption on a visible frame is repainted before SetCaption
 * returns.
 */
#include "threed/SSFrame.h"

#include "threed/ThreeDPaint.h"

#include <QPainter>

namespace quillet {

SSFrame::SSFrame(QWidget* parent)
    : QGroupBox(parent)
{
}

SSFrame::SSFrame(const QString& caption, QWidget* parent)
    : SSFrame(parent)
{
    setTitle(caption);
}

void SSFrame::SetCaption(const QString& caption)
{
    if (caption == title())
        return;
    setTitle(caption);
    if (isVisible())
        repaint();
}

void SSFrame::paintEvent(QPaintEvent*)
{
    using namespace threed;
    QPainter painter(this);
    const QPalette& pal = palette();
    const QColor light = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Dark);
    painter.fillRect(rect(), pal.color(QPalette::Button));

    const QFontMetrics fm = fontMetrics();
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine;
    const QString caption = title();
    // The line runs through the middle of the caption: a font 16 pixels high puts it at 8.
    const int top = caption.isEmpty() ? 0 : fm.height() / 2;

    // An etched line: a dark ring with a light one a pixel down-right of it.
    const QRect box = rect().adjusted(0, top, 0, 0);
    if (box.width() >= 2 && box.height() >= 2) {
        const QRect darkRing = box.adjusted(0, 0, -1, -1);
        const QRect lightRing = box.adjusted(1, 1, 0, 0);
        // Equal colours give a ring of one shade. Dark goes last, so it wins the two pixels where
        // the rings cross.
        DrawBevel(painter, lightRing, 1, Bevel::Raised, light, light);
        DrawBevel(painter, darkRing, 1, Bevel::Raised, dark, dark);
    }

    if (!caption.isEmpty()) {
        QRect textRect(8, 0, qMax(0, width() - 16), fm.height());
        const QRect glyphs = painter.boundingRect(textRect, flags, caption);
        // The intersection keeps a long caption from erasing the line beyond its own area.
        painter.fillRect(glyphs.adjusted(-2, 0, 2, 0).intersected(textRect.adjusted(-2, 0, 2, 0)),
                         pal.color(QPalette::Button));
        DrawCaption(painter, textRect, flags, caption, pal, isEnabled());
    }
}

} // namespace quillet
