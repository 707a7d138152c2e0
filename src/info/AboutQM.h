#pragma once

#include "info/InfoWindow.h"

namespace quillet {

// About the mail feature.
class AboutQM : public InfoWindow {
    Q_OBJECT
public:
    explicit AboutQM(QWidget* parent = nullptr);
};

} // namespace quillet
