#include "textbox/ViewRows.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillet::textbox {

namespace {

// Wrapping at word boundaries costs Qt time quadratic in the length of a word that does not
// fit on a row; a text holding such a run wraps anywhere.
constexpr qsizetype kLongRun = 16 * 1024;

bool Breaks(char16_t c)
{
    return c <= u' ' || (c >= 0x80 && QChar(c).isSpace());
}

} // namespace

qsizetype ViewRow::Start() const
{
    return cache->TextPos(unit, layout->lineAt(row).textStart());
}

qsizetype ViewRow::End() const
{
    const QTextLine line = layout->lineAt(row);
    return cache->TextPos(unit, line.textStart() + line.textLength());
}

// ---- the long-run check

void LongRunScan::Scan(TextSpan text)
{
    if (text.IsLatin1())
        Scan(reinterpret_cast<const uchar*>(text.Latin1().data()), text.size());
    else
        Scan(text.Utf16().utf16(), text.size());
}

bool LongRunScan::Holds(QStringView text)
{
    LongRunScan scan;
    scan.Scan(text);
    return scan.Found();
}

// Looks at the unit that would make the current run too long and back from it to the first
// break: in ordinary text one in every kLongRun units is read, and none twice.
template <typename Char> void LongRunScan::Scan(const Char* p, qsizetype n)
{
    qsizetype start = -m_run; // where the current run began
    qsizetype clean = -1;     // [start, clean] holds no break
    for (;;) {
        const qsizetype top = std::min(start + kLongRun, n - 1);
        qsizetype j = top;
        const qsizetype low = std::max({start, clean + 1, qsizetype(0)});
        while (j >= low && !Breaks(p[j]))
            --j;
        if (j >= low) {
            start = j + 1;
            clean = top;
            continue;
        }
        if (start + kLongRun <= n - 1) {
            m_found = true;
            return;
        }
        m_run = n - start;
        return;
    }
}

// ---- the rows

ViewRows::ViewRows(const EditSession& session, QAbstractScrollArea& area)
    : m_session(session)
    , m_doc(session.Document())
    , m_area(area)
    , m_layout(m_doc)
{
}

ViewRow ViewRows::RowOf(qsizetype pos) const
{
    ViewRow r;
    r.cache = &m_layout;
    r.unit = m_layout.UnitAt(pos);
    r.layout = m_layout.Layout(r.unit);
    const QTextLine line = r.layout->lineForTextPosition(int(r.LayoutPos(pos)));
    r.row = line.isValid() ? line.lineNumber() : r.layout->lineCount() - 1;
    return r;
}

bool ViewRows::NextUnit(ViewRow& row) const
{
    Unit u = row.unit;
    if (!m_layout.Next(u))
        return false;
    row.unit = u;
    row.layout = m_layout.Layout(u);
    row.row = 0;
    return true;
}

bool ViewRows::Step(ViewRow& row, int direction) const
{
    if (direction > 0) {
        if (row.row + 1 < row.layout->lineCount()) {
            ++row.row;
            return true;
        }
        return NextUnit(row);
    }
    if (row.row > 0) {
        --row.row;
        return true;
    }
    Unit u = row.unit;
    if (!m_layout.Previous(u))
        return false;
    row.unit = u;
    row.layout = m_layout.Layout(u);
    row.row = row.layout->lineCount() - 1;
    return true;
}

void ViewRows::RowRange(qsizetype pos, qsizetype* start, qsizetype* next) const
{
    ViewRow r = RowOf(m_session.Normalized(pos));
    *start = r.Start();
    if (r.row + 1 < r.layout->lineCount()) {
        ++r.row;
        *next = r.Start();
    } else if (r.unit.end < m_doc.LineEnd(r.unit.line)) {
        *next = r.unit.end; // the line's next segment
    } else {
        *next = r.unit.line + 1 < m_doc.LineCount() ? m_doc.LineStart(r.unit.line + 1) : m_doc.Length();
    }
}

// ---- the format

void ViewRows::ApplyFormat()
{
    const qreal width = std::max(1, m_area.viewport()->width() - 2 * kMargin);
    const qreal before = m_layout.RowHeight();
    const QFont oldFont = m_layout.Font();
    const qreal oldWidth = m_layout.Width();
    const QTextOption::WrapMode oldWrap = m_layout.Wrap();
    m_layout.SetFormat(m_area.font(), width, m_wrap);
    // Rows found in another format are found again (the last page, the text shown, the top).
    if (oldFont != m_layout.Font() || oldWidth != m_layout.Width() || before != m_layout.RowHeight() ||
        oldWrap != m_layout.Wrap()) {
        m_maxTop = -1;
        m_shown = -1;
        m_top = std::min(RowOf(m_top).Start(), MaxTop());
    }
}

