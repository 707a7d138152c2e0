#include "threed/SSCommand.h"

#include "threed/ThreeDPaint.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace quillet {

namespace {
constexpr int kPictureSize = 16;
constexpr int kPictureGap = 1;
} // namespace

SSCommand::SSCommand(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setIconSize(QSize(kPictureSize, kPictureSize));
    connect(this, &QAbstractButton::clicked, this, &SSCommand::Click);
}

SSCommand::SSCommand(const QString& caption, QWidget* parent)
    : SSCommand(parent)
{
    setText(caption);
}

void SSCommand::SetCaption(const QString& caption)
{
    if (caption == text())
        return;
    setText(caption);
    // Captions serve as state elsewhere, so the new one must be on screen before the caller goes on.
    if (isVisible())
        repaint();
}

void SSCommand::SetPicture(const QIcon& picture)
{
    setIcon(picture);
    if (isVisible())
        repaint();
}

void SSCommand::SetFont3D(int style)
{
    style = (style >= 0 && style <= 4) ? style : 0;
    if (style == m_font3D)
        return;
    m_font3D = style;
    if (isVisible())
        repaint();
}

QSize SSCommand::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const QString caption = text().isEmpty() ? QStringLiteral("X") : text();
    const QSize textSize = fm.size(Qt::TextShowMnemonic, caption);
    int width = textSize.width() + 12;
    int height = textSize.height() + 8;
    if (!icon().isNull()) {
        width = qMax(width, kPictureSize + 8);
        height += kPictureSize + kPictureGap;
    }
    return {width, height};
}

void SSCommand::paintEvent(QPaintEvent*)
{
    using namespace threed;
    QPainter painter(this);
    const QPalette& pal = palette();
    const QRect all = rect();
    painter.fillRect(all, pal.color(QPalette::Button));

    // A black outline, then a two-pixel bevel; pressed, the bevel turns to a shadow on the
    // top-left and the contents move down-right by a pixel.
    QRect inner = DrawBevel(painter, all, 1, Bevel::Raised, pal.color(QPalette::Shadow), pal.color(QPalette::Shadow));
    const bool down = isDown() || (isCheckable() && isChecked());
    QRect content;
    if (down) {
        DrawBevel(painter, inner, 1, Bevel::Inset, pal.color(QPalette::Button), pal.color(QPalette::Dark));
        content = inner.adjusted(2, 2, -2, -2).translated(1, 1);
    } else {
        content = DrawBevel(painter, inner, 2, Bevel::Raised, pal.color(QPalette::Light), pal.color(QPalette::Dark));
    }
    if (content.width() <= 0 || content.height() <= 0)
        return;
    painter.setClipRect(inner.adjusted(1, 1, -1, -1));

    const QString caption = text();
    const QFontMetrics fm = fontMetrics();
    int textFlags = Qt::AlignHCenter | Qt::TextShowMnemonic | Qt::TextWordWrap;
    QRect textRect = content;
    if (!icon().isNull()) {
        const int lineHeight = caption.isEmpty() ? 0 : fm.height();
        const int block = kPictureSize + (caption.isEmpty() ? 0 : kPictureGap + lineHeight);
        const int top = content.top() + qMax(0, (content.height() - block) / 2);
        const QRect pictureRect(content.left() + (content.width() - kPictureSize) / 2, top, kPictureSize, kPictureSize);
        icon().paint(&painter, pictureRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        textRect.setTop(pictureRect.bottom() + 1 + kPictureGap);
        textFlags |= Qt::AlignTop;
    } else {
        textFlags |= Qt::AlignVCenter;
    }
    // Glyphs that are taller than the room left may spill; the bevel clip keeps the frame intact.
    textFlags |= Qt::TextDontClip;
    DrawCaption(painter, textRect, textFlags, caption, pal, isEnabled(), m_font3D);

    if (hasFocus())
        DrawFocusRect(painter, FocusRectFor(painter, textRect, textFlags, caption, content),
                      pal.color(QPalette::ButtonText));
}

void SSCommand::mousePressEvent(QMouseEvent* event)
{
    QPointer<SSCommand> self(this);
    Q_EMIT MouseDown(event->button(), event->modifiers(), event->position().toPoint());
    // A handler may have hidden, disabled or deleted the button; then the press ends here.
    if (!self)
        return;
    if (!isVisible() || !isEnabled()) {
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
    event->accept();
}

void SSCommand::mouseMoveEvent(QMouseEvent* event)
{
    QPointer<SSCommand> self(this);
    Q_EMIT MouseMove(event->buttons(), event->modifiers(), event->position().toPoint());
    if (!self)
        return;
    QAbstractButton::mouseMoveEvent(event);
    // The move belongs to the button alone, not to the window behind it.
    event->accept();
}

void SSCommand::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace quillet
