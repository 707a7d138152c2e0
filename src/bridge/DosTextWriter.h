#pragma once

#include <QByteArray>
#include <QStringView>

namespace quillet {

// An MS-DOS text file: code page 437, each paragraph ended by CR LF, "?" for every
// character the code page cannot hold.
QByteArray DosTextDocument(QStringView text);

} // namespace quillet
