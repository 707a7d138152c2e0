#pragma once

#include "textbox/CharacterBreaks.h"
#include "textbox/PieceTable.h"

#include <QFont>
#include <QHash>
#include <QTextLayout>
#include <QTextOption>

#include <memory>

namespace quillet::textbox {

// A stretch of text laid out as one paragraph: a whole line without its break, or, for a
// line longer than kMaxUnit characters, one segment of it. Segments end after a space near
// a fixed stride, else between two characters, so a 50 MB line is laid out a few kilobytes at
// a time, only where shown, and no character is cut in two.
struct Unit {
    qsizetype start = 0;
    qsizetype end = 0; // the line's break, or the next segment, begins here
    qsizetype line = 0;
    bool operator==(const Unit& o) const { return start == o.start && end == o.end; }
    bool operator!=(const Unit& o) const { return !(*this == o); }
};

// Lays out the units the view shows, one QTextLayout each, and keeps them until an edit,
// a change of font or width, or the cache's size limit drops them.
class LayoutCache {
public:
    static constexpr qsizetype kMaxUnit = 1024;

    explicit LayoutCache(const PieceTable& doc);

    void SetFormat(const QFont& font, qreal width, QTextOption::WrapMode wrap);
    qreal RowHeight() const { return m_rowHeight; }
    qreal Width() const { return m_width; }
    const QFont& Font() const { return m_font; }
    QTextOption::WrapMode Wrap() const { return m_option.wrapMode(); }

    Unit UnitAt(qsizetype offset) const;
    bool Next(Unit& unit) const;
    bool Previous(Unit& unit) const;

    // The unit's layout, rows placed RowHeight() apart from y = 0.
    std::shared_ptr<QTextLayout> Layout(const Unit& unit);
    // The unit's layout when it is kept, else null.
    std::shared_ptr<QTextLayout> Cached(const Unit& unit) const;

    // Text being composed by an input method, shown at `at` without being part of the text.
    void SetPreedit(qsizetype at, const QString& text, const QList<QTextLayout::FormatRange>& formats);
    qsizetype PreeditAt() const { return m_preeditAt; }
    const QString& Preedit() const { return m_preedit; }
    // The text offset of a position in the unit's layout: the preedit, when the layout holds
    // it, is no part of the text, and a position inside it is the preedit's place.
    qsizetype TextPos(const Unit& unit, qsizetype layoutPos) const;
    // The position in the unit's layout of a text offset: after the preedit when the layout
    // holds it before the offset.
    qsizetype LayoutPos(const Unit& unit, qsizetype pos) const;

    // After [at, at + removed) became `added` characters.
    void Edited(qsizetype at, qsizetype removed, qsizetype added);
    void Clear() { m_cache.clear(); }

private:
    qsizetype SegmentStart(qsizetype lineStart, qsizetype lineEnd, qsizetype k) const;

    struct Entry {
        std::shared_ptr<QTextLayout> layout;
        qsizetype length = 0;
    };
    const PieceTable& m_doc;
    CharacterBreaks m_breaks;
    QFont m_font;
    QFont m_shapedFont; // for units whose marks or emoji need shaping to be hit right
    qreal m_width = 100;
    qreal m_rowHeight = 16;
    QTextOption m_option;
    QHash<qsizetype, Entry> m_cache;
    qsizetype m_preeditAt = -1;
    QString m_preedit;
    QList<QTextLayout::FormatRange> m_preeditFormats;
};

} // namespace quillet::textbox
