#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace quillet {

// A Write 3.0 document holding text, one paragraph per line, in Times New Roman 12 pt,
// text in Windows-1252 with "?" for what it cannot hold. Returns false, with the reason in
// *error, when the text is too large for the format's 16-bit page numbers.
bool WriteDocument(QStringView text, QByteArray* document, QString* error);

} // namespace quillet
