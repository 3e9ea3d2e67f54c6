#include "core/session.h"

#include "core/builtin_tunings.h"
#include "core/concert_pitch.h"
#include "core/temperaments.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace harmovik {

namespace detail {

struct SessionObservers {
    struct Entry {
        std::uint64_t id = 0;
        SessionObserver observer;
        bool active = true;
    };

    void remove(std::uint64_t id) {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if ((*it)->id != id)
                continue;
            // A notification under way holds its own reference to the entry
            // and skips it from now on.
            (*it)->active = false;
            entries.erase(it);
            return;
        }
    }

    std::vector<std::shared_ptr<Entry>> entries;
    std::uint64_t nextId = 1;
};

} // namespace detail

namespace {} // namespace

std::string_view DefaultStoreName(StoreId store) {
    switch (store) {
    case StoreId::One:
        return "Min Skala 1";
    case StoreId::Two:
        return "Min Skala 2";
    }
    throw std::out_of_range("unknown store");
}

std::string TuningNameText(const TuningName &name, char decimalSeparator) {
    std::string text = name.title;
    if (name.concertPitch) {
        if (!text.empty())
            text += ' ';
        text += "(A = " + TenthsToText(*name.concertPitch, decimalSeparator) + " Hz)";
    }
    return text;
}

// ---- Subscriptions ---------------------------------------------------------

SessionSubscription::SessionSubscription(std::weak_ptr<detail::SessionObservers> observers,
                                         std::uint64_t id)
    : observers_(std::move(observers)), id_(id) {}

SessionSubscription::~SessionSubscription() {
    reset();
}

SessionSubscription::SessionSubscription(SessionSubscription &&other) noexcept
    : observers_(std::move(other.observers_)), id_(std::exchange(other.id_, 0)) {
    other.observers_.reset();
}

