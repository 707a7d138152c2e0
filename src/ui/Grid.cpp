/*
 * Draws and runs a scrolling table of text cells, with its own geometry, selection, mouse and
 * keyboard handling. CellRect, CellAt, paintEvent and the scrolling code each add up cell sizes
 * and line widths in the same way, so a change to the spacing must reach them all. Mouse and keys
 * pass through selectFromUser, which clamps, scrolls and then calls setSelection; the program's
 * selection setters end there too, and it is the place that emits SelChange. The cell that Text
 * uses is kept apart from the selection, so the two can differ.
 */
#include "ui/Grid.h"

#include "ui/GridAccessible.h"
#include "ui/Twips.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace quillet {

namespace {

constexpr int kCellPadding = Grid::TextPadding;

} // namespace

Grid::Grid(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(GridAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // A grid starts as two rows and two columns, the first row fixed.
    m_cells = QVector<QVector<QString>>(2, QVector<QString>(2));
    // The members' defaults select row 1, column 0, which this starting size makes a valid cell.
    m_colWidths = QVector<int>(2, 1200);
    updateScrollBars();
}

Grid::~Grid() = default;

void Grid::SetRows(int rows)
{
    rows = std::max(rows, 1);
    if (rows == Rows())
        return;
    m_cells.resize(rows);
    // Rows added by resize are empty vectors and need Cols() cells before they can be indexed.
    for (auto& row : m_cells)
        row.resize(Cols());
    // This follows the resizing because it clamps against the new Rows() and Cols(). It may emit
    // SelChange.
    clampState();
    NotifyGridModelReset(this);
    updateScrollBars();
    viewport()->update();
}

void Grid::SetCols(int cols)
{
    cols = std::max(cols, 1);
    if (cols == Cols())
        return;
    for (auto& row : m_cells)
        row.resize(cols);
    // Cols() is the length of this vector, so it must keep the same length as each row of m_cells.
    m_colWidths.resize(cols, 1200);
    clampState();
    NotifyGridModelReset(this);
    updateScrollBars();
    viewport()->update();
}

void Grid::SetFixedRows(int rows)
{
    rows = std::clamp(rows, 0, Rows() - 1);
    if (rows == m_fixedRows)
        return;
    // The selection is left alone and may now lie in fixed rows; paintEvent does not highlight it
    // there, and the next navigation key selects the first row below them.
    m_fixedRows = rows;
    NotifyGridModelReset(this);
    updateScrollBars();
    viewport()->update();
}

// Pulls stored indexes back into a table that shrank: when 5 rows become 3, a selection of rows 3
// to 4 becomes row 2 alone. A fixed row count lowered here is not restored when rows are added
// again.
void Grid::clampState()
{
    m_fixedRows = std::min(m_fixedRows, Rows() - 1);
    m_row = std::min(m_row, Rows() - 1);
    m_col = std::min(m_col, Cols() - 1);
    m_anchorRow = std::min(m_anchorRow, Rows() - 1);
    m_anchorCol = std::min(m_anchorCol, Cols() - 1);
    Range r = m_sel;
    r.top = std::min(r.top, Rows() - 1);
    r.bottom = std::min(r.bottom, Rows() - 1);
    r.left = std::min(r.left, Cols() - 1);
    r.right = std::min(r.right, Cols() - 1);
    setSelection(r);
}

// Moves the cell that Text addresses and leaves selection and anchor alone, so a program can fill
// cells without causing SelChange.
void Grid::SetRow(int row)
{
    m_row = std::clamp(row, 0, Rows() - 1);
}

void Grid::SetCol(int col)
{
    m_col = std::clamp(col, 0, Cols() - 1);
}

void Grid::SetText(const QString& text)
{
    QString& cell = m_cells[m_row][m_col];
    if (cell == text)
        return;
    cell = text;
    // A row scrolled out of view has an empty rectangle, so nothing is repainted for it.
    viewport()->update(CellRect(m_row, m_col));
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(m_row);
        event.setLastRow(m_row);
        event.setFirstColumn(m_col);
        event.setLastColumn(m_col);
        QAccessible::updateAccessibility(&event);
    }
}

QString Grid::TextAt(int row, int col) const
{
    // Indexes out of range give an empty string, so the -1, -1 of CellAt can be passed straight
    // in.
    if (row < 0 || col < 0 || row >= Rows() || col >= Cols())
        return {};
    return m_cells[row][col];
}

int Grid::ColWidth(int col) const
{
    return col >= 0 && col < Cols() ? m_colWidths[col] : 0;
}

