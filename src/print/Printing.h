#pragma once

#include "print/PagePrinter.h"
#include "print/Printme.h"
#include "ui/ToolWindow.h"

#include <QObject>

namespace quillet {

class Quillet;

// Printing: the print window and the page output behind it, owned by the main window.
class Printing : public QObject {
    Q_OBJECT
public:
    explicit Printing(Quillet& window);

    // Shows the print window modeless, loading it at its first showing.
    Printme& ShowPrintme();
    Printme* LoadedPrintme() const { return m_printme.Loaded(); }

    PagePrinter& Pages() { return m_pages; }

private:
    Quillet& w;
    PagePrinter m_pages;
    ToolWindow<Printme> m_printme;
};

// What the toolbar's Print button does outside Question mode: shows the print window.
void ShowPrintme(Quillet& window);

} // namespace quillet
