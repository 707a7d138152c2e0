#pragma once

namespace quillet {

class Quillet;

// What the toolbar's Print button does outside Question mode: shows the print window.
void ShowPrintme(Quillet& window);

} // namespace quillet