void ViewRows::FontChanged()
{
    ApplyFormat();
    UpdateScrollBar();
}

void ViewRows::Resized()
{
    ApplyFormat();
    m_maxTop = -1;
    m_shown = -1;
    m_top = std::min(m_top, MaxTop());
    UpdateScrollBar();
}

void ViewRows::WillInsert(QStringView text)
{
    if (m_wrap != QTextOption::WrapAnywhere && LongRunScan::Holds(text)) {
        m_wrap = QTextOption::WrapAnywhere;
        ApplyFormat();
    }
}

void ViewRows::Forget()
{
    m_layout.Clear();
    m_top = 0;
    m_maxTop = -1;
}

void ViewRows::Settle(bool longRun)
{
    m_wrap = longRun ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    m_layout.SetPreedit(-1, QString(), {});
    m_layout.Clear();
    m_top = 0;
    m_maxTop = -1;
    m_shown = -1;
    ApplyFormat();
    UpdateScrollBar();
}

// ---- the scroll model

int ViewRows::VisibleRows() const
{
    return std::max(1, int((m_area.viewport()->height() - 2 * kMargin) / m_layout.RowHeight()));
}

qsizetype ViewRows::MaxTop() const
{
    if (m_maxTop >= 0)
        return m_maxTop;
    ViewRow r = RowOf(m_doc.Length());
    for (int i = VisibleRows() - 1; i > 0 && Step(r, -1); --i) {
    }
    m_maxTop = r.Start();
    m_maxTopUnit = r.unit.start;
    return m_maxTop;
}

void ViewRows::SetTop(qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, MaxTop());
    const qsizetype top = RowOf(offset).Start();
    if (top != m_top) {
        m_top = top;
        m_shown = -1;
        m_area.viewport()->update();
    }
    UpdateScrollBar();
}

void ViewRows::ScrollRows(qsizetype rows)
{
    ViewRow r = RowOf(m_top);
    for (; rows > 0 && Step(r, 1); --rows) {
    }
    for (; rows < 0 && Step(r, -1); ++rows) {
    }
    SetTop(r.Start());
}

qsizetype ViewRows::ShownLength() const
{
    ViewRow r = RowOf(m_top);
    for (int i = VisibleRows() - 1; i > 0 && Step(r, 1); --i) {
    }
    return std::max<qsizetype>(1, r.End() - m_top);
}

void ViewRows::UpdateScrollBar()
{
    QScrollBar* bar = m_area.verticalScrollBar();
    const qsizetype maxTop = MaxTop();
    constexpr qsizetype kRange = qsizetype(1) << 30;
    m_scrollScale = maxTop > kRange ? double(kRange) / double(maxTop) : 1.0;
    // The page is the text shown, so the thumb is to the trough as the text shown is to the
    // whole text, and dragging it is proportional however long the lines are.
    if (m_shown < 0)
        m_shown = ShownLength();
    const double page = double(m_shown) * m_scrollScale;
    const int maximum = int(std::llround(double(maxTop) * m_scrollScale));
    const int pageStep = std::max(1, int(std::min<double>(INT_MAX / 2, page)));
    const int value = int(std::llround(double(m_top) * m_scrollScale));
    // A keystroke in a large document changes the range by less than the thumb can show:
    // the bar is left as it is rather than painted again.
    const double unseen = (double(bar->maximum()) + bar->pageStep()) / 4096;
    if (value == bar->value() && std::abs(maximum - bar->maximum()) < unseen &&
        std::abs(pageStep - bar->pageStep()) < unseen)
        return;
    m_settingScroll = true;
    bar->setRange(0, maximum);
    bar->setPageStep(pageStep);
    bar->setSingleStep(std::max(1, int(page / VisibleRows())));
    bar->setValue(value);
    m_settingScroll = false;
}

