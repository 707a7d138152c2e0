#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QWidget;

namespace quillet {

class Quillet;

// The description line: each control puts its fixed text on the main window's Panel when
// the mouse moves over it (the Paste button when a mouse button goes down on it, the combo
// boxes when they receive the focus). The line keeps the last text until another hook runs.
class DescriptionLine : public QObject {
    Q_OBJECT
public:
    explicit DescriptionLine(Quillet& window);

    static const QString WelcomeText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void describe(const QString& text);
    void describeOnFocus(QWidget* control, const QString& text);
    void describeOnMouseMove(QWidget* control, const QString& text);

    Quillet& w;
    QHash<QObject*, QString> m_onFocus;
    QHash<QObject*, QString> m_onMouseMove;
};

} // namespace quillet
