// A phrase as a Standard MIDI File that a General MIDI synthesizer with
// support for the MIDI Tuning Standard plays in the working tuning.
#pragma once

#include "core/phrases.h"
#include "core/tuning.h"

#include <cstdint>
#include <vector>

namespace harmovik {

// General MIDI's Church Organ, program 20 counted from 1: the value a program
// change carries is 19. Its steady tone lets the beats be heard.
inline constexpr std::uint8_t kChurchOrganProgram = 19;
// One tick is one sample of the WAV rendering (11025 ticks a quarter note at
// one quarter note a second), so every chord starts and ends exactly where it
// does in the WAV.
inline constexpr std::uint16_t kTicksPerQuarterNote = 11025;
inline constexpr std::uint32_t kMicrosecondsPerQuarterNote = 1'000'000;
// The tuning program the file's Single Note Tuning Change sets and channel 1
// selects, in tuning bank 0.
inline constexpr std::uint8_t kMidiTuningProgram = 0;

// The note-on velocity of a chord volume: max(1, round(127 * volume / 152)),
// at most 127; 0 for volume 0, a rest.
std::uint8_t MidiVelocity(int volume);

// The keys a chord sounds at in the key `keyOffset`: 60 + slot for each of
// its distinct slots, low notes folded into the table as the WAV folds them,
// in ascending order (a unison sounds once).
std::vector<int> ChordKeys(const Chord &chord, int keyOffset);

// The type-0 file of the phrase in the key `keyOffset`: at time 0 a Single
// Note Tuning Change for every key the phrase uses, the RPNs that select it
// on channel 1, and program 19; then the chords on channel 1 at the times
// and lengths of the WAV. A chord of volume 0 or of no samples is a rest.
// The tuning change gives each key its exact pitch; keys whose frequency the
// standard cannot say are clamped to its range.
// Throws std::length_error for a chord too long for a MIDI delta time (about
// 6.7 hours).
std::vector<std::uint8_t> PhraseAsMidiFile(const Phrase &phrase, const ExactPitches &pitches,
                                           int keyOffset);

// A phrase's MIDI file, and how many of the keys its tuning message sets lay
// beyond the standard's range (mts.h's FrequencyData) and were clamped to
// its ends, so that whoever saves it can say so.
struct MidiFileExport {
    std::vector<std::uint8_t> bytes;
    int clampedKeys = 0;
};

// PhraseAsMidiFile, with the count of clamped keys.
MidiFileExport BuildMidiFile(const Phrase &phrase, const ExactPitches &pitches, int keyOffset);

// The same notes without any tuning message: what the synthesizer plays in
// its own equal temperament at A = 440 Hz, the reference a tuned rendering is
// measured against.
std::vector<std::uint8_t> PhraseAsUntunedMidiFile(const Phrase &phrase, int keyOffset);

} // namespace harmovik
