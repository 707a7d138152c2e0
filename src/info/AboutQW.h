#pragma once

#include "info/InfoWindow.h"

namespace quillet {

// About the HTML authoring feature.
class AboutQW : public InfoWindow {
    Q_OBJECT
public:
    explicit AboutQW(QWidget* parent = nullptr);
};

} // namespace quillet
