#pragma once

namespace quillet {

class Quillet;

// Hide or show the 18 toolbar buttons and the inert SSCommand14, in the order of their
// numbers. No other control moves.
void HideToolbarButtons(Quillet& window);
void ShowToolbarButtons(Quillet& window);

} // namespace quillet
