// The working state every window shares: the tuning being heard (its table,
// name and origin, and the concert pitch applied to it), the two stores, and
// the volume, length and transposition bars. Windows show and play it and
// change it only through its operations; each is told of every change and
// none keeps a copy of its own.
#pragma once

#include "core/bars.h"
#include "core/exact_pitch.h"
#include "core/keys.h"
#include "core/phrases.h"
#include "core/scala_reader.h"
#include "core/tone.h"
#include "core/tuning.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace harmovik {

// ---- The stores ------------------------------------------------------------

enum class StoreId { One, Two };
inline constexpr std::array<StoreId, 2> kStoreIds = {StoreId::One, StoreId::Two};

// The name a store's name box offers while the store is empty: "Min Skala 1"
// and "Min Skala 2".
std::string_view DefaultStoreName(StoreId store);

// A tuning a person keeps for the length of the run.
struct TuningStore {
    MiddleOctave values{};
    std::string name;  // as saved; the default name again once cleared
    bool used = false; // holds a tuning that can be recalled
    bool operator==(const TuningStore &) const = default;
};

// ---- Where the working tuning came from ------------------------------------

struct BuiltinOrigin {
    // As kBuiltinTuningNames or TuningList gives it: "just-440",
    // "werckmeister-3-415".
    std::string id;
    bool operator==(const BuiltinOrigin &) const = default;
};

struct EqualTemperamentOrigin {
    int pitchA = 440; // in hertz
    bool operator==(const EqualTemperamentOrigin &) const = default;
};

struct ScalaFileOrigin {
    std::string scalePath;
    std::string mappingPath; // empty when the scale came without a mapping
    // The files as read, for a window that shows their ratios, a save that
    // writes the scale's own pitch lines, or keys retuned from them without
    // reading the files again; no scale when the reader gave none, no
    // mapping when the scale came alone.
    std::optional<Scale> scale;
    std::optional<KeyboardMapping> mapping;
};

struct StoreOrigin {
    StoreId store = StoreId::One;
    bool operator==(const StoreOrigin &) const = default;
};

using TuningSource =
    std::variant<EqualTemperamentOrigin, BuiltinOrigin, ScalaFileOrigin, StoreOrigin>;

struct TuningOrigin {
    TuningSource source;
    // A box has been committed with a new value since the load; a concert
    // pitch is not an edit.
    bool handEdited = false;
};

// ---- The name --------------------------------------------------------------

// The working tuning's name as numbers and words; the view turns it into
// text with TuningNameText, so that the decimal separator stays the view's.
struct TuningName {
    // What was loaded, recalled, saved or opened: "Ren stemning", a store's
    // name, a Scala file's description. Empty after a store is cleared.
    std::string title;
    // The concert pitch a person moved the tuning to, when it is not the A of
    // the tuning the title names; then the name says it.
    std::optional<Tenths> concertPitch;
    bool operator==(const TuningName &) const = default;
};

// "Ren stemning", or with a concert pitch "Ren stemning (A = 442 Hz)" and
// "Ren stemning (A = 442,5 Hz)" under a comma separator; the pitch alone,
// "(A = 442 Hz)", when the title is empty.
std::string TuningNameText(const TuningName &name, char decimalSeparator);

// ---- Being told of changes -------------------------------------------------

// What one operation changed. A notification follows every operation that
// changed something, once, with every part it changed; a refused operation
// notifies nothing (see saveStoreFromBoxes for the one that changes the name
// before it fails).
struct SessionChange {
    // The whole working tuning replaced, by a load, a recall or an opened
    // file; always with table, name and origin.
    bool load = false;
    bool table = false;  // a value of the working table, or its exact pitches
    bool name = false;   // the working tuning's name
    bool origin = false; // where it came from (with a load, recall or edit)
    bool stores = false; // either store's values, name or use
    bool volume = false;
    bool length = false;
    bool key = false; // the transposition bar's position
    bool timbre = false;
    bool decimalSeparator = false;
    bool operator==(const SessionChange &) const = default;
};

using SessionObserver = std::function<void(const SessionChange &)>;

namespace detail {
struct SessionObservers;
}

// Notifications reach an observer while its subscription lives: destroying
// or resetting it stops them, even in the middle of a notification.
class SessionSubscription {
public:
    SessionSubscription() = default;
    ~SessionSubscription();
    SessionSubscription(SessionSubscription &&other) noexcept;
    SessionSubscription &operator=(SessionSubscription &&other) noexcept;
    SessionSubscription(const SessionSubscription &) = delete;
    SessionSubscription &operator=(const SessionSubscription &) = delete;

    void reset();
    bool active() const;

private:
    friend class TuningSession;
    SessionSubscription(std::weak_ptr<detail::SessionObservers> observers, std::uint64_t id);
    std::weak_ptr<detail::SessionObservers> observers_;
    std::uint64_t id_ = 0;
};

// ---- The session -----------------------------------------------------------

// For use from one thread; observers are called on it, synchronously, after
// the change is complete.
class TuningSession {
public:
    // The start state: equal temperament at A = 440 Hz, "Ligesvævende
    // stemning", both stores empty under their default names, every bar at
    // its start.
    TuningSession();
    ~TuningSession();
    TuningSession(const TuningSession &) = delete;
    TuningSession &operator=(const TuningSession &) = delete;

    // The working tuning: every slot -24..35, the outer octaves always
    // derived from the middle one.
    const FreqTable &table() const { return table_; }
    MiddleOctave middleOctave() const { return table_.middleOctave(); }
    // The exact pitches the middle octave is rounded from: what intervals,
    // beats, MIDI tuning and held chords are worked out from. A load sets
    // them from the tuning's definition; a box committed with a new value
    // sets that note to its tenths; a concert pitch scales them.
    const ExactPitches &exactPitches() const { return exact_; }
    const TuningName &name() const { return name_; }
    const TuningOrigin &origin() const { return origin_; }
    // What a concert pitch rescales: the middle octave as last loaded,
    // recalled, opened or committed in a box.
    const MiddleOctave &base() const { return base_; }

