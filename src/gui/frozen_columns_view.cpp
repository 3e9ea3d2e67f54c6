#include "gui/frozen_columns_view.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

namespace harmovik {

void RowScrollingTreeView::scrollTo(const QModelIndex &index, ScrollHint hint) {
    const int across = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(across);
}

FrozenColumnsView::FrozenColumnsView(QTreeView *view, int columns)
    : QTreeView(view), view_(view), columns_(columns) {
    setModel(view->model());
    setSelectionModel(view->selectionModel());
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(view->verticalScrollMode());
    setRootIsDecorated(view->rootIsDecorated());
    setItemsExpandable(view->itemsExpandable());
    setUniformRowHeights(view->uniformRowHeights());
    setAllColumnsShowFocus(view->allColumnsShowFocus());
    setSelectionMode(view->selectionMode());
    setSelectionBehavior(view->selectionBehavior());
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view's sort indicator, shown here over the frozen columns' own
    // sections; a click sorts the view, as a click on its header would.
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(view->header()->sortIndicatorSection(),
                               view->header()->sortIndicatorOrder());
    connect(
        view->header(), &QHeaderView::sortIndicatorChanged, header(),
        [this](int section, Qt::SortOrder order) { header()->setSortIndicator(section, order); });
    connect(header(), &QHeaderView::sectionClicked, this, &FrozenColumnsView::headerClicked);

    for (int column = 0; column < model()->columnCount(); ++column) {
        setColumnHidden(column, column >= columns_);
        if (column < columns_)
            setColumnWidth(column, view->columnWidth(column));
    }
    // Widths follow each other both ways, whichever header is dragged.
    connect(view->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section < columns_ && columnWidth(section) != size)
            setColumnWidth(section, size);
        place();
    });
    connect(header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section < columns_ && view_->columnWidth(section) != size)
            view_->setColumnWidth(section, size);
    });
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, view->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(view, &QTreeView::expanded, this, &QTreeView::expand);
    connect(view, &QTreeView::collapsed, this, &QTreeView::collapse);

    viewport_ = view->viewport();
    viewport_->installEventFilter(this);
    view->installEventFilter(this);
    expandAll();
    copySpans();
    place();
    raise();
}

void FrozenColumnsView::copySpans() {
    for (int row = 0; row < model()->rowCount(); ++row)
        setFirstColumnSpanned(row, QModelIndex(), view_->isFirstColumnSpanned(row, QModelIndex()));
}

// Over the view's header and viewport, as wide as the frozen columns.
void FrozenColumnsView::place() {
    int width = 0;
    for (int column = 0; column < columns_; ++column)
        if (!view_->isColumnHidden(column))
            width += view_->columnWidth(column);
    const int frame = view_->frameWidth();
    const int height = view_->header()->height() + view_->viewport()->height();
    setGeometry(frame, frame, std::min(width, view_->viewport()->width()), height);
    header()->setFixedHeight(view_->header()->height());
    verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
}

void FrozenColumnsView::headerClicked(int section) {
    QHeaderView *under = view_->header();
    if (!view_->isSortingEnabled())
        return;
    const Qt::SortOrder order = under->sortIndicatorSection() == section &&
                                        under->sortIndicatorOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    under->setSortIndicator(section, order);
}

// The view's own events only tell where to lie; the view handles them.
bool FrozenColumnsView::eventFilter(QObject *watched, QEvent *event) {
    if (watched != view_ && watched != viewport_)
        return QTreeView::eventFilter(watched, event);
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
        event->type() == QEvent::LayoutRequest)
        place();
    return false;
}

} // namespace harmovik
