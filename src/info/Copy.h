#pragma once

#include "info/InfoWindow.h"

namespace quillet {

// The copyright and trademark notice.
class Copy : public InfoWindow {
    Q_OBJECT
public:
    explicit Copy(QWidget* parent = nullptr);
};

} // namespace quillet
