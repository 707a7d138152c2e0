#pragma once

#include <QByteArray>
#include <QString>

namespace quillet {

class Quillet;

// Moving the document between the text box and files. Each reports its own failure in a
// message box and returns normally; callers go on the same way either way.

// Writes the text plus one CR LF to path; changes neither caption, marker nor save path.
void SaveDocumentText(Quillet& window, const QString& path);
// Loads the file at path, unless the caption already names it; sets caption and save path.
void ReadDocumentFile(Quillet& window, const QString& path);
// Writes the text plus one CR LF under the hourglass; on success the caption names path.
void QuickSave(Quillet& window, const QString& path);

// Replaces the file at path with bytes, atomically: on any failure the old file is whole.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace quillet
