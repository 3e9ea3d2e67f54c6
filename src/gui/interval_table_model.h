// The table of the intervals window: the 36 fifths and thirds of a tuning in
// three groups, with the columns of a compared tuning beside them, and the
// order a click on a column's header sorts them in.
#pragma once

#include "core/intervals.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QLocale>
#include <QPalette>
#include <QSortFilterProxyModel>
#include <QString>

#include <array>
#include <optional>

namespace harmovik {

// The columns, left to right; the compared tuning's six follow the first
// tuning's seven and are only shown while there is one. The difference in
// size stands beside the compared size it is read against.
enum class IntervalColumn {
    LowerNote,
    UpperNote,
    LowerHz,
    UpperHz,
    Cents,
    Deviation,
    Beats,
    ComparedLowerHz,
    ComparedUpperHz,
    ComparedCents,
    CentsDifference,
    ComparedDeviation,
    ComparedBeats,
};
inline constexpr int kIntervalColumnCount = 13;
inline constexpr int kFirstComparedColumn = static_cast<int>(IntervalColumn::ComparedLowerHz);
// The two note columns come first: the ones that stay in view while the
// others scroll sideways.
inline constexpr int kNoteColumnCount = 2;

// The order of each group's intervals, by their lower notes: C, C#, D ... H,
// or around the circle of fifths, C, G, D ... F, the order tuners set them in.
enum class NoteOrder { Chromatic, CircleOfFifths };
// The lower note's pitch class of the interval at `row` (0..11) of a group.
int PitchClassAtRow(NoteOrder order, int row);

// The three groups in the order the table shows them: "Kvinter", "Store
// tertser", "Små tertser".
inline constexpr std::array<IntervalKind, 3> kIntervalGroups = {
    IntervalKind::Fifth, IntervalKind::MajorThird, IntervalKind::MinorThird};
QString IntervalGroupCaption(IntervalKind kind);

// How strongly a deviation from pure is shaded: 0 for one under half a cent
// (what rounding to tenths of a hertz alone gives), growing to 1 at a
// Pythagorean comma (23.5 cents) and beyond.
double DeviationShade(double deviationCents);

// The colours of a deviation's cell on `palette`: the base colour tinted
// towards amber by the shade, with the text black or white, whichever reads
// better on it, so that light and dark themes alike stay readable.
struct CellColours {
    QColor background;
    QColor text;
};
CellColours DeviationColours(double deviationCents, const QPalette &palette);

// The roles beyond Qt's own: the numeric value a column sorts by (a double;
// none for an interval without cents), and on every cell of an interval its
// kind (as int) and its lower note's pitch class.
inline constexpr int kSortValueRole = Qt::UserRole + 1;
inline constexpr int kIntervalKindRole = Qt::UserRole + 2;
inline constexpr int kLowerPitchClassRole = Qt::UserRole + 3;

// A two-level model: three group rows, each with its twelve intervals.
class IntervalTableModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit IntervalTableModel(QObject *parent = nullptr);

    // New numbers for the rows, in place: one change signal per group.
    void setIntervals(const IntervalTable &intervals);
    void setCompared(const std::optional<IntervalTable> &intervals);
    void setLocale(const QLocale &locale);
    void setPalette(const QPalette &palette);
    // The interval being heard, shown in bold; nothing for none.
    void setHeld(std::optional<std::pair<IntervalKind, int>> held);
    // Reorders every group's rows; a selected interval stays selected.
    void setNoteOrder(NoteOrder order);
    NoteOrder noteOrder() const { return order_; }

    bool hasCompared() const { return compared_.has_value(); }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const Interval *intervalAt(const QModelIndex &index, bool compared) const;
    QVariant differenceData(const Interval &own, const QModelIndex &index, int role) const;
    void allRowsChanged();

    IntervalTable intervals_{};
    std::optional<IntervalTable> compared_;
    QLocale locale_;
    QPalette palette_;
    std::optional<std::pair<IntervalKind, int>> held_;
    NoteOrder order_ = NoteOrder::Chromatic;
};

// Sorts each group's intervals by the numeric value of the clicked column,
// never by its text, and keeps the groups themselves in their order.
class IntervalSortModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

} // namespace harmovik
