#include "textbox/LayoutCache.h"

#include <QFontMetricsF>

#include <algorithm>

namespace quillet::textbox {

namespace {

// How far back from a segment's nominal end a space is looked for.
constexpr qsizetype kLookBack = 255;
// Layouts kept; a screen needs a few dozen.
constexpr qsizetype kCacheLimit = 600;
// A line this long is data rather than a paragraph (a log, a dump, minified code): its
// segments are half as long, so that a keystroke there lays out what a keystroke in an
// ordinary line lays out, at the price of a row ending early twice as often.
constexpr qsizetype kDataLine = 64 * 1024;

qsizetype Stride(qsizetype lineStart, qsizetype lineEnd)
{
    return lineEnd - lineStart > kDataLine ? LayoutCache::kMaxUnit / 2 : LayoutCache::kMaxUnit;
}

// Unshaped text places the caret by code points, so after a combining mark, inside an emoji
// sequence or a joined pair Qt finds the wrong place for a click (the line's end, even).
bool NeedsShaping(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x300 && (c.isMark() || c.isSurrogate() || c == u'\u200c' || c == u'\u200d'))
            return true;
    }
    return false;
}

} // namespace

LayoutCache::LayoutCache(const PieceTable& doc)
    : m_doc(doc)
{
    m_option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_option.setTextDirection(Qt::LayoutDirectionAuto);
}

void LayoutCache::SetFormat(const QFont& given, qreal width, QTextOption::WrapMode wrap)
{
    // Text is drawn as a Windows edit box draws it, without kerning or ligatures where the
    // script does not need them; that also spares shaping when a line is laid out again.
    QFont font = given;
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    m_shapedFont = given;
    m_shapedFont.setStyleStrategy(QFont::StyleStrategy(given.styleStrategy() & ~QFont::PreferNoShaping));
    const qreal tab = 8 * QFontMetricsF(font).averageCharWidth();
    if (font == m_font && width == m_width && wrap == m_option.wrapMode() && tab == m_option.tabStopDistance())
        return;
    m_font = font;
    m_width = std::max<qreal>(width, 1);
    m_option.setWrapMode(wrap);
    // Tab stops every 8 average characters, as a Windows edit box sets them.
    m_option.setTabStopDistance(tab);
    m_rowHeight = std::max<qreal>(1, QFontMetricsF(font).lineSpacing());
    m_cache.clear();
}

qsizetype LayoutCache::SegmentStart(qsizetype lineStart, qsizetype lineEnd, qsizetype k) const
{
    const qsizetype nominal = lineStart + k * Stride(lineStart, lineEnd);
    if (nominal >= lineEnd)
        return lineEnd;
    // After a space, where wrapping at word boundaries would break anyway, unless a mark
    // follows it and makes one character of the two.
    const qsizetype from = std::max(lineStart + 1, nominal - kLookBack);
    // Read in place, piece by piece: this runs several times for every keystroke.
    for (qsizetype end = nominal; end > from;) {
        qsizetype spanStart = 0;
        const TextSpan span = m_doc.SpanAt(end - 1, &spanStart);
        if (span.isEmpty())
            break;
        const qsizetype low = std::max(from, spanStart);
        for (qsizetype i = end - 1; i >= low; --i) {
            const QChar c = span.at(i - spanStart);
            if ((c == u' ' || c == u'\t') && m_breaks.IsBoundary(m_doc, i + 1))
                return i + 1;
        }
        end = low;
    }
    // No space: between two characters, before the nominal end if one begins near it.
    if (m_breaks.IsBoundary(m_doc, nominal))
        return nominal;
    const qsizetype before = m_breaks.Previous(m_doc, nominal);
    if (before > from)
        return before;
    const qsizetype after = m_breaks.Next(m_doc, nominal);
    return after - nominal <= kLookBack ? after : nominal;
}

Unit LayoutCache::UnitAt(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, m_doc.Length());
    Unit u;
    u.line = m_doc.LineOf(offset);
    const qsizetype ls = m_doc.LineStart(u.line), le = m_doc.LineEnd(u.line);
    if (le - ls <= kMaxUnit) {
        u.start = ls;
        u.end = le;
        return u;
    }
    const qsizetype k = (std::min(offset, le) - ls) / Stride(ls, le);
    u.start = k == 0 ? ls : SegmentStart(ls, le, k);
    u.end = SegmentStart(ls, le, k + 1);
    if (offset < u.start) {
        // The seam went past its nominal place, to the end of a character lying across it.
        u.end = u.start;
        u.start = k == 1 ? ls : SegmentStart(ls, le, k - 1);
    } else if (offset >= u.end && u.end < le) {
        u.start = u.end;
        u.end = SegmentStart(ls, le, k + 2);
    }
    return u;
}

