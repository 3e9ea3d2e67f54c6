// The listening window's musical rules: the keyboard strip's two octaves,
// the chord it opens with, the voices a chosen set of notes sounds at, a
// phrase laid out in time for a held stream to play chord by chord, B moved
// to A's root, when A and B sound alike, and the choices kept for the run.
#pragma once

#include "core/chord_sink.h"
#include "core/phrases.h"
#include "core/session.h"
#include "core/tuning.h"
#include "core/tuning_choice.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace harmovik {

// The strip runs over slots 0 to 23 of the table: the middle octave, C to H,
// and the octave above it.
inline constexpr int kStripSlots = 24;
using StripNotes = std::array<bool, kStripSlots>;

// The root, third, fifth and octave of the key `keyOffset` (semitones from
// C, any sign), the root in the middle octave: slots r, r + 4, r + 7 and
// r + 12, r being the key's pitch class.
StripNotes OpeningChord(int keyOffset);

// One voice per slot of the strip, in hertz: the table's frequency where a
// note is chosen, 0 (silent) elsewhere.
std::vector<double> StripVoices(const FreqTable &table, const StripNotes &notes);
// The same at the exact pitches, doubled for the octave above.
std::vector<double> StripVoices(const ExactPitches &pitches, const StripNotes &notes);

// One chord of a phrase at its time.
struct TimedChord {
    std::int64_t startMs = 0;
    std::int32_t durationMs = 0;
    std::vector<double> frequencies; // hertz, one per voice; 0 is silent
    int volume = 0;                  // 0 to 127: the accent is held to the bar's top
    bool operator==(const TimedChord &) const = default;
};

// Collects the chords a phrase hands out, one after the other with no gap;
// a chord that takes no time is left out.
class ChordTimeline : public ChordSink {
public:
    void chord(const SoundingChord &chord) override;
    const std::vector<TimedChord> &chords() const { return chords_; }
    std::int64_t lengthMs() const { return lengthMs_; }

private:
    std::vector<TimedChord> chords_;
    std::int64_t lengthMs_ = 0;
};

// The phrase's chords in the table and key, laid out in time.
std::vector<TimedChord> PhraseTimeline(const Phrase &phrase, const FreqTable &table, int keyOffset);
// The same at the exact pitches: each voice at its slot's exact frequency,
// the slots those the table's chords sound at.
std::vector<TimedChord> PhraseTimeline(const Phrase &phrase, const ExactPitches &pitches,
                                       int keyOffset);

// ---- The same root ----------------------------------------------------------

// The strip's lowest chosen slot; nothing when no note is chosen.
std::optional<int> LowestNote(const StripNotes &notes);
// The slot of a phrase's key note on the strip: its pitch class in the
// middle octave, the octave a tuning's own values are in.
int KeyNoteSlot(int keyOffset);
// What B's frequencies are multiplied by so that the note in `slot` sounds
// in B as in A; 1 when either leaves it silent or `slot` is off the strip.
double SameRootFactor(const FreqTable &a, const FreqTable &b, int slot);
// The same from two tunings' exact pitches, as the held chord sounds them.
double SameRootFactor(const ExactPitches &a, const ExactPitches &b, int slot);
// The factor in cents: 1200 log2(factor).
double FactorCents(double factor);
// Every voice times `factor`; silent ones stay silent.
std::vector<double> MovedVoices(std::vector<double> voices, double factor);
std::vector<TimedChord> MovedTimeline(std::vector<TimedChord> timeline, double factor);

// Two chords sound alike when the same voices sound and each pair lies
// within this many cents.
inline constexpr double kAlikeCents = 0.01;
bool SoundAlike(std::span<const double> a, std::span<const double> b);

// ---- What the window keeps for the run ---------------------------------------

// A Scala file as the window read it.
struct ListeningFile {
    MiddleOctave middleOctave{};
    ExactPitches exact{};
    std::string title;
    bool operator==(const ListeningFile &) const = default;
};

// The listening window's choices, kept while the program runs so that the
// window opens again as it was closed.
struct ListeningSettings {
    // Nothing until the window first opens and makes its own choice.
    std::optional<TuningChoice> a, b; // the working tuning, a store, by name or a file
    std::vector<ListeningFile> files;
    bool sameRoot = true;  // "Samme grundtone"
    bool practice = false; // "Øvelse"
    bool operator==(const ListeningSettings &) const = default;
};

} // namespace harmovik
