#pragma once

#include "html/MarkupWindow.h"

namespace quillet {

// Asks for the caption of a heading; its three buttons insert it at three sizes.
class Header : public MarkupWindow {
    Q_OBJECT
public:
    explicit Header(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label2 = nullptr;
    SSCommand* SSCommand1 = nullptr;
    SSCommand* SSCommand2 = nullptr;
    SSCommand* SSCommand3 = nullptr;
};

} // namespace quillet
