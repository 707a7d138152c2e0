#pragma once

#include <QAbstractButton>
#include <QString>

namespace quillet {

// The 3-D option button. Options in the same parent, and the elements of one SSOptionArray,
// exclude each other. The auto-exclusive QAbstractButton underneath gives arrow-key
// movement and the accessible radio-button role.
class SSOption : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Value READ Value WRITE SetValue)
    Q_PROPERTY(int index READ Index WRITE SetIndex)

public:
    explicit SSOption(QWidget* parent = nullptr);
    SSOption(const QString& caption, QWidget* parent);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);

    bool Value() const { return isChecked(); }
    // Selecting clears the other options of the group; clearing may leave none selected.
    void SetValue(bool selected);

    // The element's index in its control array, -1 for a lone option.
    int Index() const { return m_index; }
    void SetIndex(int index) { m_index = index; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // A click by the user (mouse, Space, mnemonic), also on the option already selected, and a
    // selection by arrow keys or a screen reader; not a selection through SetValue.
    void Click(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    int m_index = -1;
    bool m_clicking = false;
    bool m_settingValue = false;
};

} // namespace quillet

#include "threed/SSOptionArray.h"