bool LayoutCache::Next(Unit& unit) const
{
    if (unit.end < m_doc.LineEnd(unit.line)) {
        unit = UnitAt(unit.end);
        return true;
    }
    if (unit.line + 1 >= m_doc.LineCount())
        return false;
    unit = UnitAt(m_doc.LineStart(unit.line + 1));
    return true;
}

bool LayoutCache::Previous(Unit& unit) const
{
    if (unit.start > m_doc.LineStart(unit.line)) {
        unit = UnitAt(unit.start - 1);
        return true;
    }
    if (unit.line == 0)
        return false;
    unit = UnitAt(m_doc.LineEnd(unit.line - 1));
    return true;
}

std::shared_ptr<QTextLayout> LayoutCache::Layout(const Unit& unit)
{
    const bool hasPreedit = !m_preedit.isEmpty() && m_preeditAt >= unit.start && m_preeditAt <= unit.end;
    const auto found = m_cache.constFind(unit.start);
    if (found != m_cache.constEnd() && found->length == unit.end - unit.start && !hasPreedit)
        return found->layout;

    const QString text = m_doc.Mid(unit.start, unit.end - unit.start);
    const bool shaped = NeedsShaping(text) || (hasPreedit && NeedsShaping(m_preedit));
    auto layout = std::make_shared<QTextLayout>(text, shaped ? m_shapedFont : m_font);
    layout->setTextOption(m_option);
    layout->setCacheEnabled(true);
    if (hasPreedit) {
        layout->setPreeditArea(int(m_preeditAt - unit.start), m_preedit);
        QList<QTextLayout::FormatRange> formats = m_preeditFormats;
        for (QTextLayout::FormatRange& f : formats)
            f.start += int(m_preeditAt - unit.start);
        layout->setFormats(formats);
    }
    layout->beginLayout();
    for (int row = 0;; ++row) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(m_width);
        line.setPosition(QPointF(0, row * m_rowHeight));
    }
    layout->endLayout();
    if (!hasPreedit) {
        if (m_cache.size() >= kCacheLimit)
            m_cache.clear();
        m_cache.insert(unit.start, Entry{layout, unit.end - unit.start});
    }
    return layout;
}

std::shared_ptr<QTextLayout> LayoutCache::Cached(const Unit& unit) const
{
    const auto found = m_cache.constFind(unit.start);
    if (found == m_cache.constEnd() || found->length != unit.end - unit.start)
        return nullptr;
    return found->layout;
}

void LayoutCache::SetPreedit(qsizetype at, const QString& text, const QList<QTextLayout::FormatRange>& formats)
{
    m_preeditAt = text.isEmpty() ? -1 : at;
    m_preedit = text;
    m_preeditFormats = formats;
}

qsizetype LayoutCache::TextPos(const Unit& unit, qsizetype layoutPos) const
{
    const qsizetype pos = unit.start + layoutPos;
    if (m_preedit.isEmpty() || m_preeditAt < unit.start || m_preeditAt > unit.end || pos <= m_preeditAt)
        return pos;
    return std::max(m_preeditAt, pos - m_preedit.size());
}

qsizetype LayoutCache::LayoutPos(const Unit& unit, qsizetype pos) const
{
    qsizetype lp = pos - unit.start;
    if (m_preeditAt >= unit.start && m_preeditAt <= unit.end && pos > m_preeditAt)
        lp += m_preedit.size();
    return lp;
}

void LayoutCache::Edited(qsizetype at, qsizetype removed, qsizetype added)
{
    const qsizetype delta = added - removed;
    QHash<qsizetype, Entry> kept;
    kept.reserve(m_cache.size());
    for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it) {
        const qsizetype s = it.key(), e = s + it->length;
        // A layout is a function of its text alone, and a unit is only taken from the cache
        // with the same start and length, so every layout whose text the edit left whole
        // stays: one before the edit where it is, one after it moved along. A unit may begin
        // or end elsewhere now (a segment's end is found near a fixed stride, a line's end may
        // have gone), but then it is not found with the same start and length.
        if (e <= at)
            kept.insert(s, *it);
        else if (s >= at + removed)
            kept.insert(s + delta, *it);
    }
    m_cache = std::move(kept);
}

} // namespace quillet::textbox
