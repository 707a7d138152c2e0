#pragma once

#include <QString>

class QAccessibleInterface;
class QObject;

namespace quillet {

class Grid;

// Screen readers see the grid as a table: the scrollable rows are its rows, the fixed rows its
// column headers, and each cell an accessible of its own.

// The accessibility factory for Grid, installed by the first grid made.
QAccessibleInterface* GridAccessibleFactory(const QString& className, QObject* object);
// Tells screen readers that the grid's rows or columns changed, and drops the cells they held.
void NotifyGridModelReset(Grid* grid);

} // namespace quillet
