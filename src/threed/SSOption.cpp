/*
 * Draws an option button by hand and reports selections through one Click signal. A user's click
 * passes through nextCheckState, which raises m_clicking, then toggled, which stays silent, then
 * clicked, which lowers the flag and emits. A selection that comes without a click is reported
 * from toggled instead. SetValue raises m_settingValue meanwhile, so changes made by the program
 * stay quiet.
 */
#include "threed/SSOption.h"

#include "threed/ThreeDPaint.h"

#include <QPainter>
#include <QScopedValueRollback>

namespace quillet {

namespace {
constexpr int kIndicator = 12;
constexpr int kGap = 4;
} // namespace

SSOption::SSOption(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setAutoExclusive(true);
    setFocusPolicy(Qt::StrongFocus);
    // Runs after the state has changed, so a slot on Click already reads the new Value. It also
    // runs for an option that was selected before, where toggled does not fire.
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_clicking = false;
        Q_EMIT Click(m_index);
    });
    // Screen readers and arrow keys select without a click; the window must hear of it all the same.
    connect(this, &QAbstractButton::toggled, this, [this](bool selected) {
        // Losing the selection is not reported. A direct setChecked(true) from other code does
        // emit Click, since only SetValue raises the quiet flag.
        if (selected && !m_clicking && !m_settingValue)
            Q_EMIT Click(m_index);
    });
}

void SSOption::nextCheckState()
{
    // Must be set before the base call, which emits toggled before it returns; otherwise one click
    // would emit Click twice.
    m_clicking = true;
    QAbstractButton::nextCheckState();
}

SSOption::SSOption(const QString& caption, QWidget* parent)
    : SSOption(parent)
{
    setText(caption);
}

void SSOption::SetCaption(const QString& caption)
{
    if (caption == text())
        return;
    setText(caption);
    if (isVisible())
        repaint();
}

void SSOption::SetValue(bool selected)
{
    if (selected == isChecked())
        return;
    // The rollback restores the flag on both ways out of the method.
    const QScopedValueRollback<bool> quiet(m_settingValue, true);
    if (selected) {
        setChecked(true);
        return;
    }
    // Qt refuses to clear the checked member of an exclusive group; an option button may.
    setAutoExclusive(false);
    setChecked(false);
    // Without this the option would stop excluding its siblings after being cleared once.
    setAutoExclusive(true);
}

QSize SSOption::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, this->text());
    // A text of 60 by 16 pixels gives 12 + 4 + 60 + 4 = 80 wide and 16 + 2 = 18 high.
    return {kIndicator + kGap + text.width() + 4, qMax(kIndicator, text.height()) + 2};
}

void SSOption::paintEvent(QPaintEvent*)
{
    using namespace threed;
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Button));

    const QRect circle(0, (height() - kIndicator) / 2, kIndicator, kIndicator);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Two sunken rings around a white well, as the classic option button is drawn.
    const QRectF outer = QRectF(circle).adjusted(0.5, 0.5, -0.5, -0.5);
    const QRectF inner = outer.adjusted(1, 1, -1, -1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(pal.color(QPalette::Dark), 1));
    // Angles count in sixteenths of a degree, anticlockwise from three o'clock: 45 to 225 degrees
    // is the upper-left half, and the arc from 225 is the lower-right one.
    painter.drawArc(outer, 45 * 16, 180 * 16);
    painter.setPen(QPen(pal.color(QPalette::Light), 1));
    painter.drawArc(outer, 225 * 16, 180 * 16);
    painter.setPen(QPen(pal.color(QPalette::Shadow), 1));
    painter.drawArc(inner, 45 * 16, 180 * 16);
    painter.setPen(QPen(pal.color(QPalette::Midlight), 1));
    painter.drawArc(inner, 225 * 16, 180 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pal.color((isDown() || !isEnabled()) ? QPalette::Button : QPalette::Base));
    painter.drawEllipse(inner.adjusted(0.5, 0.5, -0.5, -0.5));
    if (isChecked()) {
        painter.setBrush(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        // Four pixels off each side of 12 leave a dot 4 pixels across.
        painter.drawEllipse(QRectF(circle).adjusted(4, 4, -4, -4));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);

    const QRect textRect = rect().adjusted(kIndicator + kGap, 0, -1, 0);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextWordWrap;
    DrawCaption(painter, textRect, flags, text(), pal, isEnabled());
    if (hasFocus() && !text().isEmpty())
        DrawFocusRect(painter, FocusRectFor(painter, textRect, flags, text(), rect()), pal.color(QPalette::ButtonText));
}

} // namespace quillet
