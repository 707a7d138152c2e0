#pragma once

class QLabel;

namespace quillet {

// Labels have fixed designed sizes, and the face that stands in for a designed font may be
// wider than it. Sets the label's font to the largest size, no larger than the one it
// inherits, at which its text fits its box (in one line, or in its lines when it wraps),
// going no smaller than 6 points.
void ShrinkTextToFit(QLabel* label);

} // namespace quillet
