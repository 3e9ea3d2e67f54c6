/*
 * Puts a bounds-checking interface between a screen reader and Qt's own accessible table.
 * TableFactory answers for a table or tree view by fetching Qt's interface and wrapping it in a
 * GuardedTable. The guard passes questions on once it has checked rows, columns and child indexes,
 * and falls back to a neutral answer when Qt's interface is gone. A cell that does not exist is
 * answered with a NoCell, made once for each guard. The guard holds the other two by accessibility
 * id and looks them up at each use; NoCell holds its guard by plain pointer.
 */
#include "gui/accessible_tables.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QList>
#include <QPointer>

namespace harmovik {
namespace {

class GuardedTable;

// The cell given for a row and column outside the table: valid, so that
// whoever reads it without checking reads nothing, but of no place.
class NoCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    explicit NoCell(const GuardedTable *table) : table_(table) {}

    bool isValid() const override { return true; }
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    // Marked invisible, so that a reader which does look at the state can tell this cell from one
    // on screen.
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = true;
        state.readOnly = true;
        return state;
    }
    // Gives the cell side as a real cell would, so a caller that goes straight on to ask for
    // headers or extents does not meet a null pointer.
    void *interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface *>(this)
                   : nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    // -1 is no column; 0 would pass this cell off as one in the first column.
    int columnIndex() const override { return -1; }
    int rowIndex() const override { return -1; }
    // An extent counts the cell itself, so 1 is the smallest answer that still describes a cell.
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override;

private:
    // Not owned. The guard deletes this cell in its destructor, so the pointer stays good for the
    // cell's life.
    const GuardedTable *table_;
};

// Qt's own table interface of a view, asked only for what exists.
class GuardedTable : public QAccessibleInterface, public QAccessibleTableInterface {
public:
    // Keeps the id of Qt's interface and not its address: when that interface is deleted
    // elsewhere, a lookup by id gives null, where a stored pointer would dangle.
    GuardedTable(QAbstractItemView *view, QAccessibleInterface *own)
        : view_(view), ownId_(QAccessible::uniqueId(own)) {}

    // The guard gives up both interfaces it holds by id. NoCell goes first, as it points back
    // here. Qt's interface may already have been deleted, so it is looked up before it is deleted.
    ~GuardedTable() override {
        if (noCellId_ != 0)
            QAccessible::deleteAccessibleInterface(noCellId_);
        if (QAccessible::accessibleInterface(ownId_))
            QAccessible::deleteAccessibleInterface(ownId_);
    }

