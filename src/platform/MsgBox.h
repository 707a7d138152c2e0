#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace quillet {

// The button a message box was closed with, numbered as the Windows message-box calls number them.
enum class MsgResult { OK = 1, Cancel = 2, Yes = 6, No = 7 };

// Style values are sums of the Windows message-box flags: the button set in the low
// nibble (0 OK, 3 Yes/No/Cancel, 4 Yes/No, 8 here is treated as OK), the icon in 16..64
// (32 question mark, 48 exclamation).
struct MsgBoxRequest {
    QString text;
    int style = 0;
    QString title;
    // Captions for the Yes, No and Cancel buttons, in that order, where a box names its
    // choices; empty: the usual captions.
    QStringList buttons;
};

// Shows a modal message box and returns the button pressed. Closing the box counts as
// Cancel where there is one, else as OK.
MsgResult MsgBox(const QString& text, int style, const QString& title);
// The same with the Yes, No and Cancel buttons captioned as given.
MsgResult MsgBox(const QString& text, int style, const QString& title, const QStringList& buttons);

// Test seam: while a responder is installed it answers every box instead of a person.
using MsgBoxResponder = std::function<MsgResult(const MsgBoxRequest&)>;
void SetMsgBoxResponder(MsgBoxResponder responder);

} // namespace quillet
