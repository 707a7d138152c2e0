#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace quillet {

// The Windows ANSI code page 1252, with all 256 bytes mapped: the five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control of the same
// number, so decoding never loses a byte.
QString DecodeWindows1252(QByteArrayView bytes);

// One byte per character; ok is false (and the result empty) when a character has none.
QByteArray EncodeWindows1252(QStringView text, bool* ok);

// The byte for one character, or -1 when the code page has none.
int Windows1252Byte(char32_t c);

} // namespace quillet
