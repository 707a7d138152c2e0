#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace quillet {

class SSOption;

// A control array of option buttons: elements share the array's name and one Click event
// that passes the element's index. The elements belong to their parent widgets; the array
// only keeps track of them.
class SSOptionArray : public QObject {
    Q_OBJECT

public:
    explicit SSOptionArray(QObject* parent = nullptr);
    SSOptionArray(const QString& name, QObject* parent);

    // Creates element `index` in `parent`, or returns the element of that index if it exists.
    SSOption* Add(QWidget* parent, int index);
    SSOption* At(int index) const;
    int Count() const;
    // The index of the selected element, -1 when none is.
    int Selected() const;

Q_SIGNALS:
    void Click(int index);

private:
    void ElementToggled(SSOption* element, bool selected);

    QMap<int, QPointer<SSOption>> m_elements;
};

} // namespace quillet