void Grid::SetColWidth(int col, int twips)
{
    if (col < 0 || col >= Cols())
        return;
    m_colWidths[col] = std::max(twips, 0);
    updateScrollBars();
    viewport()->update();
}

// The height is the same for each valid row: a font 16 pixels high gives 16 + 2 * 2 = 20 pixels,
// returned in twips.
int Grid::RowHeight(int row) const
{
    if (row < 0 || row >= Rows())
        return 0;
    // A row fits one line of the grid's font with a little room above and below.
    return (fontMetrics().height() + 2 * kCellPadding) * TwipsPerPixel;
}

void Grid::SetGridLineWidth(int pixels)
{
    m_lineWidth = std::clamp(pixels, 1, 10);
    updateScrollBars();
    viewport()->update();
}

int Grid::rowPixels(int row) const
{
    return Twips(RowHeight(row));
}

int Grid::colPixels(int col) const
{
    return Twips(ColWidth(col));
}

int Grid::fixedHeight() const
{
    int h = 0;
    for (int r = 0; r < m_fixedRows; ++r)
        h += rowPixels(r) + m_lineWidth;
    return h;
}

int Grid::contentWidth() const
{
    int w = 0;
    for (int c = 0; c < Cols(); ++c)
        w += colPixels(c) + m_lineWidth;
    return w;
}

int Grid::TopRow() const
{
    // The vertical bar counts rows, not pixels: with 1 fixed row and a value of 3, the top row is
    // 4.
    return m_fixedRows + verticalScrollBar()->value();
}

// Adds up the cells before the wanted one, each with its line; the result leaves out the cell's
// own line. Fixed rows ignore the vertical bar but move sideways with the others.
QRect Grid::CellRect(int row, int col) const
{
    if (row < 0 || col < 0 || row >= Rows() || col >= Cols())
        return {};
    int x = -horizontalScrollBar()->value();
    for (int c = 0; c < col; ++c)
        x += colPixels(c) + m_lineWidth;
    int y = 0;
    if (row < m_fixedRows) {
        for (int r = 0; r < row; ++r)
            y += rowPixels(r) + m_lineWidth;
    } else {
        if (row < TopRow())
            return {};
        y = fixedHeight();
        for (int r = TopRow(); r < row; ++r) {
            y += rowPixels(r) + m_lineWidth;
            if (y >= viewport()->height())
                return {};
        }
    }
    return QRect(x, y, colPixels(col), rowPixels(row));
}

// A cell's right and bottom lines count as part of it: unscrolled, with a first column of 80
// pixels and a 1-pixel line, x = 80 is column 0 and x = 81 is column 1. The viewport's bottom is
// not tested, so a point below it can name a row not yet scrolled in.
QPair<int, int> Grid::CellAt(QPoint pos) const
{
    int col = -1;
    int x = -horizontalScrollBar()->value();
    for (int c = 0; c < Cols(); ++c) {
        const int next = x + colPixels(c) + m_lineWidth;
        if (pos.x() >= x && pos.x() < next) {
            col = c;
            break;
        }
        x = next;
    }
    if (col < 0 || pos.y() < 0)
        return {-1, -1};
    int y = 0;
    for (int r = 0; r < m_fixedRows; ++r) {
        y += rowPixels(r) + m_lineWidth;
        if (pos.y() < y)
            return {r, col};
    }
    for (int r = TopRow(); r < Rows(); ++r) {
        y += rowPixels(r) + m_lineWidth;
        if (pos.y() < y)
            return {r, col};
    }
    return {-1, -1};
}

// Puts the corners in order, so a drag from row 5 up to row 3 is stored as 3 to 5. An unchanged
// selection returns without a signal. SelChange comes last, so a slot already reads the new
// values.
void Grid::setSelection(Range r)
{
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top == m_sel.top && r.bottom == m_sel.bottom && r.left == m_sel.left && r.right == m_sel.right)
        return;
    m_sel = r;
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Selection);
        QAccessible::updateAccessibility(&event);
    }
    Q_EMIT SelChange();
}

// A start beyond the end pulls the end along: with rows 2 to 4 selected, a start of 6 gives 6 to
// 6. The end setters mirror this, and setting both can emit SelChange twice.
void Grid::SetSelStartRow(int row)
{
    Range r = m_sel;
    r.top = std::clamp(row, 0, Rows() - 1);
    r.bottom = std::max(r.bottom, r.top);
    setSelection(r);
}

void Grid::SetSelEndRow(int row)
{
    Range r = m_sel;
    r.bottom = std::clamp(row, 0, Rows() - 1);
    r.top = std::min(r.top, r.bottom);
    setSelection(r);
}

