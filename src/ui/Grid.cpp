#include "ui/Grid.h"

#include "ui/Twips.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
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

class GridCellAccessible;

// Screen readers see the grid as a table: the scrollable rows are its rows, the fixed rows
// its column headers.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(Grid* grid)
        : QAccessibleWidget(grid, QAccessible::Table)
    {
    }
    ~GridAccessible() override { dropCells(); }

    Grid* grid() const { return static_cast<Grid*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    int childCount() const override { return grid()->Rows() * grid()->Cols(); }
    QAccessibleInterface* child(int index) const override
    {
        const int cols = grid()->Cols();
        if (index < 0 || cols == 0 || index >= childCount())
            return nullptr;
        return cell(index / cols, index % cols);
    }
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = grid()->viewport()->mapFromGlobal(QPoint(x, y));
        const auto [row, col] = grid()->CellAt(local);
        return row < 0 ? nullptr : cell(row, col);
    }

    QAccessibleInterface* cell(int row, int col) const;
    void dropCells()
    {
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override { return cell(row + grid()->FixedRows(), column); }
    int columnCount() const override { return grid()->Cols(); }
    int rowCount() const override { return grid()->Rows() - grid()->FixedRows(); }
    QString columnDescription(int column) const override
    {
        return grid()->FixedRows() > 0 ? grid()->TextAt(0, column) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedCellCount() const override { return selectedRowCount() * selectedColumnCount(); }
    int selectedColumnCount() const override { return grid()->SelEndCol() - grid()->SelStartCol() + 1; }
    int selectedRowCount() const override
    {
        const int fixed = grid()->FixedRows();
        const int top = std::max(grid()->SelStartRow(), fixed);
        return std::max(0, grid()->SelEndRow() - top + 1);
    }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        const int top = std::max(grid()->SelStartRow(), grid()->FixedRows());
        for (int r = top; r <= grid()->SelEndRow(); ++r)
            for (int c = grid()->SelStartCol(); c <= grid()->SelEndCol(); ++c)
                cells.append(cell(r, c));
        return cells;
    }
    QList<int> selectedColumns() const override
    {
        QList<int> cols;
        if (selectedRowCount() == rowCount())
            for (int c = grid()->SelStartCol(); c <= grid()->SelEndCol(); ++c)
                cols.append(c);
        return cols;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        if (selectedColumnCount() == columnCount()) {
            const int fixed = grid()->FixedRows();
            for (int r = std::max(grid()->SelStartRow(), fixed); r <= grid()->SelEndRow(); ++r)
                rows.append(r - fixed);
        }
        return rows;
    }
    bool isColumnSelected(int column) const override { return selectedColumns().contains(column); }
    bool isRowSelected(int row) const override { return selectedRows().contains(row); }
    bool selectRow(int row) override
    {
        const int r = row + grid()->FixedRows();
        if (r < grid()->FixedRows() || r >= grid()->Rows())
            return false;
        grid()->SetSelStartRow(r);
        grid()->SetSelEndRow(r);
        grid()->SetSelStartCol(0);
        grid()->SetSelEndCol(grid()->Cols() - 1);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { const_cast<GridAccessible*>(this)->dropCells(); }

private:
    mutable QHash<int, QAccessible::Id> m_cells; // row * 65536 + col
};

class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridCellAccessible(Grid* grid, int row, int col)
        : m_grid(grid)
        , m_row(row)
        , m_col(col)
    {
    }

    bool isValid() const override { return m_grid && m_row < m_grid->Rows() && m_col < m_grid->Cols(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_grid); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name || t == QAccessible::Value)
            return m_grid->TextAt(m_row, m_col);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_grid->CellRect(m_row, m_col);
        return r.isEmpty() ? QRect() : QRect(m_grid->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override
    {
        return isValid() && m_row < m_grid->FixedRows() ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        const bool fixed = m_row < m_grid->FixedRows();
        s.selectable = !fixed;
        s.selected = !fixed && isSelected();
        s.focusable = !fixed;
        s.focused = m_grid->hasFocus() && m_row == m_grid->Row() && m_col == m_grid->Col();
        s.invisible = m_grid->CellRect(m_row, m_col).isEmpty();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    int columnExtent() const override { return 1; }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        QList<QAccessibleInterface*> headers;
        if (isValid() && m_row >= m_grid->FixedRows() && m_grid->FixedRows() > 0)
            if (auto* table = static_cast<GridAccessible*>(parent()))
                headers.append(table->cell(0, m_col));
        return headers;
    }
    int columnIndex() const override { return m_col; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int rowIndex() const override { return isValid() ? m_row - m_grid->FixedRows() : -1; }
    bool isSelected() const override
    {
        return isValid() && m_row >= m_grid->SelStartRow() && m_row <= m_grid->SelEndRow() &&
               m_col >= m_grid->SelStartCol() && m_col <= m_grid->SelEndCol();
    }
    QAccessibleInterface* table() const override { return parent(); }

    int row() const { return m_row; }
    int col() const { return m_col; }

private:
    QPointer<Grid> m_grid;
    int m_row;
    int m_col;
};

int GridAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child || child->parent() != this)
        return -1;
    const auto* c = static_cast<const GridCellAccessible*>(child);
    return c->row() * grid()->Cols() + c->col();
}

