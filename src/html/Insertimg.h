#pragma once

#include "html/MarkupWindow.h"

namespace quillet {

// Asks for the path of an image to show in the page.
class Insertimg : public MarkupWindow {
    Q_OBJECT
public:
    explicit Insertimg(QWidget* parent = nullptr);

    QLabel* Label2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label1 = nullptr;
    SSCommand* SSCommand1 = nullptr;
};

} // namespace quillet
