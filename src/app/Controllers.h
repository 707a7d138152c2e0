#pragma once

namespace quillet {

class Quillet;

// Builds the controller of every feature on the main window, each a child of it, in the
// order their connections must run. Defined by the composition (app/Controllers.cpp), the one
// place that knows every feature; it is linked into the program, the tests and the
// benchmarks, not into the app library, which the features themselves build on.
void BuildControllers(Quillet& window);

} // namespace quillet
