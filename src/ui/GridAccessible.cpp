/*
 * Presents a Grid to Qt's accessibility layer as a table whose cells are made on request. The
 * table hands each new cell to Qt's interface cache and keeps only its id, so repeated queries
 * reach the same object until a model change or the table's end deletes it. Children are numbered
 * over all grid rows, fixed ones included, while the table interface counts from the first
 * scrollable row, so FixedRows() is added or subtracted where the two meet. Text, geometry and
 * selection are read from the Grid at each query.
 */
#include "ui/GridAccessible.h"

#include "ui/Grid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include <algorithm>

namespace quillet {

namespace {

class GridCellAccessible;

// Screen readers see the grid as a table: the scrollable rows are its rows, the fixed rows
// its column headers.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(Grid* grid)
        : QAccessibleWidget(grid, QAccessible::Table)
    {
    }
    // The cells live in Qt's cache, not in this object, so they would outlive the table if it did
    // not delete them here.
    ~GridAccessible() override { dropCells(); }

    Grid* grid() const { return static_cast<Grid*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast to the table base happens before the pointer becomes void*, because the second
        // base lies at another address than the first.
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
        // Children run row by row: with 3 columns, index 7 is row 2, column 1. indexOfChild() is
        // the inverse.
        return cell(index / cols, index % cols);
    }
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Qt passes screen coordinates, while CellAt() is given viewport ones.
        const QPoint local = grid()->viewport()->mapFromGlobal(QPoint(x, y));
        const auto [row, col] = grid()->CellAt(local);
        return row < 0 ? nullptr : cell(row, col);
    }

    // Takes a grid row, which counts the fixed rows, unlike cellAt().
    QAccessibleInterface* cell(int row, int col) const;
    void dropCells()
    {
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        // Without this, cell() would find the old keys and look up ids whose interfaces are gone.
        m_cells.clear();
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // With one fixed row, table row 0 is grid row 1.
    QAccessibleInterface* cellAt(int row, int column) const override { return cell(row + grid()->FixedRows(), column); }
    int columnCount() const override { return grid()->Cols(); }
    int rowCount() const override { return grid()->Rows() - grid()->FixedRows(); }
    QString columnDescription(int column) const override
    {
        return grid()->FixedRows() > 0 ? grid()->TextAt(0, column) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    // The product is enough because the selection is a single rectangle.
    int selectedCellCount() const override { return selectedRowCount() * selectedColumnCount(); }
    int selectedColumnCount() const override { return grid()->SelEndCol() - grid()->SelStartCol() + 1; }
    int selectedRowCount() const override
    {
        const int fixed = grid()->FixedRows();
        const int top = std::max(grid()->SelStartRow(), fixed);
        // Both ends are inclusive, hence the 1. A selection inside the fixed rows would give zero
        // or less: with 2 fixed rows and end row 0 the sum is 0 - 2 + 1 = -1, reported as 0.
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
        // A column counts as selected only when the selection covers all scrollable rows;
        // selectedRows() applies the same rule across the columns.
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
        // A negative table row lands below FixedRows() and is refused, so a header row cannot be
        // selected this way.
        if (r < grid()->FixedRows() || r >= grid()->Rows())
            return false;
        // All four edges are set, so the row replaces the earlier selection instead of extending
        // it.
        grid()->SetSelStartRow(r);
        grid()->SetSelEndRow(r);
        grid()->SetSelStartCol(0);
        grid()->SetSelEndCol(grid()->Cols() - 1);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Drops the cells whatever the event reports, as their stored positions may no longer fit. A
    // second call finds the hash empty and does nothing.
    void modelChange(QAccessibleTableModelChangeEvent*) override { const_cast<GridAccessible*>(this)->dropCells(); }

private:
    // Mutable because cell() is const yet fills it on demand.
    mutable QHash<int, QAccessible::Id> m_cells; // row * 65536 + col
};

// One cell, known by its grid row and column. It holds no text or state, so it stays current while
// the grid's contents change.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridCellAccessible(Grid* grid, int row, int col)
        : m_grid(grid)
        , m_row(row)
        , m_col(col)
    {
    }

    // Turns false when the grid is destroyed or shrinks past this position; the text, geometry and
    // state queries test it first.
    bool isValid() const override { return m_grid && m_row < m_grid->Rows() && m_col < m_grid->Cols(); }
    // A cell has no QObject behind it, which is why it is registered by hand and found again by
    // id.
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
        // An empty rectangle means the cell is not on display; state() reports it as invisible by
        // the same test.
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
        // isSelected() looks at the rectangle alone, so fixed rows inside it are excluded here.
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
        // Header cells get no header of their own. The header is taken from grid row 0 even if
        // several rows are fixed, as in columnDescription().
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
    // Clears itself when the grid is destroyed, so a cell that outlasts it does not hold a
    // dangling pointer.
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
    // Row 2, column 3 gives 131075. Keys stay distinct while columns number at most 65536, and fit
    // an int while rows number at most 32768.
    const int key = row * 65536 + col;
    auto it = m_cells.constFind(key);
    if (it != m_cells.constEnd())
        return QAccessible::accessibleInterface(*it);
    auto* iface = new GridCellAccessible(grid(), row, col);
    // From here Qt's cache owns the cell; it is freed by id in dropCells().
    m_cells.insert(key, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

} // namespace

QAccessibleInterface* GridAccessibleFactory(const QString& className, QObject* object)
{
    // The name must match the class name in Grid's meta-object, namespace included. Null for other
    // classes lets Qt try its other factories.
    if (className == QLatin1String("quillet::Grid") && object && object->isWidgetType())
        return new GridAccessible(static_cast<Grid*>(object));
    return nullptr;
}

void NotifyGridModelReset(Grid* grid)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(grid, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
    // Drops the cells by a direct call. If the update above already led to modelChange(), this one
    // finds nothing left.
    if (auto* iface = QAccessible::queryAccessibleInterface(grid))
        if (auto* table = iface->tableInterface())
            table->modelChange(&event);
}

} // namespace quillet
