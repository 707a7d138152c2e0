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

} // namespace

LayoutCache::LayoutCache(const PieceTable& doc)
    : doc_(doc)
{
    option_.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option_.setTextDirection(Qt::LayoutDirectionAuto);
}

void LayoutCache::SetFormat(const QFont& given, qreal width, QTextOption::WrapMode wrap)
{
    // Text is drawn as a Windows edit box draws it, without kerning or ligatures where the
    // script does not need them; that also spares shaping when a line is laid out again.
    QFont font = given;
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    const qreal tab = 8 * QFontMetricsF(font).averageCharWidth();
    if (font == font_ && width == width_ && wrap == option_.wrapMode() && tab == option_.tabStopDistance())
        return;
    font_ = font;
    width_ = std::max<qreal>(width, 1);
    option_.setWrapMode(wrap);
    // Tab stops every 8 average characters, as a Windows edit box sets them.
    option_.setTabStopDistance(tab);
    rowHeight_ = std::max<qreal>(1, QFontMetricsF(font).lineSpacing());
    cache_.clear();
}

qsizetype LayoutCache::SegmentStart(qsizetype lineStart, qsizetype lineEnd, qsizetype k) const
{
    const qsizetype nominal = lineStart + k * Stride(lineStart, lineEnd);
    if (nominal >= lineEnd)
        return lineEnd;
    // After a space, where wrapping at word boundaries would break anyway.
    const qsizetype from = std::max(lineStart + 1, nominal - kLookBack);
    // Read in place, piece by piece: this runs several times for every keystroke.
    for (qsizetype end = nominal; end > from;) {
        qsizetype spanStart = 0;
        const QStringView span = doc_.SpanAt(end - 1, &spanStart);
        if (span.isEmpty())
            break;
        const qsizetype low = std::max(from, spanStart);
        for (qsizetype i = end - 1; i >= low; --i) {
            const QChar c = span.at(i - spanStart);
            if (c == u' ' || c == u'\t')
                return i + 1;
        }
        end = low;
    }
    // No space: never between the halves of a surrogate pair or before a combining mark.
    qsizetype at = nominal;
    for (int i = 0; i < 32 && at > from; ++i) {
        const QChar c = doc_.At(at);
        if (!c.isLowSurrogate() && !c.isMark())
            break;
        --at;
    }
    return at;
}

Unit LayoutCache::UnitAt(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, doc_.Length());
    Unit u;
    u.line = doc_.LineOf(offset);
    const qsizetype ls = doc_.LineStart(u.line), le = doc_.LineEnd(u.line);
    if (le - ls <= kMaxUnit) {
        u.start = ls;
        u.end = le;
        return u;
    }
    const qsizetype k = (std::min(offset, le) - ls) / Stride(ls, le);
    u.start = k == 0 ? ls : SegmentStart(ls, le, k);
    u.end = SegmentStart(ls, le, k + 1);
    if (offset >= u.end && u.end < le) {
        u.start = u.end;
        u.end = SegmentStart(ls, le, k + 2);
    }
    return u;
}

bool LayoutCache::Next(Unit& unit) const
{
    if (unit.end < doc_.LineEnd(unit.line)) {
        unit = UnitAt(unit.end);
        return true;
    }
    if (unit.line + 1 >= doc_.LineCount())
        return false;
    unit = UnitAt(doc_.LineStart(unit.line + 1));
    return true;
}

bool LayoutCache::Previous(Unit& unit) const
{
    if (unit.start > doc_.LineStart(unit.line)) {
        unit = UnitAt(unit.start - 1);
        return true;
    }
    if (unit.line == 0)
        return false;
    unit = UnitAt(doc_.LineEnd(unit.line - 1));
    return true;
}

std::shared_ptr<QTextLayout> LayoutCache::Layout(const Unit& unit)
{
    const bool hasPreedit = !preedit_.isEmpty() && preeditAt_ >= unit.start && preeditAt_ <= unit.end;
    const auto found = cache_.constFind(unit.start);
    if (found != cache_.constEnd() && found->length == unit.end - unit.start && !hasPreedit)
        return found->layout;

    auto layout = std::make_shared<QTextLayout>(doc_.Mid(unit.start, unit.end - unit.start), font_);
    layout->setTextOption(option_);
    layout->setCacheEnabled(true);
    if (hasPreedit) {
        layout->setPreeditArea(int(preeditAt_ - unit.start), preedit_);
        QList<QTextLayout::FormatRange> formats = preeditFormats_;
        for (QTextLayout::FormatRange& f : formats)
            f.start += int(preeditAt_ - unit.start);
        layout->setFormats(formats);
    }
    layout->beginLayout();
    for (int row = 0;; ++row) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(width_);
        line.setPosition(QPointF(0, row * rowHeight_));
    }
    layout->endLayout();
    if (!hasPreedit) {
        if (cache_.size() >= kCacheLimit)
            cache_.clear();
        cache_.insert(unit.start, Entry{layout, unit.end - unit.start});
    }
    return layout;
}

std::shared_ptr<QTextLayout> LayoutCache::Cached(const Unit& unit) const
{
    const auto found = cache_.constFind(unit.start);
    if (found == cache_.constEnd() || found->length != unit.end - unit.start)
        return nullptr;
    return found->layout;
}

void LayoutCache::SetPreedit(qsizetype at, const QString& text, const QList<QTextLayout::FormatRange>& formats)
{
    preeditAt_ = text.isEmpty() ? -1 : at;
    preedit_ = text;
    preeditFormats_ = formats;
}

qsizetype LayoutCache::TextPos(const Unit& unit, qsizetype layoutPos) const
{
    const qsizetype pos = unit.start + layoutPos;
    if (preedit_.isEmpty() || preeditAt_ < unit.start || preeditAt_ > unit.end || pos <= preeditAt_)
        return pos;
    return std::max(preeditAt_, pos - preedit_.size());
}

void LayoutCache::Edited(qsizetype at, qsizetype removed, qsizetype added)
{
    const qsizetype delta = added - removed;
    QHash<qsizetype, Entry> kept;
    kept.reserve(cache_.size());
    for (auto it = cache_.cbegin(); it != cache_.cend(); ++it) {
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
    cache_ = std::move(kept);
}

} // namespace quillet::textbox
