#pragma once

#include "platform/SystemFacts.h"

#include <memory>

namespace quillet {

class Quillet;
namespace recovery {
class Recovery;
}

// The main window with the controller of every feature wired in, each a child of it, in the
// order their connections must run, then started: hidden behind the welcome window. The one
// place that knows every feature; the program, the tests and the benchmarks make their main
// window here.
std::unique_ptr<Quillet> MakeEditor(const SystemFacts& facts = SystemFacts::Collect());

// The recovery journal's controller of a main window that MakeEditor made.
recovery::Recovery& JournalOf(const Quillet& window);

} // namespace quillet
