#pragma once

#include <QString>

namespace quillet {

// Texts from file names, documents, settings and mail are shown exactly as they are. Labels
// and message boxes take Qt::PlainText; these cover the two places that read a character
// as a command without any format setting.

// A window title reads "[*]" as the modified placeholder: doubled, it shows once.
QString PlainWindowTitle(const QString& text);
// The inverse, for reading back a title set through PlainWindowTitle.
QString FromPlainWindowTitle(const QString& title);

// A menu item reads "&" as its mnemonic: doubled, it shows once.
QString PlainMenuText(const QString& text);

} // namespace quillet
