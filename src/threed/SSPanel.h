#pragma once

#include <QLabel>
#include <QPoint>
#include <QString>

namespace quillet {

// The 3-D panel: one line of text inside an outer and an inner bevel, also used as a container
// (the status bar holds its panels). It is a QLabel underneath so screen readers read it as text.
class SSPanel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int BevelOuter READ BevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(int BevelInner READ BevelInner WRITE SetBevelInner)

public:
    explicit SSPanel(QWidget* parent = nullptr);
    SSPanel(const QString& caption, QWidget* parent);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);

    // 0 none, 1 inset, 2 raised.
    int BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(int bevel);
    // Inset unless a window asks otherwise (the status bar frame is raised inside as well).
    int BevelInner() const { return m_bevelInner; }
    void SetBevelInner(int bevel);

Q_SIGNALS:
    void Click();
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Redraw();

    int m_bevelOuter = 2;
    int m_bevelInner = 1;
    bool m_pressed = false;
};

} // namespace quillet
