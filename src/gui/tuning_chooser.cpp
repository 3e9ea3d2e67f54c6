#include "gui/tuning_chooser.h"

#include "core/temperaments.h"
#include "gui/tuning_choices.h"

#include <QSignalBlocker>
#include <QStandardItemModel>

#include <algorithm>
#include <utility>

namespace harmovik {

namespace {

int storeNumber(StoreId id) {
    return id == StoreId::One ? 1 : 2;
}

QString fromUtf8(const std::string &text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TuningChooser::TuningChooser(const TuningSession &session, Entries entries,
                             const QString &accessibleName, QWidget *parent)
    : QComboBox(parent), session_(session), entries_(entries) {
    setAccessibleName(accessibleName);
    fill();
    connect(this, &QComboBox::currentIndexChanged, this, &TuningChooser::indexChanged);
}

QString TuningChooser::captionOf(const TuningChoice &choice) const {
    switch (choice.kind) {
    case TuningChoice::Kind::None:
        return QStringLiteral("Ingen");
    case TuningChoice::Kind::Working:
        return QStringLiteral("Arbejdsstemning");
    case TuningChoice::Kind::Store: {
        const TuningStore &store = session_.store(choice.store);
        return store.used ? QStringLiteral("Stemning %1: %2")
                                .arg(storeNumber(choice.store))
                                .arg(fromUtf8(store.name))
                          : QStringLiteral("Stemning %1 (tom)").arg(storeNumber(choice.store));
    }
    case TuningChoice::Kind::Named:
        return NamedTuningTitle(choice.name);
    case TuningChoice::Kind::File:
        return choice.file < fileTitles_.size() ? QStringLiteral("Fil: ") + fileTitles_[choice.file]
                                                : QString();
    case TuningChoice::Kind::OpenFile:
        return QStringLiteral("Fra fil...");
    }
    return {};
}

void TuningChooser::fill() {
    const TuningChoice kept = shown_ >= 0 ? choice() : TuningChoice::none();
    const QSignalBlocker quiet(this);
    clear();
    rows_.clear();
    const auto add = [this](const TuningChoice &choice) {
        addItem(captionOf(choice));
        rows_.push_back(choice);
    };
    const auto separate = [this] {
        insertSeparator(count());
        rows_.push_back(TuningChoice::none());
    };
    if (entries_.none)
        add(TuningChoice::none());
    if (entries_.working)
        add(TuningChoice::working());
    if (entries_.stores) {
        for (StoreId id : kStoreIds) {
            add(TuningChoice::ofStore(id));
            // Shown, so that a person sees where a store would be, but not
            // choosable while it is empty.
            if (!session_.store(id).used)
                if (auto *items = qobject_cast<QStandardItemModel *>(model()))
                    if (QStandardItem *item = items->item(count() - 1))
                        item->setEnabled(false);
        }
        separate();
    }
    for (const TuningListEntry &entry : TuningList())
        add(TuningChoice::named(entry.name));
    if (entries_.files) {
        separate();
        for (std::size_t file = 0; file < fileTitles_.size(); ++file)
            add(TuningChoice::ofFile(file));
        add(TuningChoice::openFile());
    }
    shown_ = -1;
    for (int row = 0; row < count() && shown_ < 0; ++row)
        if (choosable(row) && rows_[static_cast<std::size_t>(row)] == kept)
            shown_ = row;
    if (shown_ < 0)
        shown_ = 0;
    setCurrentIndex(shown_);
}

bool TuningChooser::choosable(int row) const {
    if (row < 0 || row >= count() || static_cast<std::size_t>(row) >= rows_.size())
        return false;
    return (model()->flags(model()->index(row, modelColumn())) & Qt::ItemIsEnabled) != 0;
}

TuningChoice TuningChooser::choice() const {
    const int row = currentIndex();
    return row >= 0 && static_cast<std::size_t>(row) < rows_.size()
               ? rows_[static_cast<std::size_t>(row)]
               : TuningChoice::none();
}

bool TuningChooser::setChoice(const TuningChoice &choice) {
    for (int row = 0; row < count(); ++row)
        if (choosable(row) && rows_[static_cast<std::size_t>(row)] == choice) {
            const QSignalBlocker quiet(this);
            setCurrentIndex(row);
            shown_ = row;
            return true;
        }
    return false;
}

void TuningChooser::restore() {
    if (!setChoice(before_)) {
        const QSignalBlocker quiet(this);
        shown_ = 0;
        setCurrentIndex(0);
    }
}

void TuningChooser::setFileTitles(std::vector<QString> titles) {
    fileTitles_ = std::move(titles);
    fill();
}

void TuningChooser::refresh() {
    fill();
}

void TuningChooser::indexChanged(int row) {
    // An empty store or a separator made current by a program is not
    // chosen: the entry shown before stays.
    if (!choosable(row)) {
        const QSignalBlocker quiet(this);
        setCurrentIndex(shown_);
        return;
    }
    before_ = shown_ >= 0 && static_cast<std::size_t>(shown_) < rows_.size()
                  ? rows_[static_cast<std::size_t>(shown_)]
                  : TuningChoice::none();
    shown_ = row;
    emit chosen();
}

} // namespace harmovik
