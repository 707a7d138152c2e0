/*
 * Paints a check box from palette colours and turns the base button's signals into Click. A user's
 * click passes through nextCheckState, which marks it, then toggled, then clicked, which clears
 * the mark and emits Click. A toggle that arrives unmarked emits Click itself, unless SetValue
 * caused it.
 */
#include "threed/SSCheck.h"

#include "threed/ThreeDPaint.h"

#include <QPainter>
#include <QScopedValueRollback>

namespace quillet {

namespace {
constexpr int kIndicator = 13;
constexpr int kGap = 4;
} // namespace

SSCheck::SSCheck(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setAutoExclusive(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_clicking = false;
        Q_EMIT Click();
    });
    // A screen reader toggles without a click; the window must hear of it all the same.
    connect(this, &QAbstractButton::toggled, this, [this] {
        // During a click this runs before clicked does, so without the m_clicking test one click
        // would emit Click twice.
        if (!m_clicking && !m_settingValue)
            Q_EMIT Click();
    });
}

void SSCheck::SetValue(int value)
{
    // setChecked emits toggled before it returns, so the flag must be up first; the rollback
    // restores its earlier value on every way out.
    const QScopedValueRollback<bool> quiet(m_settingValue, true);
    setChecked(value != 0);
}

void SSCheck::nextCheckState()
{
    // Must precede the base call, which flips the state and emits toggled.
    m_clicking = true;
    QAbstractButton::nextCheckState();
}

SSCheck::SSCheck(const QString& caption, QWidget* parent)
    : SSCheck(parent)
{
    setText(caption);
}

void SSCheck::SetCaption(const QString& caption)
{
    if (caption == text())
        return;
    setText(caption);
    if (isVisible())
        repaint();
}

QSize SSCheck::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, this->text());
    // A caption measuring 50 by 16 gives 71 by 18.
    return {kIndicator + kGap + text.width() + 4, qMax(kIndicator, text.height()) + 2};
}

void SSCheck::paintEvent(QPaintEvent*)
{
    using namespace threed;
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Button));

    // A white well inside two sunken rings.
    const QRect box(0, (height() - kIndicator) / 2, kIndicator, kIndicator);
    QRect well = DrawBevel(painter, box, 1, Bevel::Inset, pal.color(QPalette::Light), pal.color(QPalette::Dark));
    well = DrawBevel(painter, well, 1, Bevel::Inset, pal.color(QPalette::Midlight), pal.color(QPalette::Shadow));
    painter.fillRect(well, pal.color((isDown() || !isEnabled()) ? QPalette::Button : QPalette::Base));
    if (isChecked()) {
        // The classic tick: three pixels thick, down from the left, then up to the right.
        const QColor mark = pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
        const int x = well.left() + 1;
        const int y = well.top() + 1;
        for (int i = 0; i < 7; ++i) {
            // Tops run 2, 3, 4, 3, 2, 1, 0, so the tick turns at the third column and fills 7 by 7
            // pixels.
            const int top = i <= 2 ? 2 + i : 6 - i;
            painter.fillRect(QRect(x + i, y + top, 1, 3), mark);
        }
    }

    const QRect textRect = rect().adjusted(kIndicator + kGap, 0, -1, 0);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextWordWrap;
    DrawCaption(painter, textRect, flags, text(), pal, isEnabled());
    // Without a caption there is no text to frame, so focus is not shown.
    if (hasFocus() && !text().isEmpty())
        DrawFocusRect(painter, FocusRectFor(painter, textRect, flags, text(), rect()), pal.color(QPalette::ButtonText));
}

} // namespace quillet
