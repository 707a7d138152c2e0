#include "print/Printing.h"

namespace quillet {

void ShowPrintme(Quillet&)
{
    // The print window comes with the printing work; until then the button does nothing.
}

} // namespace quillet
