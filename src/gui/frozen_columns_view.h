// The first columns of a tree view kept in view while the view scrolls
// sideways: a second view of the same rows and selection, laid over the
// view's left edge, showing only those columns. It scrolls up and down with
// the view, takes clicks as the view would, and sorts it from its header;
// the keyboard stays with the view underneath.
#pragma once

#include <QTreeView>

namespace harmovik {

class FrozenColumnsView : public QTreeView {
    Q_OBJECT

public:
    // Over `view`, which must have its model and selection model already;
    // shows its first `columns` columns.
    FrozenColumnsView(QTreeView *view, int columns);

    // The first column spans a row here as it does in the view.
    void copySpans();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void headerClicked(int section);

    QTreeView *view_;
    int columns_;
};

} // namespace harmovik
