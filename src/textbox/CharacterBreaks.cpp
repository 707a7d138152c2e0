#include "textbox/CharacterBreaks.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>

namespace quillet::textbox {

namespace {

// ICU sees this much of the line on either side of the position at first, and up to
// kLongestWindow when a character runs on past the window (a letter under dozens of marks).
constexpr qsizetype kWindow = 256;
constexpr qsizetype kLongestWindow = 8192;

// Two plain characters never join, whatever comes before them: below U+0300 none does (CR LF
// aside, which lines never hold inside), nor a letter of most scripts (CJK, Cyrillic, Arabic,
// precomposed Hangul...) that ICU files under no cluster rule; marks, joiners, jamo,
// regional indicators and prepended signs all have one.
bool Plain(QChar c)
{
    if (c.unicode() < 0x300)
        return true;
    if (c.isSurrogate())
        return false;
    const auto kind = u_getIntPropertyValue(UChar32(c.unicode()), UCHAR_GRAPHEME_CLUSTER_BREAK);
    // A syllable joins only jamo, which are not plain.
    return kind == U_GCB_OTHER || kind == U_GCB_LV || kind == U_GCB_LVT;
}

} // namespace

void CharacterBreaks::Closer::operator()(UBreakIterator* it) const
{
    ubrk_close(it);
}

CharacterBreaks::CharacterBreaks()
{
    UErrorCode status = U_ZERO_ERROR;
    m_iterator.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    if (U_FAILURE(status))
        m_iterator.reset();
}

CharacterBreaks::~CharacterBreaks() = default;

bool CharacterBreaks::IsBoundary(const PieceTable& doc, qsizetype pos) const
{
    return Find(doc, pos, Query::Is) == pos;
}

qsizetype CharacterBreaks::Next(const PieceTable& doc, qsizetype pos) const
{
    return Find(doc, pos, Query::Next);
}

qsizetype CharacterBreaks::Previous(const PieceTable& doc, qsizetype pos) const
{
    return Find(doc, pos, Query::Previous);
}

qsizetype CharacterBreaks::Align(const PieceTable& doc, qsizetype pos, bool forward) const
{
    if (IsBoundary(doc, pos))
        return pos;
    return forward ? Next(doc, pos) : Previous(doc, pos);
}

qsizetype CharacterBreaks::Find(const PieceTable& doc, qsizetype pos, Query query) const
{
    pos = std::clamp<qsizetype>(pos, 0, doc.Length());
    const qsizetype line = doc.LineOf(pos);
    const qsizetype ls = doc.LineStart(line), le = doc.LineEnd(line);
    pos = std::clamp(pos, ls, le);
    switch (query) {
    case Query::Is:
        if (pos == ls || pos == le || (Plain(doc.At(pos - 1)) && Plain(doc.At(pos))))
            return pos;
        break;
    case Query::Next:
        if (pos == le)
            return pos;
        if (Plain(doc.At(pos)) && (pos + 1 == le || Plain(doc.At(pos + 1))))
            return pos + 1;
        break;
    case Query::Previous:
        if (pos == ls)
            return pos;
        if (Plain(doc.At(pos - 1)) && (pos - 1 == ls || Plain(doc.At(pos - 2))))
            return pos - 1;
        break;
    }
    if (!m_iterator) // no ICU data: whole code points at least
        return query == Query::Is     ? (doc.At(pos).isLowSurrogate() ? -1 : pos)
               : query == Query::Next ? std::min(le, pos + (doc.At(pos).isHighSurrogate() ? 2 : 1))
                                      : std::max(ls, pos - (doc.At(pos - 1).isLowSurrogate() ? 2 : 1));
    for (qsizetype window = kWindow;; window *= 2) {
        const qsizetype from = std::max(ls, pos - window), to = std::min(le, pos + window);
        const QString text = doc.Mid(from, to - from);
        // Start where two plain characters meet, a boundary whatever came before it.
        qsizetype start = 0;
        if (from > ls) {
            for (qsizetype i = 1; i < pos - from; ++i) {
                if (Plain(text[i - 1]) && Plain(text[i])) {
                    start = i;
                    break;
                }
            }
        }
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* it = m_iterator.get();
        ubrk_setText(it, reinterpret_cast<const UChar*>(text.utf16()) + start, int32_t(text.size() - start), &status);
        if (U_FAILURE(status))
            return pos;
        const int32_t offset = int32_t(pos - from - start);
        const bool longer = window < kLongestWindow;
        if (start == 0 && from > ls && longer)
            continue; // no known boundary to start from (a long run of flags, say)
        if (query == Query::Is)
            return ubrk_isBoundary(it, offset) ? pos : -1;
        if (query == Query::Next) {
            const int32_t found = ubrk_following(it, offset);
            const qsizetype at = found == UBRK_DONE ? to : from + start + found;
            if (at >= to && to < le && longer)
                continue; // the character may run on past the window
            return at;
        }
        // ICU takes an offset inside a surrogate pair back to the pair's start first; no
        // boundary lies inside the pair, so the one before its end is the one before `pos`.
        const bool inPair = pos < to && text[pos - from].isLowSurrogate() && text[pos - from - 1].isHighSurrogate();
        const int32_t found = ubrk_preceding(it, inPair ? offset + 1 : offset);
        const qsizetype at = found == UBRK_DONE ? from + start : from + start + found;
        if (at <= from && from > ls && longer)
            continue; // the character may begin before the window
        return at;
    }
}

QList<qsizetype> CharacterBreaks::Boundaries(QStringView text) const
{
    QList<qsizetype> out;
    out.append(0);
    if (!m_iterator || text.isEmpty()) {
        if (!text.isEmpty())
            out.append(text.size());
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = m_iterator.get();
    ubrk_setText(it, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &status);
    for (int32_t p = ubrk_next(it); p != UBRK_DONE; p = ubrk_next(it))
        out.append(p);
    return out;
}

bool BackspaceTakesWhole(QStringView character)
{
    for (qsizetype i = 0; i < character.size(); ++i) {
        char32_t c = character[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < character.size() && character[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(character[i], character[i + 1]);
            ++i;
        }
        const auto u = UChar32(c);
        if (u_hasBinaryProperty(u, UCHAR_EXTENDED_PICTOGRAPHIC) || u_hasBinaryProperty(u, UCHAR_REGIONAL_INDICATOR) ||
            u_hasBinaryProperty(u, UCHAR_EMOJI_MODIFIER) || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F))
            return true;
    }
    return false;
}

} // namespace quillet::textbox
