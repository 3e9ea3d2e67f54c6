// A table read row by row with its first columns kept in view while the
// others scroll sideways: the view underneath, and over its left edge a
// second view of the same rows and selection showing only those columns.
#pragma once

#include <QTreeView>

namespace harmovik {

// The view underneath. Rows are chosen whole, so choosing one (a click, a
// step with the keyboard) scrolls it into view up or down only: the columns
// being read stay where they are.
class RowScrollingTreeView : public QTreeView {
    Q_OBJECT

public:
    using QTreeView::QTreeView;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
};

// The view over it. It scrolls up and down with the view, takes clicks as
// the view would, and sorts it from its header; the keyboard stays with the
// view underneath.

class FrozenColumnsView : public QTreeView {
    Q_OBJECT

public:
    // Over `view`, which must have its model and selection model already;
    // shows its first `columns` columns.
    FrozenColumnsView(QTreeView *view, int columns);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The first column spans a top-level row here as it does in the view.
    void copySpans();
    void place();
    void headerClicked(int section);

    QTreeView *view_;
    // The view's viewport as it was when watched: asked of the view while
    // the view is being taken down, it would be a call on a widget that is
    // no longer a scroll area.
    QWidget *viewport_ = nullptr;
    int columns_;
};

} // namespace harmovik
