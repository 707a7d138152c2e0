#pragma once

#include "textbox/EditSession.h"
#include "textbox/LayoutCache.h"

#include <QRect>
#include <QStringView>
#include <QTextLayout>

#include <memory>

class QAbstractScrollArea;
class QPoint;

namespace quillet::textbox {

// One row of the box: a line of a unit's layout.
struct ViewRow {
    Unit unit;
    std::shared_ptr<QTextLayout> layout;
    int row = 0;
    const LayoutCache* cache = nullptr; // knows the preedit the layout may hold

    QTextLine Line() const { return layout->lineAt(row); }
    bool LastInUnit() const { return row + 1 == layout->lineCount(); }
    qsizetype Start() const;
    qsizetype End() const;
    // Between a text offset of the unit and a position in its layout, which may hold a preedit.
    qsizetype LayoutPos(qsizetype pos) const { return cache->LayoutPos(unit, pos); }
    qsizetype TextPos(qsizetype layoutPos) const { return cache->TextPos(unit, layoutPos); }
    bool SameRow(const ViewRow& o) const { return unit == o.unit && row == o.row; }
};

// Whether a text holds a run of characters without a break too long to fit on a row (a text
// holding one wraps anywhere), looked at a piece at a time.
class LongRunScan {
public:
    void Scan(TextSpan text);
    bool Found() const { return m_found; }
    static bool Holds(QStringView text);

private:
    template <typename Char> void Scan(const Char* p, qsizetype n);
    qsizetype m_run = 0;
    bool m_found = false;
};

// The rows of a view over its session: the laid-out units (it owns the layout cache), the
// top row, the scroll bar's range and thumb, where a position is shown and what a point is
// over, and what an edit repaints. It draws nothing and takes no events; it sets the area's
// vertical scroll bar and asks its viewport to repaint.
//
// The scroll position is the offset of the first character of the top row; the scroll bar
// counts characters up to the top of the last page, so moving it needs no layout of what
// lies in between and dragging reaches every row of a very long line.
class ViewRows {
public:
    static constexpr int kMargin = 4;

    ViewRows(const EditSession& session, QAbstractScrollArea& area);

    qreal RowHeight() const { return m_layout.RowHeight(); }
    Unit UnitAt(qsizetype pos) const { return m_layout.UnitAt(pos); }
    ViewRow RowOf(qsizetype pos) const;
    // One row down (direction > 0) or up; false at the end of the text.
    bool Step(ViewRow& row, int direction) const;
    // To the first row of the next unit; false after the last.
    bool NextUnit(ViewRow& row) const;

    // Text being composed by an input method, laid out at `at` without being part of the text.
    void SetPreedit(qsizetype at, const QString& text, const QList<QTextLayout::FormatRange>& formats)
    {
        m_layout.SetPreedit(at, text, formats);
    }
    qsizetype PreeditAt() const { return m_layout.PreeditAt(); }
    const QString& Preedit() const { return m_layout.Preedit(); }

    // Laid out in the area's font: at the start and after a change of the font.
    void FontChanged();
    // After a change of the viewport's size.
    void Resized();
    // Before `text` goes in: the text wraps anywhere from now on when it has a run too long
    // for a row.
    void WillInsert(QStringView text);
    // Before a whole text is assigned: nothing laid out, the top at the start.
    void Forget();
    // Once it is in place: laid out afresh, wrapping anywhere when `longRun`.
    void Settle(bool longRun);

    qsizetype Top() const { return m_top; }
    int VisibleRows() const;
    void ScrollRows(qsizetype rows);
    void EnsureVisible(qsizetype pos);
    // The scroll bar's actions and value.
    void OnScrollAction(int action);
    void OnScrollValue(int value);

    // Where a position is shown, in viewport coordinates; empty when it is out of view.
    QRect PositionRect(qsizetype pos) const;
    // The position nearest to a point of the viewport.
    qsizetype PositionAt(const QPoint& point) const;
    // The row `pos` lies in: its first offset, and where the next row begins (after the line
    // break when the row ends its line).
    void RowRange(qsizetype pos, qsizetype* start, qsizetype* next) const;

    // Around one edit: typing and deleting at the caret (`atCaret`) repaint only the rows
    // they change, found from the edited unit's layout before it.
    void BeginEdit(qsizetype at, bool atCaret);
    void EndEdit() { m_before = Before{}; }
    // The session's Edited: the layouts, the last page, the top row, the scroll bar, the repaint.
    void Edited(qsizetype at, qsizetype removed, qsizetype added);

private:
    struct Before {
        Unit unit;
        std::shared_ptr<QTextLayout> layout;
        qsizetype caret = 0;
        qsizetype top = 0;
    };
    void UpdateEditedRows(qsizetype at, qsizetype delta);
    void SetTop(qsizetype offset);
    qsizetype MaxTop() const;
    qsizetype ShownLength() const;
    void UpdateScrollBar();
    void ApplyFormat();

    const EditSession& m_session;
    const PieceTable& m_doc;
    QAbstractScrollArea& m_area;
    mutable LayoutCache m_layout;
    Before m_before;

    qsizetype m_top = 0;
    mutable qsizetype m_maxTop = -1; // -1: to be found again
    mutable qsizetype m_maxTopUnit = 0;
    qsizetype m_shown = -1; // characters from the top row to the end of the last one shown; -1: to be found
    QTextOption::WrapMode m_wrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
    bool m_settingScroll = false;
    double m_scrollScale = 1;
};

} // namespace quillet::textbox
