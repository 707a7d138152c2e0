#pragma once

#include <QAbstractButton>
#include <QString>

namespace quillet {

// The 3-D check box. A checkable QAbstractButton underneath gives Space, mnemonics and the
// accessible check-box role.
class SSCheck : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Value READ Value WRITE SetValue)

public:
    explicit SSCheck(QWidget* parent = nullptr);
    SSCheck(const QString& caption, QWidget* parent);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);

    // 0 unchecked, 1 checked; any other non-zero value counts as checked.
    int Value() const { return isChecked() ? 1 : 0; }
    void SetValue(int value);

    QSize sizeHint() const override;

Q_SIGNALS:
    // A click by the user, also a toggle by a screen reader; not a change through SetValue.
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    bool m_clicking = false;
    bool m_settingValue = false;
};

} // namespace quillet
