#pragma once

#include <QByteArray>
#include <QStringView>

namespace quillet {

// A Rich Text document holding text, one paragraph per line (each ended by a paragraph mark), in Times New Roman 12 pt.
// Characters of Windows-1252 are written as such, every other one as its Unicode number
// with "?" for readers that know no Unicode.
QByteArray RtfDocument(QStringView text);

} // namespace quillet