    // Loads replace the whole working tuning, table, name and origin, and
    // notify even when the tuning was already the same, so that a view shows
    // it afresh. Each clears the concert pitch.
    // One of kBuiltinTuningNames; false, with nothing changed, for any other.
    bool loadBuiltin(std::string_view id);
    // Any tuning TuningList names: a built-in, or a historical temperament at
    // 440 or 415 Hz ("werckmeister-3-415") under its title; false, with
    // nothing changed, for any other name.
    bool loadNamedTuning(std::string_view id);
    // "Ligesvævende stemning" with A at `pitchA` hertz; throws
    // std::invalid_argument, changing nothing, where EqualTemperamentOctave does.
    void loadEqualTemperament(int pitchA);
    // A tuning read from a Scala file pair: its middle octave, the exact
    // pitches the file gives, and its name.
    void takeScalaTuning(const MiddleOctave &middleOctave, const ExactPitches &exact,
                         std::string name, ScalaFileOrigin origin);
    // The same with the tenths taken as exact.
    void takeScalaTuning(const MiddleOctave &middleOctave, std::string name,
                         ScalaFileOrigin origin);

    // A frequency box's text committed as pitch class p (0..11): the value
    // TextToTenths reads, which is returned. Throws ConversionError, changing
    // nothing, when the text is no frequency, and std::out_of_range for a
    // pitch class outside 0..11. The name stays as it is.
    Tenths commitBoxText(int pitchClass, std::string_view text, char decimalSeparator);
    // The same with a value: the edited middle octave becomes the base, and
    // the note's exact pitch becomes `value`. Setting a note to the value it
    // has changes nothing, its exact pitch included.
    void editNote(int pitchClass, Tenths value);

    // Moves the base so that its A lands exactly on `pitchA` tenths (1000 to
    // 10000, 100.0 to 1000.0 Hz) with RescaleToConcertPitch; the stores stay.
    // The exact pitches become the base's times pitchA over the base's exact
    // A, and the base's own again at the base's A.
    // Throws ConcertPitchError, changing nothing, for a pitch outside that
    // range, a base whose A is not positive, or a note that would leave the
    // table's range.
    void setConcertPitch(Tenths pitchA);

    // The stores.
    const TuningStore &store(StoreId id) const;
    // The exact pitches the store was saved with (the boxes' values for a
    // note whose box read other than the table).
    const ExactPitches &storeExactPitches(StoreId id) const;
    // Keeps the working middle octave under `name`; the working tuning takes
    // that name. False, with nothing changed, when the store is in use: it is
    // overwritten only after a clear.
    bool saveStore(StoreId id, std::string name);
    // The same as the window saves: from the twelve boxes' texts, C to H,
    // which after every commit show the table's values. The working tuning
    // takes the name first; a text that is no frequency then throws
    // ConversionError with the store left as it was (still empty), after a
    // notification of the name when it changed.
    bool saveStoreFromBoxes(StoreId id, std::string name,
                            const std::array<std::string, FreqTable::kPitchClasses> &boxTexts,
                            char decimalSeparator);
    // Puts the store's values and name into the working tuning. False, with
    // nothing changed, when the store holds no tuning.
    bool recallStore(StoreId id);
    // Frees the store (its name becomes the default again) and empties the
    // working tuning's name; the table stays.
    void clearStore(StoreId id);

    // The bars. Each setter throws std::out_of_range, changing nothing, for
    // a position outside its bar (core/bars.h).
    int volume() const { return volume_; }
    int length() const { return length_; }
    int keyPosition() const { return keyPosition_; }
    void setVolume(int volume);
    void setLength(int length);
    void setKeyPosition(int position);
    // The key the bar's position gives and the offset phrases play in.
    Key key() const;
    int keyOffset() const { return key().offset; }
    PhraseSettings phraseSettings() const { return {volume_, length_}; }

    // The timbre the main window's phrases, its WAV files included, sound
    // in: "Blød" at start.
    Timbre timbre() const { return timbre_; }
    void setTimbre(Timbre timbre);

    // The decimal separator every window shows and reads numbers with, ','
    // or '.': the program sets it from the locale, as the user reads numbers.
    // Any other character is taken as '.', which can always be typed.
    char decimalSeparator() const { return decimalSeparator_; }
    void setDecimalSeparator(char separator);

    // Calls `observer` after every change until the subscription ends.
    [[nodiscard]] SessionSubscription subscribe(SessionObserver observer);

private:
    void setTuning(const MiddleOctave &middleOctave, const ExactPitches &exact, std::string title,
                   TuningSource source);
    void notify(const SessionChange &change);
    TuningStore &storeRef(StoreId id);

    FreqTable table_;
    MiddleOctave base_{};
    ExactPitches exact_{};
    ExactPitches baseExact_{}; // the base's exact pitches, which a concert pitch scales
    TuningName name_;
    // The A of the tuning the title names: a concert pitch equal to it is not
    // said in the name.
    Tenths titlePitch_ = 0;
    TuningOrigin origin_;
    std::array<TuningStore, kStoreIds.size()> stores_;
    std::array<ExactPitches, kStoreIds.size()> storeExact_{};
    int volume_ = kVolumeBar.start;
    int length_ = kLengthBar.start;
    int keyPosition_ = kTranspositionBar.start;
    Timbre timbre_ = Timbre::Soft;
    char decimalSeparator_ = '.';
    std::shared_ptr<detail::SessionObservers> observers_;
};

} // namespace harmovik
