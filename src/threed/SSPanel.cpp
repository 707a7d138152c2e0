#include "threed/SSPanel.h"

#include "threed/ThreeDPaint.h"

#include <QMouseEvent>
#include <QPainter>

namespace quillet {

namespace {
constexpr int kBevelWidth = 1;
constexpr int kBorderWidth = 1;

int ClampBevel(int bevel)
{
    return (bevel >= 0 && bevel <= 2) ? bevel : 0;
}
} // namespace

SSPanel::SSPanel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

SSPanel::SSPanel(const QString& caption, QWidget* parent)
    : SSPanel(parent)
{
    setText(caption);
}

void SSPanel::SetCaption(const QString& caption)
{
    // The clock rewrites its caption on every tick; an unchanged text costs nothing.
    if (caption == text())
        return;
    setText(caption);
    Redraw();
}

void SSPanel::SetBevelOuter(int bevel)
{
    bevel = ClampBevel(bevel);
    if (bevel == m_bevelOuter)
        return;
    m_bevelOuter = bevel;
    Redraw();
}

void SSPanel::SetBevelInner(int bevel)
{
    bevel = ClampBevel(bevel);
    if (bevel == m_bevelInner)
        return;
    m_bevelInner = bevel;
    Redraw();
}

void SSPanel::Redraw()
{
    if (isVisible())
        repaint();
}

void SSPanel::paintEvent(QPaintEvent*)
{
    using namespace threed;
    QPainter painter(this);
    const QPalette& pal = palette();
    const QColor light = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Dark);
    painter.fillRect(rect(), pal.color(QPalette::Button));

    // The outer ring keeps its width when it is off, so the text never moves with the bevel.
    QRect r = DrawBevel(painter, rect(), kBevelWidth, static_cast<Bevel>(m_bevelOuter), light, dark);
    r.adjust(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth);
    const QRect innerRing = r;
    r = DrawBevel(painter, r, kBevelWidth, static_cast<Bevel>(m_bevelInner), light, dark);

    if (!text().isEmpty() && r.width() > 0) {
        const QRect textRect = r.adjusted(2, 0, -2, 0);
        // Panels show data (times, names, subjects), so "&" is shown as it is.
        int flags = int(alignment()) | Qt::TextDontClip;
        if (wordWrap())
            flags |= Qt::TextWordWrap;
        // A tall font may spill over the rings; they are drawn again on top to stay crisp.
        painter.setClipRect(innerRing);
        DrawCaption(painter, textRect, flags, text(), pal, isEnabled());
        painter.setClipping(false);
        DrawBevel(painter, innerRing, kBevelWidth, static_cast<Bevel>(m_bevelInner), light, dark);
    }
}

void SSPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    event->accept();
}

void SSPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void SSPanel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (rect().contains(event->position().toPoint()))
        Q_EMIT Click();
}

void SSPanel::mouseMoveEvent(QMouseEvent* event)
{
    Q_EMIT MouseMove(event->buttons(), event->modifiers(), event->position().toPoint());
    event->accept();
}

} // namespace quillet
