#pragma once

#include <QString>

namespace quillet {

// The word processor's format numbers that the export uses.
inline constexpr int kFormatWord97 = 0;
inline constexpr int kFormatDosText = 4;
inline constexpr int kFormatRtf = 6;
inline constexpr int kFormatWordPerfect5 = 12;
inline constexpr int kFormatWrite3 = 15;

// Writes text as a document in the given format to path (an absolute path), replacing an
// existing file atomically. Each line of the text (split at CR LF, LF, CR or U+2029) becomes one
// paragraph. Returns false, with a reason a user can read in *error, when nothing was written.
bool WriteFormattedDocument(const QString& text, int format, const QString& path, QString* error);

} // namespace quillet
