// The listening window's musical rules: the keyboard strip's two octaves,
// the chord it opens with, the voices a chosen set of notes sounds at, and a
// phrase laid out in time for a held stream to play chord by chord.
#pragma once

#include "core/chord_sink.h"
#include "core/phrases.h"
#include "core/tuning.h"

#include <array>
#include <cstdint>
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

} // namespace harmovik
