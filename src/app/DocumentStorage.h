#pragma once

#include <QByteArray>
#include <QString>

namespace quillet {

class Quillet;

// Moving the document between the text box and files. Each reports its own failure in a
// message box and returns normally. The writers tell whether the text reached the file, so
// that a failed write never hides the modified marker.

// Writes the text plus one CR LF to path; changes neither caption, marker nor save path.
bool SaveDocumentText(Quillet& window, const QString& path);
// Loads the file at path, unless the caption already names it; sets caption and save path.
void ReadDocumentFile(Quillet& window, const QString& path);
// Writes the text plus one CR LF under the hourglass; on success the caption names path.
bool QuickSave(Quillet& window, const QString& path);

// Replaces the file at path with bytes, atomically: on any failure the old file is whole.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace quillet
