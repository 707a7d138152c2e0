/*
 * Turns a text into a document in one of five formats and puts it at a path. Word 97 goes straight
 * to LibreOfficeRunner, which runs an event loop of its own; the other four are built whole in
 * memory inside RunWhileWindowsPaint and only then written atomically. A conversion that fails
 * therefore never reaches the target file.
 */
#include "bridge/DocumentWriters.h"

#include "bridge/DosTextWriter.h"
#include "bridge/LibreOfficeRunner.h"
#include "bridge/RtfWriter.h"
#include "bridge/WordPerfectWriter.h"
#include "bridge/WriteWriter.h"
#include "bridge/WriterText.h"
#include "platform/AtomicFile.h"
#include "ui/WorkAside.h"

#include <new>

namespace quillet {

namespace {

bool writeOwnFormat(const QString& text, int format, const QString& path, QString* error)
{
    QByteArray bytes;
    switch (format) {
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

} // namespace

bool WriteFormattedDocument(const QString& text, int format, const QString& path, QString* error)
{
    if (format == kFormatWord97)
        return LibreOfficeRunner().WriteWord97(text, path, error);
    // A long document takes seconds to convert; the windows keep painting meanwhile.
    bool written = false;
    // The reason is collected locally and copied out only on failure, so *error keeps its old
    // value after a success.
    QString why;
    RunWhileWindowsPaint([&] {
        try {
            written = writeOwnFormat(text, format, path, &why);
        } catch (const std::bad_alloc&) {
            // written is still false here, since the throw came before the assignment.
            why = QStringLiteral("There is not enough memory to convert the document.");
        }
    });
    if (!written && error)
        *error = why;
    return written;
}

} // namespace quillet
