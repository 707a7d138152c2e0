#pragma once

#include <QGroupBox>
#include <QString>

namespace quillet {

// The 3-D frame: an etched rectangle with its title in the top edge. Children are placed
// inside by absolute coordinates. A QGroupBox underneath gives the grouping role and the
// mnemonic that moves the focus into the frame.
class SSFrame : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    explicit SSFrame(QWidget* parent = nullptr);
    SSFrame(const QString& caption, QWidget* parent);

    QString Caption() const { return title(); }
    void SetCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillet
