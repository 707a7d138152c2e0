// The grid of the mail window: rows and the fixed header row, cells, the selection by
// program, mouse and keys, scrolling, and what a screen reader is told.
#include "ui/Grid.h"

#include "ui/Twips.h"

#include <QAccessible>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

using namespace quillet;

namespace {

// A grid like the mail window's: four columns, a header and `messages` rows below it.
std::unique_ptr<Grid> makeGrid(int messages)
{
    auto g = std::make_unique<Grid>();
    g->SetCols(4);
    g->SetRows(messages + 2);
    for (int c = 0; c < 4; ++c)
        g->SetColWidth(c, 900);
    g->SetRow(0);
    const QStringList titles{"Date", "Time", "Sender", "Subject"};
    for (int c = 0; c < 4; ++c) {
        g->SetCol(c);
        g->SetText(titles[c]);
    }
    for (int r = 1; r <= messages; ++r) {
        g->SetRow(r);
        for (int c = 0; c < 4; ++c) {
            g->SetCol(c);
            g->SetText(QStringLiteral("r%1c%2").arg(r).arg(c));
        }
    }
    g->resize(Twips(4 * 900 + 5 * 15), Twips(6 * g->RowHeight(0) + 6 * 15));
    g->show();
    return g;
}

QList<int> selection(const Grid& g)
{
    return {g.SelStartRow(), g.SelEndRow(), g.SelStartCol(), g.SelEndCol()};
}

} // namespace

class TestGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsAndFixedRows()
    {
        Grid g;
        QCOMPARE(g.Rows(), 2);
        QCOMPARE(g.FixedRows(), 1);
        g.SetCols(4);
        g.SetRow(1);
        g.SetCol(3);
        g.SetText(QStringLiteral("kept?"));
        // One row left: it can no longer be fixed, and the current cell and the selection
        // move into it.
        g.SetRows(1);
        QCOMPARE(g.FixedRows(), 0);
        QCOMPARE(g.Row(), 0);
        QCOMPARE(selection(g), (QList<int>{0, 0, 0, 0}));
        g.SetRows(4);
        g.SetFixedRows(1);
        QCOMPARE(g.FixedRows(), 1);
        QCOMPARE(g.TextAt(1, 3), QString());
        QCOMPARE(g.TextAt(9, 9), QString());
        // Row 0 is a real row: its cells are read and written like any other.
        g.SetRow(0);
        g.SetCol(2);
        g.SetText(QStringLiteral("Sender"));
        QCOMPARE(g.Text(), QStringLiteral("Sender"));
        QCOMPARE(g.TextAt(0, 2), QStringLiteral("Sender"));
        g.SetFixedRows(7);
        QCOMPARE(g.FixedRows(), 3);
    }

    void selectionByProgram()
    {
        Grid g;
        g.SetCols(4);
        g.SetRows(6);
        QSignalSpy changes(&g, &Grid::SelChange);
        g.SetSelStartRow(3);
        QCOMPARE(selection(g), (QList<int>{3, 3, 0, 0}));
        g.SetSelEndCol(3);
        QCOMPARE(selection(g), (QList<int>{3, 3, 0, 3}));
        QCOMPARE(changes.count(), 2);
        // The same values again are no change.
        g.SetSelStartRow(3);
        g.SetSelEndCol(3);
        QCOMPARE(changes.count(), 2);
        // Setting the current cell does not move the selection.
        g.SetRow(5);
        g.SetCol(1);
        QCOMPARE(selection(g), (QList<int>{3, 3, 0, 3}));
        QCOMPARE(changes.count(), 2);
    }

    void selectionByMouse()
    {
        auto g = makeGrid(3);
        QSignalSpy changes(g.get(), &Grid::SelChange);
        QSignalSpy clicks(g.get(), &Grid::Click);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(2, 1).center());
        QCOMPARE(selection(*g), (QList<int>{2, 2, 1, 1}));
        QCOMPARE(g->Row(), 2);
        QCOMPARE(g->Col(), 1);
        QCOMPARE(clicks.count(), 1);
        QVERIFY(changes.count() >= 1);

        // Dragging widens the selection; shift-click extends from the anchor.
        QTest::mousePress(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 0).center());
        QMouseEvent move(QEvent::MouseMove, g->CellRect(3, 2).center(),
                         g->viewport()->mapToGlobal(g->CellRect(3, 2).center()), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(g->viewport(), &move);
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, g->CellRect(3, 2).center());
        QCOMPARE(selection(*g), (QList<int>{1, 3, 0, 2}));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ShiftModifier, g->CellRect(2, 3).center());
        QCOMPARE(selection(*g), (QList<int>{1, 2, 0, 3}));

        // The fixed header and the space below the rows select nothing and raise no Click.
        clicks.clear();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(0, 1).center());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(5, g->viewport()->height() - 2));
        QCOMPARE(selection(*g), (QList<int>{1, 2, 0, 3}));
        QCOMPARE(clicks.count(), 0);
    }

    void selectionByKeys()
    {
        auto g = makeGrid(3);
        g->setFocus();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 0).center());
        QTest::keyClick(g.get(), Qt::Key_Down);
        QCOMPARE(selection(*g), (QList<int>{2, 2, 0, 0}));
        QTest::keyClick(g.get(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(g.get(), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(selection(*g), (QList<int>{2, 3, 0, 1}));
        // The header cannot be reached; the last row is the bottom.
        QTest::keyClick(g.get(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(g.get(), Qt::Key_Up);
        QCOMPARE(selection(*g), (QList<int>{1, 1, 0, 0}));
        QTest::keyClick(g.get(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(g.get(), Qt::Key_Down);
        QCOMPARE(selection(*g), (QList<int>{4, 4, 3, 3}));
    }

    void keysStartFromTheSelection()
    {
        // Filling the cells left the current cell at the last one; nothing is chosen yet.
        auto g = makeGrid(3);
        g->SetSelStartRow(0);
        g->SetSelEndRow(0);
        QCOMPARE(g->Row(), 3);
        g->setFocus();
        QTest::keyClick(g.get(), Qt::Key_Down);
        QCOMPARE(selection(*g), (QList<int>{1, 1, 0, 0}));
        // A selection made by the program is where the keys go on from.
        g->SetRow(3);
        g->SetSelStartRow(2);
        g->SetSelEndRow(2);
        QTest::keyClick(g.get(), Qt::Key_Down);
        QCOMPARE(selection(*g), (QList<int>{3, 3, 0, 0}));
    }

    void scrollingKeepsTheHeader()
    {
        auto g = makeGrid(40);
        QVERIFY(g->verticalScrollBar()->maximum() > 0);
        g->setFocus();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 0).center());
        QTest::keyClick(g.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(g->SelStartRow(), 41);
        QVERIFY(g->TopRow() > 1);
        QVERIFY(!g->CellRect(41, 0).isEmpty());
        QVERIFY(g->CellRect(1, 0).isEmpty());
        // The header stays at the top, and a click lands on the row drawn under it.
        QCOMPARE(g->CellRect(0, 0).top(), 0);
        const int top = g->TopRow();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(top, 2).center());
        QCOMPARE(g->SelStartRow(), top);
        QCOMPARE(g->TextAt(top, 2), QStringLiteral("r%1c2").arg(top));
        // The picture is drawn without trouble at every scroll position.
        for (int v = 0; v <= g->verticalScrollBar()->maximum(); v += 7) {
            g->verticalScrollBar()->setValue(v);
            QVERIFY(!g->grab().isNull());
        }
    }

    void cutCellsShowTheirWholeTextOnHover()
    {
        auto g = makeGrid(2);
        g->SetRow(1);
        g->SetCol(3);
        const QString subject = QStringLiteral("<b>A subject</b> far too long for its column & more");
        g->SetText(subject);
        const QRect cell = g->CellRect(1, 3);
        QHelpEvent hover(QEvent::ToolTip, cell.center(), g->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(g->viewport(), &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY(QToolTip::text().contains(subject.toHtmlEscaped()));
        QVERIFY(!QToolTip::text().contains(QStringLiteral("<b>")));

        const QRect shortCell = g->CellRect(2, 0);
        QHelpEvent hoverShort(QEvent::ToolTip, shortCell.center(), g->viewport()->mapToGlobal(shortCell.center()));
        QCoreApplication::sendEvent(g->viewport(), &hoverShort);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void screenReadersSeeATable()
    {
        auto g = makeGrid(3);
        g->setAccessibleName(QStringLiteral("Unread messages"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(g.get());
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Table);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Unread messages"));
        QAccessibleTableInterface* table = iface->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(table->columnCount(), 4);
        QCOMPARE(table->columnDescription(2), QStringLiteral("Sender"));
        QAccessibleInterface* cell = table->cellAt(1, 2);
        QVERIFY(cell);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("r2c2"));
        QCOMPARE(cell->parent(), iface);
        QCOMPARE(iface->indexOfChild(cell), 2 * 4 + 2);
        QAccessibleTableCellInterface* c = cell->tableCellInterface();
        QVERIFY(c);
        QCOMPARE(c->rowIndex(), 1);
        QCOMPARE(c->columnIndex(), 2);
        QCOMPARE(c->columnHeaderCells().value(0)->text(QAccessible::Name), QStringLiteral("Sender"));
        QCOMPARE(iface->child(1)->role(), QAccessible::ColumnHeader);

        // Selecting a row through the screen reader selects it in the grid, and back.
        QVERIFY(table->selectRow(2));
        QCOMPARE(selection(*g), (QList<int>{3, 3, 0, 3}));
        QCOMPARE(table->selectedRows(), QList<int>{2});
        QVERIFY(table->cellAt(2, 0)->tableCellInterface()->isSelected());
        QVERIFY(!table->cellAt(1, 0)->tableCellInterface()->isSelected());

        // A grid with fewer rows drops the cells it no longer has.
        g->SetRows(2);
        QCOMPARE(table->rowCount(), 1);
        QVERIFY(!table->cellAt(3, 0));
    }
};

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