QAccessibleInterface* GridAccessible::cell(int row, int col) const
{
    if (row < 0 || col < 0 || row >= grid()->Rows() || col >= grid()->Cols())
        return nullptr;
    const int key = row * 65536 + col;
    auto it = m_cells.constFind(key);
    if (it != m_cells.constEnd())
        return QAccessible::accessibleInterface(*it);
    auto* iface = new GridCellAccessible(grid(), row, col);
    m_cells.insert(key, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

QAccessibleInterface* gridAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("quillet::Grid") && object && object->isWidgetType())
        return new GridAccessible(static_cast<Grid*>(object));
    return nullptr;
}

void notifyModelReset(Grid* grid)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(grid, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
    if (auto* iface = QAccessible::queryAccessibleInterface(grid))
        if (auto* table = iface->tableInterface())
            table->modelChange(&event);
}

} // namespace

Grid::Grid(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(gridAccessibleFactory);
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
    m_colWidths = QVector<int>(2, 1200);
    m_rowHeights = QVector<int>(2, 0);
    updateScrollBars();
}

Grid::~Grid() = default;

void Grid::SetRows(int rows)
{
    rows = std::max(rows, 1);
    if (rows == Rows())
        return;
    m_cells.resize(rows);
    for (auto& row : m_cells)
        row.resize(Cols());
    m_rowHeights.resize(rows);
    clampState();
    notifyModelReset(this);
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
    m_colWidths.resize(cols, 1200);
    clampState();
    notifyModelReset(this);
    updateScrollBars();
    viewport()->update();
}

void Grid::SetFixedRows(int rows)
{
    rows = std::clamp(rows, 0, Rows() - 1);
    if (rows == m_fixedRows)
        return;
    m_fixedRows = rows;
    notifyModelReset(this);
    updateScrollBars();
    viewport()->update();
}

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

int Grid::RowHeight(int row) const
{
    if (row < 0 || row >= Rows())
        return 0;
    if (m_rowHeights[row] > 0)
        return m_rowHeights[row];
    // A row fits one line of the grid's font with a little room above and below.
    return (fontMetrics().height() + 2 * kCellPadding) * TwipsPerPixel;
}

void Grid::SetRowHeight(int row, int twips)
{
    if (row < 0 || row >= Rows())
        return;
    m_rowHeights[row] = std::max(twips, 1);
    updateScrollBars();
    viewport()->update();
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
    return m_fixedRows + verticalScrollBar()->value();
}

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
    setSelection(Range{m_anchorRow, m_anchorCol, row, col});
    if (QAccessible::isActive() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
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
    for (int r = Rows() - 1; r >= m_fixedRows; --r) {
        used += rowPixels(r) + m_lineWidth;
        if (used > available)
            break;
        ++fit;
    }
    const int scrollable = Rows() - m_fixedRows;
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
    viewport()->update();
}

bool Grid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateScrollBars();
    if (event->type() == QEvent::ToolTip) {
        // A cell cut off at its edge shows its whole text when the mouse rests on it.
        auto* help = static_cast<QHelpEvent*>(event);
        const auto [row, col] = CellAt(help->pos());
        const QString text = TextAt(row, col);
        const QRect cell = CellRect(row, col);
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
    const int width = std::min(contentWidth() - horizontalScrollBar()->value(), viewport()->width());

    auto paintRow = [&](int row, int y) {
        const int h = rowPixels(row);
        const bool fixed = row < m_fixedRows;
        int x = -horizontalScrollBar()->value();
        for (int c = 0; c < Cols(); ++c) {
            const int w = colPixels(c);
            const QRect cell(x, y, w, h);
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
    if (row >= m_fixedRows)
        selectFromUser(row, col, true);
}

void Grid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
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
    if (navigation && (!atSelection || row < m_fixedRows)) {
        if (m_sel.top < m_fixedRows) {
            selectFromUser(m_fixedRows, 0, false);
            return;
        }
        row = m_sel.top;
        col = m_sel.left;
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
