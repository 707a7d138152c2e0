#pragma once

#include <QString>

namespace quillet {

// Question mode is the main window's question-mark mouse pointer (Quillet::InQuestionMode):
// while it is on, the toolbar, the combo boxes and a few other controls explain themselves
// in this box instead of acting.
void ShowExplanation(const QString& text);

} // namespace quillet
