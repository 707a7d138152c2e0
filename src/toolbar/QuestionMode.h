#pragma once

#include <QString>

namespace quillet {

class Quillet;

// Question mode is the main window's question-mark mouse pointer: while it is on, the
// toolbar, the combo boxes and a few other controls explain themselves instead of acting.
bool InQuestionMode(const Quillet& window);

// The explanation box of a control.
void ShowExplanation(const QString& text);

} // namespace quillet
