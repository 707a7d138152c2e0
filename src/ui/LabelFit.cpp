/*
 * Finds a label's font size by trial, measuring the text against the label's contents box and
 * stepping down half a point at a time.
 */
#include "ui/LabelFit.h"

#include <QFontMetricsF>
#include <QLabel>

#include <limits>

namespace quillet {

namespace {

bool Fits(const QLabel* label, const QFont& font)
{
    const QFontMetricsF metrics(font);
    const QRectF box = label->contentsRect();
    if (!label->wordWrap())
        return metrics.horizontalAdvance(label->text()) <= box.width();
    // The huge height leaves only the width to limit wrapping, so the result shows the height
    // needed.
    const QRectF needed = metrics.boundingRect(QRectF(0, 0, box.width(), std::numeric_limits<int>::max()),
                                               int(label->alignment()) | Qt::TextWordWrap, label->text());
    return needed.height() <= box.height() && needed.width() <= box.width();
}

} // namespace

void ShrinkTextToFit(QLabel* label)
{
    // Starting from the parent's font lets a later call enlarge the text again.
    QFont font = label->parentWidget() ? label->parentWidget()->font() : label->font();
    constexpr qreal kSmallest = 6.0;
    while (font.pointSizeF() > kSmallest && !Fits(label, font))
        font.setPointSizeF(qMax(kSmallest, font.pointSizeF() - 0.5));
    label->setFont(font);
}

} // namespace quillet
