#pragma once

#include "info/InfoWindow.h"

namespace quillet {

// Where the help is to be found.
class Help : public InfoWindow {
    Q_OBJECT
public:
    explicit Help(QWidget* parent = nullptr);
};

} // namespace quillet
