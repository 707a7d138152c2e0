/*
 * Turns arbitrary names into names fit to show or to create on disk. Showing replaces control
 * characters only; for a file, the name is cut by its UTF-8 length, cleaned, given a fallback or
 * message extension where needed, and cut again. The namer then takes such cleaned names one at a
 * time and numbers those already used in the folder.
 */
#include "mail/system/AttachmentNames.h"

#include <algorithm>

namespace quillet::mailmime {

QString ShownName(const QString& name)
{
    QString s = name;
    for (QChar& c : s) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            c = QLatin1Char('?');
    }
    return s;
}

namespace {

// The name cut to at most maxBytes of UTF-8, whole characters only, keeping a short
// extension. One pass, however long the name.
QString cutToBytes(const QString& name, int maxBytes)
{
    // A UTF-16 unit takes at most 3 bytes in UTF-8, so up to 85 units fit 255 bytes without
    // converting.
    if (name.size() * 3 <= maxBytes || name.toUtf8().size() <= maxBytes)
        return name;
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    // An extension has at most 10 units with its dot, and a dot in first place starts none:
    // ".profile" is all stem.
    const QString ext = dot > 0 && name.size() - dot <= 10 ? name.mid(dot) : QString();
    const int room = maxBytes - int(ext.toUtf8().size());
    int bytes = 0;
    int keep = 0;
    const int stemSize = int(name.size() - ext.size());
    while (keep < stemSize) {
        const QChar c = name.at(keep);
        // A surrogate pair takes 4 bytes and is kept or dropped whole.
        const bool pair = c.isHighSurrogate() && keep + 1 < stemSize && name.at(keep + 1).isLowSurrogate();
        const int width = pair ? 4 : c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
        if (bytes + width > room)
            break;
        bytes += width;
        keep += pair ? 2 : 1;
    }
    return name.left(keep) + ext;
}

} // namespace

QString SafeFileName(const QString& name, bool isMessage)
{
    // A file system allows 255 bytes, so a longer name is cut before it is cleaned.
    const QString capped = cutToBytes(name, 255);
    QString s;
    s.reserve(capped.size());
    for (const QChar c : capped) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            s += QLatin1Char('_');
        else
            s += c;
    }
    s.replace(QLatin1String(".."), QLatin1String("_"));
    s = s.trimmed();
    // Checked after trimming, which can bring a dot to the front: " .x" becomes ".x", then "_x".
    if (s.startsWith(QLatin1Char('.')) || s.startsWith(QLatin1Char('-')))
        s[0] = QLatin1Char('_');
    if (s.isEmpty())
        s = isMessage ? QStringLiteral("message") : QStringLiteral("attachment");
    if (isMessage && !s.endsWith(QLatin1String(".eml"), Qt::CaseInsensitive))
        s += QStringLiteral(".eml");
    // Room is kept for a " (nn)" number.
    return cutToBytes(s, 200);
}

AttachmentNamer::AttachmentNamer(const QStringList& existing)
    : m_used(existing.begin(), existing.end())
{
}

QString AttachmentNamer::Next(const QString& safe)
{
    QString name = safe;
    if (m_used.contains(name)) {
        const int dot = int(safe.lastIndexOf(QLatin1Char('.')));
        const QString stem = dot > 0 ? safe.left(dot) : safe;
        const QString ext = dot > 0 ? safe.mid(dot) : QString();
        // A fresh counter is 0 and is raised to 2. With "a.txt" and "a (2).txt" taken, the next
        // name is "a (3).txt" and the counter is left at 4.
        int& n = m_nextNumber[safe];
        n = std::max(n, 2);
        do
            name = stem + QStringLiteral(" (") + QString::number(n++) + QLatin1Char(')') + ext;
        while (m_used.contains(name));
    }
    m_used.insert(name);
    return name;
}

} // namespace quillet::mailmime
