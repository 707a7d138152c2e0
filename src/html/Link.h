#pragma once

#include "html/MarkupWindow.h"

namespace quillet {

// Asks for an address (or a target of this page) and a caption; inserts an external or an
// internal link.
class Link : public MarkupWindow {
    Q_OBJECT
public:
    explicit Link(QWidget* parent = nullptr);

    static const QString ExampleAddress;

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr; // the address, or the target without its "#"
    QLabel* Label3 = nullptr;
    QLineEdit* Text2 = nullptr; // the caption
    QLabel* Label2 = nullptr;
    SSCommand* SSCommand1 = nullptr;
    SSCommand* SSCommand2 = nullptr;
};

} // namespace quillet
