/*
 * Keeps a map from index to option button, passes every element's Click on as its own, and clears
 * the other elements when one becomes selected. The map holds guarded pointers, so an element
 * destroyed with its parent widget turns null and the lookups skip it. The selection itself is not
 * stored here but read from the elements.
 */
#include "threed/SSOptionArray.h"

#include "threed/SSOption.h"

#include <QWidget>

namespace quillet {

SSOptionArray::SSOptionArray(QObject* parent)
    : QObject(parent)
{
}

SSOptionArray::SSOptionArray(const QString& name, QObject* parent)
    : QObject(parent)
{
    setObjectName(name);
}

SSOption* SSOptionArray::Add(QWidget* parent, int index)
{
    // An existing element is returned where it is, and `parent` is then ignored. The index of a
    // destroyed element counts as free, and the insert below replaces its null entry.
    if (SSOption* existing = At(index))
        return existing;
    auto* element = new SSOption(parent);
    element->setObjectName(objectName());
    element->SetIndex(index);
    m_elements.insert(index, element);
    connect(element, &SSOption::Click, this, &SSOptionArray::Click);
    connect(element, &QAbstractButton::toggled, this,
            [this, element](bool selected) { ElementToggled(element, selected); });
    return element;
}

SSOption* SSOptionArray::At(int index) const
{
    // An unknown index and a destroyed element both give nullptr.
    return m_elements.value(index).data();
}

int SSOptionArray::Count() const
{
    int count = 0;
    for (const auto& element : m_elements)
        count += element ? 1 : 0;
    return count;
}

int SSOptionArray::Selected() const
{
    // The map is sorted by key, so the search runs from the lowest index up.
    for (auto it = m_elements.cbegin(); it != m_elements.cend(); ++it) {
        if (it.value() && it.value()->Value())
            return it.key();
    }
    return -1;
}

void SSOptionArray::ElementToggled(SSOption* element, bool selected)
{
    // Siblings exclude each other already; this covers elements placed in different containers.
    if (!selected)
        return;
    // Clearing an element calls this method again with selected false, which returns at once, so
    // there is no recursion and no extra Click.
    for (const auto& other : m_elements) {
        if (other && other != element)
            other->SetValue(false);
    }
}

} // namespace quillet
