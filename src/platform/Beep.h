#pragma once

#include <functional>

namespace quillet {

// The system beep.
void Beep();

// Test seam: while installed, a beep calls this instead of sounding.
void SetBeeper(std::function<void()> beeper);

} // namespace quillet
