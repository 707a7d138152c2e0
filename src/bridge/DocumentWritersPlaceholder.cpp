#include "bridge/DocumentWriters.h"

namespace quillet {

// Stands until the format writers are built: nothing is written, and the caller is told so.
bool WriteFormattedDocument(const QString&, int, const QString&, QString* error)
{
    if (error)
        *error = QStringLiteral("This format cannot be written yet.");
    return false;
}

} // namespace quillet
