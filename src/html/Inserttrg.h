#pragma once

#include "html/MarkupWindow.h"

namespace quillet {

// Asks for the name of a target that links of the same page can jump to.
class Inserttrg : public MarkupWindow {
    Q_OBJECT
public:
    explicit Inserttrg(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label2 = nullptr;
    SSCommand* SSCommand1 = nullptr;
};

} // namespace quillet
