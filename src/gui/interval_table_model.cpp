#include "gui/interval_table_model.h"

#include "core/note_names.h"
#include "gui/temperament_wheel.h"
#include "gui/window_controls.h"

#include <QFont>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace harmovik {

namespace {

// Group rows carry 0 as their internal id, interval rows 1 + their group.
constexpr quintptr kGroupId = 0;
constexpr int kGroupCount = static_cast<int>(kIntervalGroups.size());
constexpr int kRowsPerGroup = 12;

// Below this a deviation is taken for pure, as the wheel draws it; at a
// Pythagorean comma a cell has its strongest shade. The shade grows with
// the power 3/4 of the deviation so that equal temperament's two cents in
// the fifths still show beside its fourteen in the thirds.
constexpr double kLeastShadedCents = 0.5;
constexpr double kFullShadeCents = 23.46;
constexpr double kShadeGrowth = 0.75;
// The amber the cells are tinted towards, and how far at most: a dark base
// takes less of it, so that the tint does not glare.
const QColor kLightTint(232, 120, 24);
const QColor kDarkTint(236, 138, 52);
constexpr double kLightMostTint = 0.80;
constexpr double kDarkMostTint = 0.70;

QColor Blend(const QColor &from, const QColor &to, double share) {
    const auto mix = [share](int a, int b) {
        return static_cast<int>(std::lround(a + (b - a) * share));
    };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                  mix(from.blue(), to.blue()));
}

