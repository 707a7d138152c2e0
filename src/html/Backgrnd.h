#pragma once

#include "html/MarkupWindow.h"

namespace quillet {

// Asks for the path of an image to lay under the whole page.
class Backgrnd : public MarkupWindow {
    Q_OBJECT
public:
    explicit Backgrnd(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label2 = nullptr;
    SSCommand* SSCommand1 = nullptr;
};

} // namespace quillet
