#include "bridge/DocumentWriters.h"

#include "app/DocumentStorage.h"
#include "bridge/DosTextWriter.h"
#include "bridge/LibreOfficeRunner.h"
#include "bridge/RtfWriter.h"
#include "bridge/WordPerfectWriter.h"
#include "bridge/WriteWriter.h"
#include "bridge/WriterText.h"

namespace quillet {

bool WriteFormattedDocument(const QString& text, int format, const QString& path, QString* error)
{
    QByteArray bytes;
    switch (format) {
    case kFormatWord97:
        return LibreOfficeRunner().WriteWord97(text, path, error);
    case kFormatRtf:
        bytes = RtfDocument(text);
        break;
    case kFormatWrite3:
        if (!WriteDocument(text, &bytes, error))
            return false;
        break;
    case kFormatWordPerfect5:
        bytes = WordPerfectDocument(text);
        break;
    case kFormatDosText:
        bytes = DosTextDocument(text);
        break;
    default:
        if (error)
            *error = QStringLiteral("This format is not known.");
        return false;
    }
    if (!WriteFileAtomically(path, bytes)) {
        if (error)
            *error = FileWriteFailureReason(path);
        return false;
    }
    return true;
}

} // namespace quillet
