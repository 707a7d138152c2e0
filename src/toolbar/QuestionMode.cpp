/*
 * Takes Question mode from the window's mouse pointer, with no flag of its own to keep in step.
 */
#include "toolbar/QuestionMode.h"

#include "app/Quillet.h"
#include "platform/MsgBox.h"

namespace quillet {

bool InQuestionMode(const Quillet& window)
{
    return window.MousePointer() == Quillet::PointerQuestion;
}

void ShowExplanation(const QString& text)
{
    MsgBox(text, 40, QStringLiteral("Quillet '97 Question mode"));
}

} // namespace quillet