    // ---- QAccessibleInterface ----
    bool isValid() const override { return view_ && own() && own()->isValid(); }
    QObject *object() const override { return view_.data(); }
    QWindow *window() const override { return own() ? own()->window() : nullptr; }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        return own() ? own()->relations(match)
                     : QList<QPair<QAccessibleInterface *, QAccessible::Relation>>();
    }
    // Qt's table asks for the cell at (-1, -1) when no cell is current.
    QAccessibleInterface *focusChild() const override {
        if (!own() || !view_ || !view_->currentIndex().isValid())
            return nullptr;
        return own()->focusChild();
    }
    QAccessibleInterface *childAt(int x, int y) const override {
        // The point and rect() are both in screen coordinates. A point outside the view is
        // answered here and does not reach Qt's table.
        if (!own() || !rect().contains(x, y))
            return nullptr;
        return own()->childAt(x, y);
    }
    QAccessibleInterface *parent() const override { return own() ? own()->parent() : nullptr; }
    QAccessibleInterface *child(int index) const override {
        // The last valid index is childCount() - 1. With 6 children, 5 is passed on, while 6 and
        // -1 give null.
        if (!own() || index < 0 || index >= own()->childCount())
            return nullptr;
        return own()->child(index);
    }
    int childCount() const override { return own() ? own()->childCount() : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override {
        // NoCell is a child of the guard by its parent() but has no index, and Qt's table does not
        // know it, so it is sorted out before the question is passed on. While no NoCell has been
        // made the id is 0, which finds null; the null test on child comes first, so the two
        // cannot match.
        if (!own() || !child || child == QAccessible::accessibleInterface(noCellId_))
            return -1;
        return own()->indexOfChild(child);
    }
    QString text(QAccessible::Text kind) const override {
        return own() ? own()->text(kind) : QString();
    }
    void setText(QAccessible::Text kind, const QString &text) override {
        if (own())
            own()->setText(kind, text);
    }
    QRect rect() const override { return own() ? own()->rect() : QRect(); }
    QAccessible::Role role() const override { return own() ? own()->role() : QAccessible::Table; }
    QAccessible::State state() const override {
        return own() ? own()->state() : QAccessible::State();
    }
    void *interface_cast(QAccessible::InterfaceType type) override {
        // The table side must be the guard itself. Passing this cast on would hand the caller Qt's
        // table directly, and the checks below would be skipped.
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return own() ? own()->interface_cast(type) : nullptr;
    }

    // ---- QAccessibleTableInterface ----
    QAccessibleInterface *caption() const override {
        return ownTable() ? ownTable()->caption() : nullptr;
    }
    QAccessibleInterface *summary() const override {
        return ownTable() ? ownTable()->summary() : nullptr;
    }
    QAccessibleInterface *cellAt(int row, int column) const override {
        // Both ends are checked against the present counts. In a table of 3 rows and 2 columns,
        // (2, 1) is passed on, while (3, 0) and (-1, -1) give the empty cell. With no rows, row >=
        // rowCount() holds even for row 0, so an empty table gives the empty cell for every place.
        if (!ownTable() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return noCell();
        QAccessibleInterface *cell = ownTable()->cellAt(row, column);
        // Qt's table may still have no cell for a place within the counts; the caller gets the
        // empty cell then too, not null.
        return cell ? cell : noCell();
    }
    int selectedCellCount() const override {
        return ownTable() ? ownTable()->selectedCellCount() : 0;
    }
    QList<QAccessibleInterface *> selectedCells() const override {
        return ownTable() ? ownTable()->selectedCells() : QList<QAccessibleInterface *>();
    }
    QString columnDescription(int column) const override {
        return ownTable() && column >= 0 && column < columnCount()
                   ? ownTable()->columnDescription(column)
                   : QString();
    }
    QString rowDescription(int row) const override {
        return ownTable() && row >= 0 && row < rowCount() ? ownTable()->rowDescription(row)
                                                          : QString();
    }
    int selectedColumnCount() const override {
        return ownTable() ? ownTable()->selectedColumnCount() : 0;
    }
    int selectedRowCount() const override {
        return ownTable() ? ownTable()->selectedRowCount() : 0;
    }
    // 0 when Qt's table is gone, so the range checks that use the counts turn down every row and
    // column.
    int columnCount() const override { return ownTable() ? ownTable()->columnCount() : 0; }
    int rowCount() const override { return ownTable() ? ownTable()->rowCount() : 0; }
    QList<int> selectedColumns() const override {
        return ownTable() ? ownTable()->selectedColumns() : QList<int>();
    }
    QList<int> selectedRows() const override {
        return ownTable() ? ownTable()->selectedRows() : QList<int>();
    }
    bool isColumnSelected(int column) const override {
        return ownTable() && column >= 0 && column < columnCount() &&
               ownTable()->isColumnSelected(column);
    }
    bool isRowSelected(int row) const override {
        return ownTable() && row >= 0 && row < rowCount() && ownTable()->isRowSelected(row);
    }
    bool selectRow(int row) override {
        // A row outside the table returns false and leaves the selection as it is; the range test
        // stands before the call, so Qt's table is not asked.
        return ownTable() && row >= 0 && row < rowCount() && ownTable()->selectRow(row);
    }
    bool selectColumn(int column) override {
        return ownTable() && column >= 0 && column < columnCount() &&
               ownTable()->selectColumn(column);
    }
    bool unselectRow(int row) override {
        return ownTable() && row >= 0 && row < rowCount() && ownTable()->unselectRow(row);
    }
    bool unselectColumn(int column) override {
        return ownTable() && column >= 0 && column < columnCount() &&
               ownTable()->unselectColumn(column);
    }
    // The guard is what the view is known by, so model changes arrive here. They must be passed
    // on, because Qt's table keeps the cells it has given out by their place and would otherwise
    // go on with places from before the change.
    void modelChange(QAccessibleTableModelChangeEvent *event) override {
        if (ownTable())
            ownTable()->modelChange(event);
    }

private:
    // Looked up anew at each call, and null once Qt's interface has been deleted; callers have to
    // test it.
    QAccessibleInterface *own() const { return QAccessible::accessibleInterface(ownId_); }
    QAccessibleTableInterface *ownTable() const {
        return own() ? own()->tableInterface() : nullptr;
    }
    // Made on first need and registered, which gives it an id and lets Qt hold it until the
    // destructor deletes it. Later calls return the same cell, so a reader that asks often does
    // not pile up objects.
    QAccessibleInterface *noCell() const {
        if (noCellId_ == 0)
            noCellId_ = QAccessible::registerAccessibleInterface(new NoCell(this));
        return QAccessible::accessibleInterface(noCellId_);
    }

    // Becomes null by itself when the view is destroyed, which also makes isValid() false.
    QPointer<QAbstractItemView> view_;
    QAccessible::Id ownId_;
    // 0 until the first NoCell is made. Mutable because cellAt() is const and may be the call that
    // makes it.
    mutable QAccessible::Id noCellId_ = 0;
};

// Defined down here because turning a GuardedTable into its interface base needs the complete
// class. The const_cast is there because Qt's signature returns a pointer to non-const.
QAccessibleInterface *NoCell::parent() const {
    return const_cast<GuardedTable *>(table_);
}
QAccessibleInterface *NoCell::table() const {
    return const_cast<GuardedTable *>(table_);
}

// Asked first for a table view: takes Qt's own interface for it (asked
// for while this factory stands aside) and puts it behind the guard.
QAccessibleInterface *TableFactory(const QString &className, QObject *object) {
    // Set only during the inner query below. Without it that query would come back to this
    // factory, which would query again without end.
    static bool standingAside = false;
    if (standingAside || !object || !object->isWidgetType() ||
        (className != QLatin1String("QTableView") && className != QLatin1String("QTreeView")))
        return nullptr;
    // The name passed in can be that of a base class, so a view derived from QTableView arrives
    // here under that name as well.
    auto *view = qobject_cast<QAbstractItemView *>(object);
    if (!view)
        return nullptr;
    standingAside = true;
    QAccessibleInterface *own = QAccessible::queryAccessibleInterface(object);
    standingAside = false;
    // An interface without a table side has nothing to guard; null tells Qt that this factory has
    // no answer.
    if (!own || !own->tableInterface())
        return nullptr;
    return new GuardedTable(view, own);
}

} // namespace

void InstallAccessibleTables() {
    // The initialiser of a static local runs once, at the first call, so the factory is not
    // installed twice.
    static const bool installed = [] {
        QAccessible::installFactory(&TableFactory);
        return true;
    }();
    (void)installed;
}

} // namespace harmovik