SessionSubscription &SessionSubscription::operator=(SessionSubscription &&other) noexcept {
    if (this != &other) {
        reset();
        observers_ = std::move(other.observers_);
        other.observers_.reset();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void SessionSubscription::reset() {
    if (const auto observers = observers_.lock())
        observers->remove(id_);
    observers_.reset();
    id_ = 0;
}

bool SessionSubscription::active() const {
    const auto observers = observers_.lock();
    if (!observers)
        return false;
    for (const auto &entry : observers->entries)
        if (entry->id == id_)
            return true;
    return false;
}

// ---- The session -----------------------------------------------------------

TuningSession::TuningSession() : observers_(std::make_shared<detail::SessionObservers>()) {
    for (const StoreId id : kStoreIds)
        storeRef(id).name = std::string(DefaultStoreName(id));
    constexpr int kStartPitch = 440;
    const MiddleOctave start = EqualTemperamentOctave(kStartPitch);
    base_ = start;
    exact_ = EqualTemperamentPitches(kStartPitch);
    baseExact_ = exact_;
    table_.setMiddleOctave(start);
    DeriveOctaves(table_);
    name_ = {kEqualTemperamentName, std::nullopt};
    titlePitch_ = start[kSlotOfA];
    origin_ = {EqualTemperamentOrigin{kStartPitch}, false};
}

TuningSession::~TuningSession() = default;

void TuningSession::setTuning(const MiddleOctave &middleOctave, const ExactPitches &exact,
                              std::string title, TuningSource source) {
    base_ = middleOctave;
    exact_ = exact;
    baseExact_ = exact;
    table_.setMiddleOctave(middleOctave);
    DeriveOctaves(table_);
    name_ = {std::move(title), std::nullopt};
    titlePitch_ = middleOctave[kSlotOfA];
    origin_ = {std::move(source), false};
    notify({.load = true, .table = true, .name = true, .origin = true});
}

bool TuningSession::loadBuiltin(std::string_view id) {
    std::optional<NamedTuning> tuning = FindBuiltinTuning(id);
    if (!tuning)
        return false;
    setTuning(tuning->middleOctave, tuning->exact, std::move(tuning->name),
              BuiltinOrigin{std::string(id)});
    return true;
}

bool TuningSession::loadNamedTuning(std::string_view id) {
    std::optional<NamedTuning> tuning = FindNamedTuning(id);
    if (!tuning)
        return false;
    setTuning(tuning->middleOctave, tuning->exact, std::move(tuning->name),
              BuiltinOrigin{std::string(id)});
    return true;
}

void TuningSession::loadEqualTemperament(int pitchA) {
    const MiddleOctave octave = EqualTemperamentOctave(pitchA); // throws before any change
    setTuning(octave, EqualTemperamentPitches(pitchA), kEqualTemperamentName,
              EqualTemperamentOrigin{pitchA});
}

void TuningSession::takeScalaTuning(const MiddleOctave &middleOctave, const ExactPitches &exact,
                                    std::string name, ScalaFileOrigin origin) {
    setTuning(middleOctave, exact, std::move(name), std::move(origin));
}

void TuningSession::takeScalaTuning(const MiddleOctave &middleOctave, std::string name,
                                    ScalaFileOrigin origin) {
    setTuning(middleOctave, ExactPitchesOfTenths(middleOctave), std::move(name), std::move(origin));
}

namespace {

void CheckPitchClass(int pitchClass) {
    if (pitchClass < 0 || pitchClass >= FreqTable::kPitchClasses)
        throw std::out_of_range("pitch class " + std::to_string(pitchClass) + " is outside 0..11");
}

} // namespace

Tenths TuningSession::commitBoxText(int pitchClass, std::string_view text, char decimalSeparator) {
    CheckPitchClass(pitchClass);
    const Tenths value = TextToTenths(text, decimalSeparator); // throws before any change
    editNote(pitchClass, value);
    return value;
}

void TuningSession::editNote(int pitchClass, Tenths value) {
    CheckPitchClass(pitchClass);
    if (table_.at(pitchClass) == value)
        return; // a box left as it was keeps the base, so a concert pitch stays exact
    table_.set(pitchClass, value);
    DeriveOctaves(table_);
    base_ = table_.middleOctave();
    exact_[static_cast<std::size_t>(pitchClass)] = ExactPitchOfTenths(value);
    baseExact_ = exact_;
    const bool originChanged = !origin_.handEdited;
    origin_.handEdited = true;
    notify({.table = true, .origin = originChanged});
}

void TuningSession::setConcertPitch(Tenths pitchA) {
    if (pitchA < kLowestConcertPitch || pitchA > kHighestConcertPitch)
        throw ConcertPitchError(ConcertPitchReason::PitchOutOfRange);
    const MiddleOctave octave = RescaleToConcertPitch(base_, pitchA); // throws before any change
    const ExactPitches exact = ConcertPitchExactPitches(base_, baseExact_, pitchA);
    TuningName name{name_.title, std::nullopt};
    if (pitchA != titlePitch_)
        name.concertPitch = pitchA;
    const SessionChange change{.table = octave != table_.middleOctave() || exact != exact_,
                               .name = name != name_};
    table_.setMiddleOctave(octave);
    exact_ = exact;
    DeriveOctaves(table_);
    name_ = std::move(name);
    if (change != SessionChange{})
        notify(change);
}

// ---- Stores ----------------------------------------------------------------

TuningStore &TuningSession::storeRef(StoreId id) {
    const auto index = static_cast<std::size_t>(id);
    if (index >= stores_.size())
        throw std::out_of_range("unknown store");
    return stores_[index];
}

const TuningStore &TuningSession::store(StoreId id) const {
    const auto index = static_cast<std::size_t>(id);
    if (index >= stores_.size())
        throw std::out_of_range("unknown store");
    return stores_[index];
}

const ExactPitches &TuningSession::storeExactPitches(StoreId id) const {
    const auto index = static_cast<std::size_t>(id);
    if (index >= storeExact_.size())
        throw std::out_of_range("unknown store");
    return storeExact_[index];
}

bool TuningSession::saveStore(StoreId id, std::string name) {
    TuningStore &target = storeRef(id);
    if (target.used)
        return false;
    const MiddleOctave values = table_.middleOctave();
    TuningName working{name, std::nullopt};
    const bool nameChanged = working != name_;
    target = {values, std::move(name), true};
    storeExact_[static_cast<std::size_t>(id)] = exact_;
    name_ = std::move(working);
    titlePitch_ = values[kSlotOfA];
    notify({.name = nameChanged, .stores = true});
    return true;
}

bool TuningSession::saveStoreFromBoxes(
    StoreId id, std::string name, const std::array<std::string, FreqTable::kPitchClasses> &boxTexts,
    char decimalSeparator) {
    TuningStore &target = storeRef(id);
    if (target.used)
        return false;
    MiddleOctave values{};
    try {
        for (std::size_t p = 0; p < values.size(); ++p)
            values[p] = TextToTenths(boxTexts[p], decimalSeparator);
    } catch (const ConversionError &) {
        // The window names the tuning before it reads the boxes, so a failed
        // save still shows the name it was given.
        TuningName working{std::move(name), std::nullopt};
        if (working != name_) {
            name_ = std::move(working);
            titlePitch_ = table_.at(kSlotOfA);
            notify({.name = true});
        }
        throw;
    }
    // A box that reads the table's value stands for the note's exact pitch;
    // one that reads another is that value exactly.
    ExactPitches exact = exact_;
    for (std::size_t p = 0; p < values.size(); ++p)
        if (values[p] != table_.at(static_cast<int>(p)))
            exact[p] = ExactPitchOfTenths(values[p]);
    TuningName working{name, std::nullopt};
    const bool nameChanged = working != name_;
    target = {values, std::move(name), true};
    storeExact_[static_cast<std::size_t>(id)] = exact;
    name_ = std::move(working);
    titlePitch_ = table_.at(kSlotOfA);
    notify({.name = nameChanged, .stores = true});
    return true;
}

bool TuningSession::recallStore(StoreId id) {
    const TuningStore &source = store(id);
    if (!source.used)
        return false;
    setTuning(source.values, storeExactPitches(id), source.name, StoreOrigin{id});
    return true;
}

void TuningSession::clearStore(StoreId id) {
    TuningStore &target = storeRef(id);
    const TuningStore before = target;
    target.used = false;
    target.name = std::string(DefaultStoreName(id));
    const TuningName working{};
    const SessionChange change{.name = working != name_, .stores = target != before};
    name_ = working;
    titlePitch_ = table_.at(kSlotOfA);
    if (change != SessionChange{})
        notify(change);
}

// ---- Bars ------------------------------------------------------------------

namespace {

void CheckBar(const BarRange &bar, int position, const char *what) {
    if (!bar.contains(position))
        throw std::out_of_range(std::string(what) + " " + std::to_string(position) +
                                " is outside " + std::to_string(bar.minimum) + ".." +
                                std::to_string(bar.maximum));
}

} // namespace

void TuningSession::setVolume(int volume) {
    CheckBar(kVolumeBar, volume, "volume");
    if (volume == volume_)
        return;
    volume_ = volume;
    notify({.volume = true});
}

void TuningSession::setLength(int length) {
    CheckBar(kLengthBar, length, "length");
    if (length == length_)
        return;
    length_ = length;
    notify({.length = true});
}

void TuningSession::setKeyPosition(int position) {
    CheckBar(kTranspositionBar, position, "key position");
    if (position == keyPosition_)
        return;
    keyPosition_ = position;
    notify({.key = true});
}

void TuningSession::setTimbre(Timbre timbre) {
    if (timbre == timbre_)
        return;
    timbre_ = timbre;
    notify({.timbre = true});
}

void TuningSession::setDecimalSeparator(char separator) {
    const char usable = separator == ',' ? ',' : '.';
    if (usable == decimalSeparator_)
        return;
    decimalSeparator_ = usable;
    notify({.decimalSeparator = true});
}

Key TuningSession::key() const {
    // Every position the setter lets in is one of the bar's.
    return *KeyAtBarPosition(keyPosition_);
}

// ---- Notifications ---------------------------------------------------------

SessionSubscription TuningSession::subscribe(SessionObserver observer) {
    auto entry = std::make_shared<detail::SessionObservers::Entry>();
    entry->id = observers_->nextId++;
    entry->observer = std::move(observer);
    observers_->entries.push_back(entry);
    return SessionSubscription(observers_, entry->id);
}

void TuningSession::notify(const SessionChange &change) {
    // A copy, so that observers may subscribe and unsubscribe meanwhile: one
    // that ends its subscription is not called again, a new one waits for the
    // next change.
    const std::vector<std::shared_ptr<detail::SessionObservers::Entry>> snapshot =
        observers_->entries;
    for (const auto &entry : snapshot)
        if (entry->active && entry->observer)
            entry->observer(change);
}

} // namespace harmovik