void ViewRows::OnScrollAction(int action)
{
    // Steps and pages go by rows, whatever characters they hold.
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        ScrollRows(1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        ScrollRows(-1);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        ScrollRows(VisibleRows());
        break;
    case QAbstractSlider::SliderPageStepSub:
        ScrollRows(-VisibleRows());
        break;
    default:
        return;
    }
    m_area.verticalScrollBar()->setSliderPosition(int(std::llround(double(m_top) * m_scrollScale)));
}

void ViewRows::OnScrollValue(int value)
{
    if (m_settingScroll)
        return;
    const qsizetype offset =
        value >= m_area.verticalScrollBar()->maximum() ? MaxTop() : qsizetype(std::llround(value / m_scrollScale));
    SetTop(offset);
}

void ViewRows::EnsureVisible(qsizetype pos)
{
    const ViewRow target = RowOf(pos);
    if (target.Start() < m_top) {
        SetTop(target.Start());
        return;
    }
    ViewRow r = RowOf(m_top);
    const int rows = VisibleRows();
    for (int i = 0; i < rows; ++i) {
        if (r.SameRow(target))
            return;
        if (!Step(r, 1))
            return;
    }
    ViewRow t = target;
    for (int i = rows - 1; i > 0 && Step(t, -1); --i) {
    }
    SetTop(t.Start());
}

// ---- hit tests

QRect ViewRows::PositionRect(qsizetype pos) const
{
    pos = m_session.Normalized(pos);
    const ViewRow target = RowOf(pos);
    if (target.Start() < m_top)
        return {};
    ViewRow r = RowOf(m_top);
    const qreal h = m_layout.RowHeight();
    const int rows = VisibleRows() + 1;
    for (int i = 0; i <= rows; ++i) {
        if (r.SameRow(target)) {
            const qreal x = r.Line().cursorToX(int(r.LayoutPos(pos)));
            return QRect(int(kMargin + x), int(kMargin + i * h), 1, int(std::ceil(h)));
        }
        if (!Step(r, 1))
            break;
    }
    return {};
}

qsizetype ViewRows::PositionAt(const QPoint& point) const
{
    ViewRow r = RowOf(m_top);
    const qreal y = point.y() - kMargin;
    const int index = y < 0 ? 0 : int(y / m_layout.RowHeight());
    for (int i = 0; i < index && Step(r, 1); ++i) {
    }
    const QTextLine line = r.Line();
    const qsizetype at = m_layout.PreeditAt();
    const bool preedit = at >= r.unit.start && at <= r.unit.end;
    if (!preedit && !(r.layout->font().styleStrategy() & QFont::PreferNoShaping)) {
        // A row of marks or emoji: Qt's xToCursor gives the line's end for a point over the
        // second glyph of a cluster, so the nearest place between two characters is sought.
        const qsizetype rowStart = r.unit.start + line.textStart(), rowEnd = rowStart + line.textLength();
        const bool wrapped = r.row + 1 < r.layout->lineCount();
        const qreal x = point.x() - kMargin;
        qsizetype best = rowStart;
        qreal nearest = std::numeric_limits<qreal>::max();
        for (qsizetype p = rowStart;; p = m_session.Breaks().Next(m_doc, p)) {
            if (wrapped && p >= rowEnd && p > rowStart)
                break; // right of a wrapped row is its end, not the next row's start
            const qreal d = std::abs(line.cursorToX(int(p - r.unit.start)) - x);
            if (d < nearest) {
                nearest = d;
                best = p;
            }
            if (p >= rowEnd)
                break;
        }
        return m_session.Normalized(best);
    }
    int lp = line.xToCursor(point.x() - kMargin);
    // Right of a wrapped row is its end, not the next row's start.
    if (r.row + 1 < r.layout->lineCount() && lp >= line.textStart() + line.textLength() && lp > line.textStart())
        lp = r.layout->previousCursorPosition(line.textStart() + line.textLength());
    qsizetype pos = r.unit.start + lp;
    if (preedit && pos > at)
        pos = std::max(at, pos - m_layout.Preedit().size());
    return m_session.Normalized(pos);
}

// ---- edits

void ViewRows::BeginEdit(qsizetype at, bool atCaret)
{
    m_before = Before{};
    m_before.top = m_top;
    if (atCaret && m_layout.Preedit().isEmpty()) {
        m_before.unit = m_layout.UnitAt(at);
        m_before.layout = m_layout.Cached(m_before.unit);
        m_before.caret = m_session.Caret();
    }
}

