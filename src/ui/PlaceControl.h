#pragma once

#include <QLatin1String>
#include <QRect>
#include <QWidget>

#include <utility>

namespace quillet {

// Makes a control of a window at its designed place under its designed name, so tests and
// screen readers find it. The extra arguments go to the control's constructor before its parent.
template <typename Control, typename... Args>
Control* PlaceControl(QWidget* parent, const char* name, QRect place, Args&&... args)
{
    auto* control = new Control(std::forward<Args>(args)..., parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(place);
    return control;
}

} // namespace quillet