void Grid::SetSelStartCol(int col)
{
    Range r = m_sel;
    r.left = std::clamp(col, 0, Cols() - 1);
    r.right = std::max(r.right, r.left);
    setSelection(r);
}

void Grid::SetSelEndCol(int col)
{
    Range r = m_sel;
    r.right = std::clamp(col, 0, Cols() - 1);
    r.left = std::min(r.left, r.right);
    setSelection(r);
}

// Callers may pass a cell past the edge; it is clamped to the rows below the fixed ones, which
// needs m_fixedRows to be less than Rows(). With extend the anchor stays, and the selection spans
// from it to the new cell.
void Grid::selectFromUser(int row, int col, bool extend)
{
    row = std::clamp(row, m_fixedRows, Rows() - 1);
    col = std::clamp(col, 0, Cols() - 1);
    m_row = row;
    m_col = col;
    if (!extend) {
        m_anchorRow = row;
        m_anchorCol = col;
    }
    ensureVisible(row);
    // The current cell and the scroll position are settled first, because a slot of SelChange may
    // read them.
    setSelection(Range{m_anchorRow, m_anchorCol, row, col});
    if (QAccessible::isActive() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        // Cells are numbered row by row, fixed rows included: row 2, column 1 of 3 columns is 2 *
        // 3 + 1 = 7.
        event.setChild(row * Cols() + col);
        QAccessible::updateAccessibility(&event);
    }
}

void Grid::ensureVisible(int row)
{
    if (row < m_fixedRows)
        return;
    QScrollBar* bar = verticalScrollBar();
    if (row < TopRow()) {
        bar->setValue(row - m_fixedRows);
        return;
    }
    // Scroll down until the row's bottom is inside the viewport.
    while (bar->value() < bar->maximum()) {
        // The sum is made afresh at each step because TopRow() moves with the bar. With 21 pixels
        // a row, 1 fixed row and a height of 100, row 5 ends at 126, then 105, then 84, which
        // fits.
        int y = fixedHeight();
        for (int r = TopRow(); r <= row; ++r)
            y += rowPixels(r) + m_lineWidth;
        if (y <= viewport()->height())
            break;
        bar->setValue(bar->value() + 1);
    }
}

void Grid::updateScrollBars()
{
    // Vertically the grid scrolls by whole rows, so the top row always shows complete.
    const int available = viewport()->height() - fixedHeight();
    int fit = 0;
    int used = 0;
    // Counts from the last row upwards how many fit. With 10 rows of 21 pixels, 1 of them fixed,
    // and a height of 100, 79 pixels remain and 3 rows fit, so the maximum is 9 - 3 = 6 and the
    // top row can reach 7.
    for (int r = Rows() - 1; r >= m_fixedRows; --r) {
        used += rowPixels(r) + m_lineWidth;
        if (used > available)
            break;
        ++fit;
    }
    const int scrollable = Rows() - m_fixedRows;
    // Counting at least one row as fitting keeps the top row within the table. setRange also pulls
    // back a value beyond the new maximum.
    verticalScrollBar()->setRange(0, std::max(0, scrollable - std::max(fit, 1)));
    verticalScrollBar()->setPageStep(std::max(fit, 1));
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
}

void Grid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void Grid::scrollContentsBy(int, int)
{
    // The viewport is repainted, not shifted, because the fixed rows stay in place and a vertical
    // step is a row, not a pixel.
    viewport()->update();
}

