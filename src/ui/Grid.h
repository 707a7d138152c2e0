#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QVector>

namespace quillet {

// The grid control of the mail window: a table of plain-text cells whose first FixedRows rows
// are fixed (row 0 is the header, a real row addressed like any other) and stay on top while
// the rest scrolls. Row and Col name the current cell that Text reads and writes; the
// selection is a rectangle of its own (SelStartRow..SelEndRow, SelStartCol..SelEndCol), set by
// the mouse and the keys on the rows below the fixed ones, or by the program. Widths and
// heights are in twips; the grid line width is in pixels.
class Grid : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(int Rows READ Rows WRITE SetRows)
    Q_PROPERTY(int Cols READ Cols WRITE SetCols)
    Q_PROPERTY(int FixedRows READ FixedRows WRITE SetFixedRows)
    Q_PROPERTY(int Row READ Row WRITE SetRow)
    Q_PROPERTY(int Col READ Col WRITE SetCol)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(int SelStartRow READ SelStartRow WRITE SetSelStartRow)
    Q_PROPERTY(int SelEndRow READ SelEndRow WRITE SetSelEndRow)
    Q_PROPERTY(int SelStartCol READ SelStartCol WRITE SetSelStartCol)
    Q_PROPERTY(int SelEndCol READ SelEndCol WRITE SetSelEndCol)
    Q_PROPERTY(int GridLineWidth READ GridLineWidth WRITE SetGridLineWidth)

public:
    // Pixels between a cell's line and its text, on either side.
    static constexpr int TextPadding = 2;

    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    int Rows() const { return int(m_cells.size()); }
    // Fewer rows drop the cells below; FixedRows, Row and the selection shrink to fit.
    void SetRows(int rows);
    int Cols() const { return int(m_colWidths.size()); }
    void SetCols(int cols);
    int FixedRows() const { return m_fixedRows; }
    // At most Rows - 1, so one row is always left to select.
    void SetFixedRows(int rows);

    int Row() const { return m_row; }
    void SetRow(int row);
    int Col() const { return m_col; }
    void SetCol(int col);
    // The text of the current cell.
    QString Text() const { return TextAt(m_row, m_col); }
    void SetText(const QString& text);
    QString TextAt(int row, int col) const;

    int ColWidth(int col) const;
    void SetColWidth(int col, int twips);
    int RowHeight(int row) const;
    int GridLineWidth() const { return m_lineWidth; }
    void SetGridLineWidth(int pixels);

    int SelStartRow() const { return m_sel.top; }
    int SelEndRow() const { return m_sel.bottom; }
    int SelStartCol() const { return m_sel.left; }
    int SelEndCol() const { return m_sel.right; }
    void SetSelStartRow(int row);
    void SetSelEndRow(int row);
    void SetSelStartCol(int col);
    void SetSelEndCol(int col);

    // The first scrollable row shown below the fixed rows.
    int TopRow() const;

    // Geometry of a cell in viewport pixels (empty when scrolled out of view), and the cell at
    // a viewport point (-1, -1 outside every cell).
    QRect CellRect(int row, int col) const;
    QPair<int, int> CellAt(QPoint pos) const;

Q_SIGNALS:
    // The selection changed, by the user or the program.
    void SelChange();
    // A click on a cell that can be selected.
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Range {
        int top = 0;
        int left = 0;
        int bottom = 0;
        int right = 0;
    };

    int rowPixels(int row) const;
    int colPixels(int col) const;
    int fixedHeight() const;
    int contentWidth() const;
    void setSelection(Range range);
    void selectFromUser(int row, int col, bool extend);
    void ensureVisible(int row);
    void updateScrollBars();
    void clampState();

    QVector<QVector<QString>> m_cells;
    QVector<int> m_colWidths; // twips
    int m_fixedRows = 1;
    int m_lineWidth = 1;
    int m_row = 1;
    int m_col = 0;
    Range m_sel{1, 0, 1, 0};
    int m_anchorRow = 1;
    int m_anchorCol = 0;
    bool m_dragging = false;
    bool m_pressOnCell = false;
};

} // namespace quillet
