#pragma once

#include <QLocale>
#include <QString>

namespace quillet {

class Quillet;

// The font name and size remembered per document path in QUILLET.INI.

// Writes "Font" and then "FontSize" into the path's section; failures are silent.
void WriteDocumentSettings(Quillet& window, const QString& path);
// Applies the path's stored font (defaults when absent). Returns false, having applied only
// the font name, when the stored size cannot be applied: the caller then ends silently.
bool ReadDocumentSettings(Quillet& window, const QString& path);

// A font size as "FontSize" stores it: the shortest text in the locale's number format that
// reads back as the same size (12 gives "12", 10.1 gives "10.1").
QString FontSizeText(qreal points, QLocale locale);

} // namespace quillet
