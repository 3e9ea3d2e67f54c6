// Where a measured frequency lies in a tuning: the nearest of its notes in
// any octave, that note's frequency and the distance to it in cents. The
// tuning is given by the exact frequencies of its middle octave (C4 to H4,
// in hertz); every other octave is theirs doubled or halved.
#pragma once

#include "core/exact_pitch.h"

#include <array>
#include <optional>
#include <string_view>

namespace harmovik {

// The twelve exact frequencies of a tuning's middle octave, C to H, in hertz.
using ExactMiddleOctave = std::array<double, 12>;

// The octave of the middle one in scientific numbering: A4 is the A of the
// middle octave, C4 middle C.
inline constexpr int kMiddleOctaveNumber = 4;

struct NoteTarget {
    int pitchClass = 0; // 0 = C ... 11 = H
    int octave = 0;     // scientific numbering
    double hz = 0.0;    // the note's frequency in the tuning
    double cents = 0.0; // the measured frequency above (+) or below (-) it
};

// The exact middle octave of a tuning --tuning names ("werckmeister-3-440"):
// equal temperament A 2^((p - 9) / 12); a historical temperament
// A 2^((c_p - c_A) / 1200) from its cents; the window's just, Pythagorean
// and well-tempered tables their tenths over ten. Nothing for another name.
std::optional<ExactMiddleOctave> NamedExactMiddleOctave(std::string_view name);
// The hertz of a tuning's exact pitches, C4 to H4.
ExactMiddleOctave MiddleOctaveHertz(const ExactPitches &pitches);

// The note of the tuning nearest to `hz` in cents. Nothing when `hz` or any
// of the twelve is not a positive finite frequency.
std::optional<NoteTarget> NearestNote(const ExactMiddleOctave &tuning, double hz);

// The frequency of pitch class `pitchClass` (0 to 11) in octave `octave`
// (scientific numbering) of the tuning. Throws std::out_of_range for another
// pitch class.
double NoteHz(const ExactMiddleOctave &tuning, int pitchClass, int octave);

} // namespace harmovik
