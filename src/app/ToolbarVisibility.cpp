/*
 * Hides or shows the toolbar controls numbered 1 to 19 one by one; ToolbarButton must return an
 * object for every number.
 */
#include "app/ToolbarVisibility.h"

#include "app/Quillet.h"
#include "threed/SSCommand.h"

namespace quillet {

void HideToolbarButtons(Quillet& window)
{
    for (int number = 1; number <= 19; ++number)
        window.ToolbarButton(number)->hide();
}

void ShowToolbarButtons(Quillet& window)
{
    for (int number = 1; number <= 19; ++number)
        window.ToolbarButton(number)->show();
}

} // namespace quillet
