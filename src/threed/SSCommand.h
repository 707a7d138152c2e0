#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QPoint>
#include <QString>

namespace quillet {

// The 3-D push button: toolbar buttons (a small picture over a caption) and dialog buttons.
// Built on QAbstractButton for focus, Space, mnemonics and the accessible push-button role.
class SSCommand : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Font3D READ Font3D WRITE SetFont3D)
    Q_PROPERTY(QIcon Picture READ Picture WRITE SetPicture)

public:
    explicit SSCommand(QWidget* parent = nullptr);
    SSCommand(const QString& caption, QWidget* parent);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);

    QIcon Picture() const { return icon(); }
    void SetPicture(const QIcon& picture);

    // 0 plain, 1/2 raised (light/heavy), 3/4 inset (light/heavy).
    int Font3D() const { return m_font3D; }
    void SetFont3D(int style);

    QSize sizeHint() const override;

Q_SIGNALS:
    void Click();
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_font3D = 0;
};

} // namespace quillet
