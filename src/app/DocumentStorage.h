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
// What ReadDocumentFile did. Only a refusal stops the command that called it.
enum class ReadOutcome {
    Read,
    AlreadyShown, // the caption names the path: nothing read
    Failed,       // "Error opening file..." shown; the caller goes on
    TooLarge,     // refused before reading, with a message; the caller changes nothing more
};

// Loads the file at path, unless the caption already names it (`again`: also then); sets
// caption and save path.
ReadOutcome ReadDocumentFile(Quillet& window, const QString& path, bool again = false);

// The text box holds fewer than 2^31 characters; a file of that many bytes or more, or one
// whose load would need more memory than this process may take, is refused. The size is
// checked before a byte is read (as the least a load takes: a text one byte a unit), the
// lines (each costs the line index) and the text's width once the bytes are checked, before
// the text is made. `wideUnits`: the UTF-16 units of a text that cannot be one byte a unit.
constexpr qint64 kLargestDocumentBytes = (qint64(1) << 31) - 1;
bool DocumentFitsInMemory(qint64 fileBytes, qint64 lineBreaks, quint64 availableMemory, qint64 wideUnits = 0);
// Writes the text plus one CR LF under the hourglass; on success the caption names path.
bool QuickSave(Quillet& window, const QString& path);

} // namespace quillet
