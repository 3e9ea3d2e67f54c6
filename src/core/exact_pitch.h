// The exact pitches of a tuning: what its twelve notes of the middle octave
// are by its definition, before the table of tenths rounds them. Intervals,
// beats, MIDI tuning messages and the held chords are worked out from these;
// the table of tenths stays what the boxes show and the clips play.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace harmovik {

// A frequency in hertz as an exact fraction: numerator / denominator, the
// denominator above zero, in lowest terms.
struct ExactRatio {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
    bool operator==(const ExactRatio &) const = default;
};

// One pitch class of the middle octave.
struct ExactPitch {
    double hertz = 0;
    // The same frequency exactly, where the tuning defines it by ratios or
    // by its tenths; nothing where it is irrational (a tempered note).
    std::optional<ExactRatio> ratio;
    bool operator==(const ExactPitch &) const = default;
};

// C to H of the middle octave; the other octaves are exact doublings and
// halvings of these. (The frequency table counts tenths of a hertz; these
// are what its middle octave is rounded from.)
using ExactPitches = std::array<ExactPitch, 12>;

// The exact frequency of table slot `slot` (any integer: 12 * octave + pitch
// class, as in FreqTable): its pitch class's hertz times 2^octave, exactly.
double ExactFrequency(const ExactPitches &pitches, int slot);

// The pitches a table of tenths defines, C to H: each note exactly its
// tenths.
ExactPitches ExactPitchesOfTenths(const std::array<std::int32_t, 12> &middleOctave);

// Equal temperament with A at `pitchA` hertz: A * 2^((p - 9) / 12).
ExactPitches EqualTemperamentPitches(double pitchA);

// One note exactly its tenths: 2616 is 1308/5 Hz.
ExactPitch ExactPitchOfTenths(std::int32_t tenths);

// num / den in lowest terms with a positive denominator; nothing for a zero
// denominator.
std::optional<ExactRatio> ReducedRatio(std::int64_t numerator, std::int64_t denominator);

// a * b in lowest terms; nothing when a term would overflow 64 bits.
std::optional<ExactRatio> MultiplyRatios(const ExactRatio &a, const ExactRatio &b);

// Every pitch multiplied by `to` / `from` (worked out in long double, so
// that from's own pitch lands exactly on `to`), which `exactFactor` gives
// exactly when it is rational: ratios stay exact while they fit 64 bits.
ExactPitches ScaledExactPitches(const ExactPitches &pitches, double to, double from,
                                const std::optional<ExactRatio> &exactFactor);

} // namespace harmovik
