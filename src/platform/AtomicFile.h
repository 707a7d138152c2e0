#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

class QIODevice;

namespace quillet {

// Replaces the file at path with bytes, atomically: on any failure the old file is whole.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes);
// The same with the bytes written by `write` into the new file; false from it fails the save.
bool WriteFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write);

// Writes all of bytes to file, checking every write: QSaveFile reports success after a short
// write.
bool WriteAll(QIODevice& file, QByteArrayView bytes);
// The same on a file descriptor, going on after an interrupted or short write. On failure
// errno says why (ENOSPC for a write that took nothing).
bool WriteAll(int fd, QByteArrayView bytes);

} // namespace quillet
