/*
 * Shows a control's explanation in a message box titled for question mode.
 */
#include "ui/QuestionMode.h"

#include "platform/MsgBox.h"

namespace quillet {

void ShowExplanation(const QString& text)
{
    MsgBox(text, 40, QStringLiteral("Quillet '97 Question mode"));
}

} // namespace quillet
