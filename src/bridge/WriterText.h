#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace quillet {

// What the format writers share: the document's lines as paragraphs, and characters
// taken whole (a surrogate pair is one character, so it becomes one "?" where a format
// cannot hold it).

// The lines of text, split at CR LF, LF, CR or the paragraph separator U+2029 (which the
// editor shows as a line break too). An empty text is one empty paragraph, and a
// text that ends with a line break ends with an empty paragraph, as the editor shows it.
QList<QStringView> SplitParagraphs(QStringView text);

// Calls f(char32_t) for each character of s; a lone surrogate is passed on as it is.
template <typename F> void ForEachCharacter(QStringView s, F&& f)
{
    const char16_t* p = s.utf16();
    const char16_t* end = p + s.size();
    while (p < end) {
        const char16_t c = *p++;
        if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000) {
            f(char32_t(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*p) - 0xDC00)));
            ++p;
        } else {
            f(char32_t(c));
        }
    }
}

// Control characters that no word processor shows as text: the C0 set but tab and form
// feed (a tab and a page break to a word processor), DEL, and the C1 set U+0080..U+009F.
constexpr bool IsHiddenControl(char32_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\f') || (c >= 0x7F && c < 0xA0);
}

// The paragraph in Windows-1252, "?" for what the code page cannot hold. Tab and form feed
// stay (word processors read them as tab and page break); other control characters, C1
// included, become "?" too.
void AppendWindows1252Paragraph(QByteArray& out, QStringView paragraph);

// Why a file could not be written to path, as a user can read it.
QString FileWriteFailureReason(const QString& path);

} // namespace quillet
