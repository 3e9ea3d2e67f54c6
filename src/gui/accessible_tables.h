// The program's tables as a screen reader reaches them, guarded against a
// fault of Qt 6.4's table accessibility.
#pragma once

namespace harmovik {

// Every QTableView and QTreeView (and every view made from one: the
// intervals table, its frozen note columns, the guide's steps) keeps Qt's
// own accessible table, behind an interface that asks it only for cells
// that exist. Qt 6.4's table asks itself for the cell at (-1, -1) when no
// cell is current, and its AT-SPI bridge reads the cell a table gives for
// a row and column without checking it: a screen reader asking for a
// header or an extent outside the rows (an empty table, a row just
// removed) stopped the program. Here a cell outside the table is an empty,
// valid cell of no place, a current cell that is not there gives no focus,
// and a child outside the children is nothing.
//
// Call once, after the application object exists; calling again does
// nothing.
void InstallAccessibleTables();

} // namespace harmovik
