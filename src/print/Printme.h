#pragma once

#include <QWidget>

class QLabel;

namespace quillet {

class PagePrinter;
class Quillet;
class SSCommand;

// The print window: confirms that the platform's defaults apply and prints the main window.
class Printme : public QWidget {
    Q_OBJECT
public:
    Printme(Quillet& main, const PagePrinter& pages, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    SSCommand* SSCommand1 = nullptr; // Print
    SSCommand* SSCommand2 = nullptr; // Change (printer)
    SSCommand* SSCommand3 = nullptr; // Change (copies)
    SSCommand* SSCommand4 = nullptr; // Change (pages)
    SSCommand* SSCommand5 = nullptr; // Cancel
    SSCommand* SSCommand6 = nullptr; // Help

    // The Print button: the main window's client area, without its bars, on one page.
    void Print();

private:
    Quillet& m_main;
    const PagePrinter& m_pages;
};

} // namespace quillet
