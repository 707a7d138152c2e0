#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quillet::mailmime {

// A name as shown: control characters become "?".
QString ShownName(const QString& name);
// A name that is safe to create inside a folder: no separators, "..", NUL or control
// characters, never empty, and not too long for the file system.
QString SafeFileName(const QString& name, bool isMessage);

// Names for the files of one folder: a safe name already taken gets " (2)", " (3)", ... before
// its extension. Linear however often a name repeats: each name remembers the next number.
class AttachmentNamer {
public:
    explicit AttachmentNamer(const QStringList& existing);
    // The name to use for a file whose safe name is safe; taken from then on.
    QString Next(const QString& safe);

private:
    QSet<QString> m_used;
    QHash<QString, int> m_nextNumber;
};

} // namespace quillet::mailmime