// Relative luminance as the web's contrast guidelines define it.
double Luminance(const QColor &colour) {
    const auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double Contrast(const QColor &a, const QColor &b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString NoteText(int pitchClass) {
    const std::string_view name = NoteName(((pitchClass % 12) + 12) % 12);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

bool IsComparedColumn(int column) {
    return column >= kFirstComparedColumn;
}

// The first tuning's column that a compared column repeats; the difference
// repeats none and stays itself.
IntervalColumn OwnColumn(int column) {
    switch (static_cast<IntervalColumn>(column)) {
    case IntervalColumn::ComparedLowerHz:
        return IntervalColumn::LowerHz;
    case IntervalColumn::ComparedUpperHz:
        return IntervalColumn::UpperHz;
    case IntervalColumn::ComparedCents:
        return IntervalColumn::Cents;
    case IntervalColumn::ComparedDeviation:
        return IntervalColumn::Deviation;
    case IntervalColumn::ComparedBeats:
        return IntervalColumn::Beats;
    default:
        return static_cast<IntervalColumn>(column);
    }
}

// A cell as a screen reader says it: its column's name, then its value
// with the unit the header shows under the name, spelt out ("Afvigelse:
// −2,1 cent"), the notes the Danish way. Nothing for an empty cell.
QString SpokenCell(int column, const QString &shown) {
    struct Spoken {
        const char *name;
        const char *unit;
    };
    static const std::array<Spoken, kIntervalColumnCount> kSpoken = {{
        {"Nedre tone", ""},
        {"Øvre tone", ""},
        {"Nedre", "hertz"},
        {"Øvre", "hertz"},
        {"Størrelse", "cent"},
        {"Afvigelse", "cent"},
        {"Svævninger", "pr. sekund"},
        {"Sammenlignet nedre", "hertz"},
        {"Sammenlignet øvre", "hertz"},
        {"Sammenlignet størrelse", "cent"},
        {"Forskel", "cent"},
        {"Sammenlignet afvigelse", "cent"},
        {"Sammenlignet svævninger", "pr. sekund"},
    }};
    if (column < 0 || column >= kIntervalColumnCount || shown.isEmpty())
        return {};
    const Spoken &spoken = kSpoken[static_cast<std::size_t>(column)];
    QString text = QString::fromUtf8(spoken.name) + QStringLiteral(": ");
    if (shown == QStringLiteral("–"))
        return text + QStringLiteral("ingen");
    text += SpokenNotes(shown);
    if (*spoken.unit)
        text += QLatin1Char(' ') + QString::fromUtf8(spoken.unit);
    return text;
}

} // namespace

QString IntervalGroupCaption(IntervalKind kind) {
    switch (kind) {
    case IntervalKind::Fifth:
        return QStringLiteral("Kvinter");
    case IntervalKind::MajorThird:
        return QStringLiteral("Store tertser");
    case IntervalKind::MinorThird:
        return QStringLiteral("Små tertser");
    }
    return {};
}

int PitchClassAtRow(NoteOrder order, int row) {
    if (row < 0 || row >= kRowsPerGroup)
        throw std::out_of_range("row " + std::to_string(row) + " is outside 0..11");
    return order == NoteOrder::CircleOfFifths ? kCircleOfFifths[static_cast<std::size_t>(row)]
                                              : row;
}

double DeviationShade(double deviationCents) {
    const double size = std::abs(deviationCents);
    if (!(size >= kLeastShadedCents))
        return 0.0;
    return std::pow(std::min(size, kFullShadeCents) / kFullShadeCents, kShadeGrowth);
}

CellColours DeviationColours(double deviationCents, const QPalette &palette) {
    const QColor base = palette.color(QPalette::Base);
    const bool dark = base.lightness() < 128;
    const double share = DeviationShade(deviationCents) * (dark ? kDarkMostTint : kLightMostTint);
    const QColor background = Blend(base, dark ? kDarkTint : kLightTint, share);
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    // The theme's own text colour where it reads well, else the better of
    // black and white.
    const QColor themed = palette.color(QPalette::Text);
    QColor text =
        Contrast(themed, background) >= 4.5
            ? themed
            : (Contrast(black, background) >= Contrast(white, background) ? black : white);
    return {background, text};
}

namespace {

// A deviation as the table shows it: two decimals, a sign on every value
// that is not zero at that precision ("+13,69", "-1,96", "0,00").
QString SignedHundredths(double cents, const QLocale &locale) {
    const double hundredths = std::round(cents * 100.0) / 100.0;
    if (hundredths == 0.0)
        return locale.toString(0.0, 'f', 2);
    const QString magnitude = locale.toString(std::abs(hundredths), 'f', 2);
    return (hundredths > 0 ? locale.positiveSign() : locale.negativeSign()) + magnitude;
}

} // namespace

IntervalTableModel::IntervalTableModel(QObject *parent) : QAbstractItemModel(parent) {
    intervals_ = TuningIntervals(ExactPitches{});
}

void IntervalTableModel::allRowsChanged() {
    for (int group = 0; group < kGroupCount; ++group) {
        const QModelIndex parent = index(group, 0);
        emit dataChanged(index(0, 0, parent),
                         index(kRowsPerGroup - 1, kIntervalColumnCount - 1, parent));
    }
}

void IntervalTableModel::setIntervals(const IntervalTable &intervals) {
    intervals_ = intervals;
    allRowsChanged();
}

void IntervalTableModel::setCompared(const std::optional<IntervalTable> &intervals) {
    compared_ = intervals;
    allRowsChanged();
}

void IntervalTableModel::setLocale(const QLocale &locale) {
    locale_ = locale;
    allRowsChanged();
}

void IntervalTableModel::setPalette(const QPalette &palette) {
    palette_ = palette;
    allRowsChanged();
}

void IntervalTableModel::setHeld(std::optional<std::pair<IntervalKind, int>> held) {
    if (held == held_)
        return;
    held_ = held;
    allRowsChanged();
}

void IntervalTableModel::setNoteOrder(NoteOrder order) {
    if (order == order_)
        return;
    // The rows move: every index kept on one (the selection, the current
    // row) follows its interval to its new row.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::array<int, kRowsPerGroup> newRowOf{};
    for (int row = 0; row < kRowsPerGroup; ++row)
        newRowOf[static_cast<std::size_t>(PitchClassAtRow(order, row))] = row;
    const QModelIndexList kept = persistentIndexList();
    QModelIndexList moved;
    for (const QModelIndex &old : kept) {
        if (old.internalId() == kGroupId) {
            moved << old;
            continue;
        }
        const int pitchClass = PitchClassAtRow(order_, old.row());
        moved << createIndex(newRowOf[static_cast<std::size_t>(pitchClass)], old.column(),
                             old.internalId());
    }
    order_ = order;
    changePersistentIndexList(kept, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QModelIndex IntervalTableModel::index(int row, int column, const QModelIndex &parent) const {
    if (column < 0 || column >= kIntervalColumnCount || row < 0)
        return {};
    if (!parent.isValid())
        return row < kGroupCount ? createIndex(row, column, kGroupId) : QModelIndex();
    if (parent.internalId() != kGroupId || parent.column() != 0 || row >= kRowsPerGroup)
        return {};
    return createIndex(row, column, static_cast<quintptr>(parent.row() + 1));
}

QModelIndex IntervalTableModel::parent(const QModelIndex &child) const {
    if (!child.isValid() || child.internalId() == kGroupId)
        return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kGroupId);
}

int IntervalTableModel::rowCount(const QModelIndex &parent) const {
    if (!parent.isValid())
        return kGroupCount;
    if (parent.internalId() == kGroupId && parent.column() == 0)
        return kRowsPerGroup;
    return 0;
}

int IntervalTableModel::columnCount(const QModelIndex &) const {
    return kIntervalColumnCount;
}

const Interval *IntervalTableModel::intervalAt(const QModelIndex &index, bool compared) const {
    if (!index.isValid() || index.internalId() == kGroupId)
        return nullptr;
    const int group = static_cast<int>(index.internalId() - 1);
    if (group < 0 || group >= kGroupCount || index.row() < 0 || index.row() >= kRowsPerGroup)
        return nullptr;
    const IntervalTable *table = compared ? (compared_ ? &*compared_ : nullptr) : &intervals_;
    if (!table)
        return nullptr;
    return &FindInterval(*table, kIntervalGroups[static_cast<std::size_t>(group)],
                         PitchClassAtRow(order_, index.row()));
}

QVariant IntervalTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    if (index.internalId() == kGroupId) {
        if (index.column() != 0 || index.row() < 0 || index.row() >= kGroupCount)
            return {};
        const IntervalKind kind = kIntervalGroups[static_cast<std::size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return IntervalGroupCaption(kind);
        case Qt::FontRole: {
            QFont font;
            font.setBold(true);
            return font;
        }
        case kIntervalKindRole:
            return static_cast<int>(kind);
        default:
            return {};
        }
    }

    if (role == Qt::AccessibleTextRole) {
        const QString shown = data(index, Qt::DisplayRole).toString();
        return SpokenCell(index.column(), shown);
    }
    const Interval *own = intervalAt(index, false);
    if (!own)
        return {};
    if (role == kIntervalKindRole)
        return static_cast<int>(own->kind);
    if (role == kLowerPitchClassRole)
        return own->lowerSlot;
    if (role == Qt::FontRole) {
        if (held_ && held_->first == own->kind && held_->second == own->lowerSlot) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    }

    if (static_cast<IntervalColumn>(index.column()) == IntervalColumn::CentsDifference)
        return differenceData(*own, index, role);

    const bool compared = IsComparedColumn(index.column());
    const Interval *interval = compared ? intervalAt(index, true) : own;
    if (!interval)
        return {};
    const IntervalColumn column = OwnColumn(index.column());
    const bool defined = interval->cents.has_value();

    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case IntervalColumn::LowerNote:
            return NoteText(interval->lowerSlot);
        case IntervalColumn::UpperNote:
            return NoteText(interval->upperSlot);
        case IntervalColumn::LowerHz:
            return locale_.toString(interval->lower, 'f', 2);
        case IntervalColumn::UpperHz:
            return locale_.toString(interval->upper, 'f', 2);
        case IntervalColumn::Cents:
            return defined ? locale_.toString(*interval->cents, 'f', 2) : QStringLiteral("–");
        case IntervalColumn::Deviation:
            return defined ? SignedHundredths(*interval->deviationCents, locale_)
                           : QStringLiteral("–");
        case IntervalColumn::Beats:
            return defined ? locale_.toString(interval->beatsHz, 'f', 2) : QStringLiteral("–");
        default:
            return {};
        }
    case kSortValueRole:
        switch (column) {
        case IntervalColumn::LowerNote:
            return interval->lowerSlot;
        case IntervalColumn::UpperNote:
            return interval->upperSlot;
        case IntervalColumn::LowerHz:
            return interval->lower;
        case IntervalColumn::UpperHz:
            return interval->upper;
        case IntervalColumn::Cents:
            return defined ? QVariant(*interval->cents) : QVariant();
        case IntervalColumn::Deviation:
            return defined ? QVariant(*interval->deviationCents) : QVariant();
        case IntervalColumn::Beats:
            return defined ? QVariant(interval->beatsHz) : QVariant();
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        if (column == IntervalColumn::LowerNote || column == IntervalColumn::UpperNote)
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
        if (column != IntervalColumn::Deviation || !defined)
            return {};
        {
            const CellColours colours = DeviationColours(*interval->deviationCents, palette_);
            return role == Qt::BackgroundRole ? colours.background : colours.text;
        }
    default:
        return {};
    }
}

// How much larger the compared tuning's interval is than the first's, in
// cents; a dash where either has no size.
QVariant IntervalTableModel::differenceData(const Interval &own, const QModelIndex &index,
                                            int role) const {
    const Interval *compared = intervalAt(index, true);
    std::optional<double> difference;
    if (compared && compared->cents && own.cents)
        difference = *compared->cents - *own.cents;
    switch (role) {
    case Qt::DisplayRole:
        if (!compared)
            return {};
        return difference ? WheelNumber(*difference, locale_) : QStringLiteral("–");
    case kSortValueRole:
        return difference ? QVariant(*difference) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant IntervalTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kIntervalColumnCount)
        return {};
    const bool compared = IsComparedColumn(section);
    if (role == Qt::DisplayRole) {
        static const std::array<const char *, kIntervalColumnCount> kCaptions = {
            "Nedre tone",          "Øvre tone",
            "Nedre (Hz)",          "Øvre (Hz)",
            "Størrelse (cent)",    "Afvigelse (cent)",
            "Svævninger (/s)",     "Sml. nedre (Hz)",
            "Sml. øvre (Hz)",      "Sml. størrelse (cent)",
            "Forskel (cent)",      "Sml. afvigelse",
            "Sml. svævninger (/s)"};
        // On two lines, the unit under the name, so that the columns of one
        // tuning fit beside the wheel on a small screen.
        QString caption = QString::fromUtf8(kCaptions[static_cast<std::size_t>(section)]);
        const qsizetype lastBlank = caption.lastIndexOf(QLatin1Char(' '));
        if (lastBlank > 0)
            caption[lastBlank] = QLatin1Char('\n');
        return caption;
    }
    if (role == Qt::ToolTipRole) {
        if (static_cast<IntervalColumn>(section) == IntervalColumn::CentsDifference)
            return QStringLiteral("Hvor meget større intervallet er i den sammenlignede "
                                  "stemning, i cent; negativ: mindre");
        static const std::array<const char *, 7> kTips = {
            "Intervallets nederste tone",
            "Intervallets øverste tone",
            "Den nederste tones frekvens i hertz",
            "Den øverste tones frekvens i hertz",
            "Intervallets størrelse i cent",
            "Afvigelse fra det rene interval i cent; negativ: snævrere end rent",
            "Svævninger pr. sekund, hvor det rene intervals deltoner mødes"};
        const QString tip = QString::fromUtf8(kTips[static_cast<std::size_t>(OwnColumn(section))]);
        return compared ? tip + QStringLiteral(" i den sammenlignede stemning") : tip;
    }
    return {};
}

Qt::ItemFlags IntervalTableModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.internalId() == kGroupId)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool IntervalSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    // The groups keep their order whichever way the rows are sorted: the
    // view asks the other way round for a descending sort.
    if (!left.parent().isValid() || !right.parent().isValid()) {
        const bool ascending = sortOrder() == Qt::AscendingOrder;
        return ascending ? left.row() < right.row() : left.row() > right.row();
    }
    const QVariant a = left.data(kSortValueRole);
    const QVariant b = right.data(kSortValueRole);
    // An interval without a value goes last in an ascending sort.
    if (!a.isValid() || !b.isValid())
        return a.isValid() && !b.isValid();
    const double x = a.toDouble();
    const double y = b.toDouble();
    if (x != y)
        return x < y;
    // Equal values stay in the order the rows are in unsorted: that of their
    // lower notes, chromatic or around the circle of fifths.
    return left.row() < right.row();
}

} // namespace harmovik
