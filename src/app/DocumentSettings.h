#pragma once

#include <QString>

namespace quillet {

class Quillet;

// The font name and size remembered per document path in QUILLET.INI.

// Writes "Font" and then "FontSize" into the path's section; failures are silent.
void WriteDocumentSettings(Quillet& window, const QString& path);
// Applies the path's stored font (defaults when absent). Returns false, having applied only
// the font name, when the stored size cannot be applied: the caller then ends silently.
bool ReadDocumentSettings(Quillet& window, const QString& path);

} // namespace quillet
