#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace quillet {

// File names are bytes; most are UTF-8, but not all (a name written in an old code page).
// A name is held as a QString in which each byte that is not part of valid UTF-8 stands as
// the lone low surrogate U+DC00 + byte, so that every name comes back to its own bytes.
// Valid UTF-8 never yields a lone surrogate, so the two cannot be confused.
QString DecodeFileName(QByteArrayView bytes);
QByteArray EncodeFileName(QStringView name);

// The name as shown on screen: each byte that is not UTF-8 as the replacement character.
QString ShownFileName(QStringView name);

// The program's arguments as file names, from the bytes the system gave.
QStringList FileNameArguments(int argc, char** argv);

// A path that went through a Qt file dialog, whose names of non-UTF-8 bytes come back with
// the replacement character: each such part is matched against the folder's real entries
// and replaced by the one entry that shows the same, so that the chosen file is reached.
QString RealFileName(const QString& shownPath);

} // namespace quillet