bool Grid::viewportEvent(QEvent* event)
{
    // Row height follows the font, so a new font changes how many rows fit.
    if (event->type() == QEvent::FontChange)
        updateScrollBars();
    if (event->type() == QEvent::ToolTip) {
        // A cell cut off at its edge shows its whole text when the mouse rests on it.
        auto* help = static_cast<QHelpEvent*>(event);
        const auto [row, col] = CellAt(help->pos());
        const QString text = TextAt(row, col);
        const QRect cell = CellRect(row, col);
        // Escaping makes markup characters in a cell appear literally in the rich-text tip.
        if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) > cell.width() - 2 * kCellPadding)
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
                                   QStringLiteral("</p>"),
                               viewport(), cell);
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void Grid::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QPalette& pal = palette();
    const QColor lineColour = pal.color(QPalette::Dark);
    const QColor fixedColour = pal.color(QPalette::Button);
    // The horizontal lines end here: content of 300 pixels scrolled by 50 in a viewport of 200
    // gives min(250, 200) = 200.
    const int width = std::min(contentWidth() - horizontalScrollBar()->value(), viewport()->width());

    auto paintRow = [&](int row, int y) {
        const int h = rowPixels(row);
        const bool fixed = row < m_fixedRows;
        int x = -horizontalScrollBar()->value();
        for (int c = 0; c < Cols(); ++c) {
            const int w = colPixels(c);
            const QRect cell(x, y, w, h);
            // Fixed rows are not shown as selected, even when the program's selection covers them.
            const bool selected =
                !fixed && row >= m_sel.top && row <= m_sel.bottom && c >= m_sel.left && c <= m_sel.right;
            QColor fill = fixed ? fixedColour : pal.color(QPalette::Base);
            QColor ink = fixed ? pal.color(QPalette::ButtonText) : pal.color(QPalette::Text);
            if (selected) {
                fill = pal.color(QPalette::Highlight);
                ink = pal.color(QPalette::HighlightedText);
            }
            p.fillRect(cell, fill);
            p.setPen(ink);
            // Cells show their text as it is, cut off at the cell's edge.
            p.drawText(cell.adjusted(kCellPadding, 0, -kCellPadding, 0),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_cells[row][c]);
            if (hasFocus() && row == m_row && c == m_col && selected) {
                QPen focusPen(ink, 1, Qt::DotLine);
                p.setPen(focusPen);
                p.drawRect(cell.adjusted(0, 0, -1, -1));
            }
            p.fillRect(QRect(x + w, y, m_lineWidth, h + m_lineWidth), lineColour);
            x += w + m_lineWidth;
        }
        p.fillRect(QRect(-horizontalScrollBar()->value(), y + h, width + horizontalScrollBar()->value(), m_lineWidth),
                   lineColour);
        return y + h + m_lineWidth;
    };

    int y = 0;
    for (int r = 0; r < m_fixedRows; ++r)
        y = paintRow(r, y);
    p.setClipRect(QRect(0, y, viewport()->width(), viewport()->height() - y));
    for (int r = TopRow(); r < Rows() && y < viewport()->height(); ++r)
        y = paintRow(r, y);
}

void Grid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const auto [row, col] = CellAt(event->position().toPoint());
    // Outside the cells the row is -1, so empty space fails the same test as a fixed row.
    m_pressOnCell = row >= m_fixedRows;
    if (!m_pressOnCell)
        return;
    m_dragging = true;
    selectFromUser(row, col, event->modifiers() & Qt::ShiftModifier);
}

void Grid::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const auto [row, col] = CellAt(event->position().toPoint());
    // A drag over a fixed row or empty space keeps the last selection. Below the viewport CellAt
    // can still find a row, and selecting it scrolls the grid.
    if (row >= m_fixedRows)
        selectFromUser(row, col, true);
}

void Grid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    // The press has already made the selection, so a Click slot can read it. The release may be
    // over another cell.
    if (m_pressOnCell && rect().contains(event->position().toPoint())) {
        m_pressOnCell = false;
        Q_EMIT Click();
    }
}

void Grid::keyPressEvent(QKeyEvent* event)
{
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const int page = std::max(1, verticalScrollBar()->pageStep());
    int row = m_row;
    int col = m_col;
    // The keys move from the cell the user is at. When the program has put the current cell
    // elsewhere (filling cells moves it), they start from the selection instead, and when
    // nothing below the fixed rows is selected, the first key selects the first row there.
    const bool atSelection = row >= m_sel.top && row <= m_sel.bottom && col >= m_sel.left && col <= m_sel.right;
    const bool navigation = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                            event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
                            event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown ||
                            event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    // If rows 4 to 6 are selected while the program has left the current cell in row 0, Down
    // starts from row 4 and goes to row 5.
    if (navigation && (!atSelection || row < m_fixedRows)) {
        if (m_sel.top < m_fixedRows) {
            selectFromUser(m_fixedRows, 0, false);
            return;
        }
        row = m_sel.top;
        col = m_sel.left;
        // Moving the anchor too makes a Shift key extend from this corner, not from an older one.
        m_anchorRow = row;
        m_anchorCol = col;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_Left:
        --col;
        break;
    case Qt::Key_Right:
        ++col;
        break;
    case Qt::Key_PageUp:
        // The row may go below zero here; selectFromUser clamps it.
        row -= page;
        break;
    case Qt::Key_PageDown:
        row += page;
        break;
    case Qt::Key_Home:
        col = 0;
        if (event->modifiers() & Qt::ControlModifier)
            row = m_fixedRows;
        break;
    case Qt::Key_End:
        col = Cols() - 1;
        if (event->modifiers() & Qt::ControlModifier)
            row = Rows() - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (Rows() <= m_fixedRows)
        return;
    selectFromUser(row, col, extend);
}

} // namespace quillet
