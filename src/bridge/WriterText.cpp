/*
 * Cuts text into paragraphs, encodes them in Windows-1252 and words the reason for a failed write.
 */
#include "bridge/WriterText.h"

#include "platform/Windows1252.h"

#include <QFileInfo>

namespace quillet {

// The views point into text, which must outlive them.
QList<QStringView> SplitParagraphs(QStringView text)
{
    QList<QStringView> paragraphs;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n' && c != QChar::ParagraphSeparator)
            continue;
        paragraphs.append(text.sliced(start, i - start));
        // CR LF is one break; without this step an empty paragraph would appear between the two
        // lines.
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Added even when empty, so the list is never empty.
    paragraphs.append(text.sliced(start));
    return paragraphs;
}

void AppendWindows1252Paragraph(QByteArray& out, QStringView paragraph)
{
    ForEachCharacter(paragraph, [&out](char32_t c) {
        const int b = IsHiddenControl(c) ? -1 : Windows1252Byte(c);
        out.append(b < 0 ? '?' : char(b));
    });
}

QString FileWriteFailureReason(const QString& path)
{
    // Looks at the disk after the failure, and the first obstacle found is reported.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return QStringLiteral("The folder does not exist.");
    if (!folder.isWritable())
        return QStringLiteral("The folder is not writable.");
    if (QFileInfo(path).isDir())
        return QStringLiteral("A folder of that name is in the way.");
    return QStringLiteral("The file could not be written; the disk may be full.");
}

} // namespace quillet
