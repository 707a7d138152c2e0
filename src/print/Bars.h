#pragma once

namespace quillet {

class Quillet;

// The bars of the main window that printing takes off the page: the row of combo boxes
// with the font-name label, the status bar with its panels, and the description line.
// Hidden or shown one after the other in the order Combo1..Combo6, Label6, SSPanel1,
// SSPanel2, SSPanel3, SSPanel4, Panel. The toolbar buttons are not among them.
void HideBars(Quillet& window);
void ShowBars(Quillet& window);

} // namespace quillet
