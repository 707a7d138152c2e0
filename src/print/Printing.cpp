/*
 * Ties the print window to the main window, creating it through a factory that hands it the shared
 * page printer.
 */
#include "print/Printing.h"

#include "app/Quillet.h"

namespace quillet {

Printing::Printing(Quillet& window)
    : QObject(&window)
    , w(window)
    , m_printme(&window, [this](QWidget* owner) { return new Printme(w, m_pages, owner); })
{
    setObjectName(QStringLiteral("Printing"));
}

Printme& Printing::ShowPrintme()
{
    return m_printme.Show();
}

// Without a Printing object directly under the window, nothing happens.
void ShowPrintme(Quillet& window)
{
    if (auto* printing = window.findChild<Printing*>(QString(), Qt::FindDirectChildrenOnly))
        printing->ShowPrintme();
}

} // namespace quillet
