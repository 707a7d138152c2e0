#pragma once

#include "info/InfoWindow.h"

namespace quillet {

// About the program and its mail feature.
class About : public InfoWindow {
    Q_OBJECT
public:
    explicit About(QWidget* parent = nullptr);
};

} // namespace quillet