// The layouts and the scroll model after an edit: the last page and the top row move along
// with an edit above them, and one reaching into them is found again. Then what changed is
// repainted.
void ViewRows::Edited(qsizetype at, qsizetype removed, qsizetype added)
{
    if (m_session.IsAssignment())
        return; // an assigned text was laid out afresh while it settled
    m_layout.Edited(at, removed, added);
    const qsizetype delta = added - removed;
    if (m_maxTop >= 0 && at + removed < m_maxTopUnit) {
        m_maxTop += delta;
        m_maxTopUnit += delta;
    } else {
        m_maxTop = -1;
    }
    qsizetype top = m_top;
    if (at + removed <= top)
        top += delta;
    else if (at < top)
        top = at;
    top = std::clamp<qsizetype>(top, 0, m_doc.Length());
    const qsizetype oldTop = m_top;
    m_top = RowOf(top).Start();
    m_top = std::min(m_top, MaxTop());
    if (m_top != oldTop + (at + removed <= oldTop ? delta : 0))
        m_shown = -1;
    else if (m_shown >= 0 && at + removed > m_top && at <= m_top + m_shown)
        m_shown = std::max<qsizetype>(1, m_shown + delta);
    UpdateScrollBar();
    if (!m_before.layout || m_top != m_before.top || at < m_top)
        m_area.viewport()->update();
    else
        UpdateEditedRows(at, delta);
}

// After an edit at `at`, with the edited unit's layout as it was before: repaints the rows
// that changed. They run from the edit's row (and the row above it when the edit touched the
// row's first word, which may now fit there) to the first row that starts where it started
// before (greedy wrapping lays out the rest the same), or to the bottom of the box when the
// rows or lines after the unit moved; the caret's old and new rows are among them.
void ViewRows::UpdateEditedRows(qsizetype at, qsizetype delta)
{
    const Before& before = m_before;
    const Unit edited = m_layout.UnitAt(at);
    const qreal h = m_layout.RowHeight();
    QWidget* viewport = m_area.viewport();
    const qreal bottom = viewport->height();
    ViewRow r = RowOf(m_top);
    qreal unitTop = kMargin - r.row * h;
    Unit u = r.unit;
    std::shared_ptr<QTextLayout> layout = r.layout;
    while (u != edited) {
        unitTop += layout->lineCount() * h;
        if (unitTop >= bottom || !m_layout.Next(u))
            return; // below what is shown
        layout = m_layout.Layout(u);
    }
    auto rowOf = [](const QTextLayout& l, qsizetype pos) {
        const QTextLine line = l.lineForTextPosition(int(pos));
        return line.isValid() ? line.lineNumber() : l.lineCount() - 1;
    };
    const int row = rowOf(*layout, at - u.start);
    int first = row;
    if (row > 0) {
        const qsizetype rowStart = u.start + layout->lineAt(row).textStart();
        const QString lead = m_doc.Mid(rowStart, at - rowStart);
        if (!lead.contains(u' ') && !lead.contains(u'\t'))
            first = row - 1;
    }
    int last = layout->lineCount(); // rows [first, last) change; lineCount: to the bottom
    const QTextLayout& old = *before.layout;
    if (edited.start == before.unit.start && edited.end == before.unit.end + delta) {
        last = layout->lineCount() - 1;
        for (int k = row + 1; k < layout->lineCount() && k < old.lineCount(); ++k) {
            if (layout->lineAt(k).textStart() == old.lineAt(k).textStart() + delta) {
                last = k - 1;
                break;
            }
        }
        if (layout->lineCount() != old.lineCount() && last == layout->lineCount() - 1)
            last = layout->lineCount(); // the lines below move
    }
    const qsizetype caret = m_session.Caret();
    const int oldCaretRow = before.caret >= before.unit.start && before.caret <= before.unit.end
                                ? rowOf(old, before.caret - before.unit.start)
                                : row;
    const int caretRow = caret >= u.start && caret <= u.end ? rowOf(*layout, caret - u.start) : row;
    first = std::min({first, oldCaretRow, caretRow});
    const qreal from = std::max<qreal>(0, unitTop + first * h);
    const qreal to = last >= layout->lineCount()
                         ? bottom
                         : std::min(bottom, unitTop + (std::max({last, oldCaretRow, caretRow}) + 1) * h + 1);
    viewport->update(QRectF(0, from, viewport->width(), to - from).toAlignedRect());
}

} // namespace quillet::textbox
