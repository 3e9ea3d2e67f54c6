// The fifths and thirds of a tuning: how large each one is, how far it lies
// from pure, and how fast it beats.
#pragma once

#include "core/exact_pitch.h"
#include "core/note_names.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace harmovik {

enum class IntervalKind { Fifth, MajorThird, MinorThird };

// The semitones the interval spans: 7, 4 or 3.
int IntervalSemitones(IntervalKind kind);

// The pure interval's two smallest whole numbers, upper over lower: 3/2, 5/4
// and 6/5. Its beats are |numerator * lower - denominator * upper|.
struct PureRatio {
    int numerator;
    int denominator;
};
PureRatio PureIntervalRatio(IntervalKind kind);

// The pure interval in cents: 701.955, 386.314 and 315.641.
double PureIntervalCents(IntervalKind kind);

// The word the command line's CSV and text forms use: "fifth",
// "major-third", "minor-third".
std::string_view IntervalKindName(IntervalKind kind);

// The twelve fifths of the circle C-G-D-A-E-H-F#-C#-G#-D#-A#-F, as pitch
// classes: the order of the temperament wheel and of the temperaments.
inline constexpr std::array<int, 12> kCircleOfFifths = {0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5};

// One interval of a tuning's exact pitches: the lower note in the middle
// octave, the upper one the given number of semitones above it (so H-F#
// reaches F# of the octave above, exactly twice the middle one).
struct Interval {
    IntervalKind kind;
    int lowerSlot; // 0..11, also the lower note's pitch class
    int upperSlot; // lowerSlot + 7, 4 or 3
    double lower;  // in hertz
    double upper;
    // 1200 * log2(upper / lower); nothing when either note is not a positive
    // frequency.
    std::optional<double> cents;
    // cents minus the pure interval's: negative = narrower than pure.
    std::optional<double> deviationCents;
    // |3 lower - 2 upper| (fifth), |5 lower - 4 upper| (major third) or
    // |6 lower - 5 upper| (minor third) in hertz: the rate at which the
    // partials the pure interval would bring together beat.
    double beatsHz;
};

// The 36 intervals in three groups: the fifths C-G to H-F#, the major
// thirds C-E to H-D#, the minor thirds C-D# to H-D; in each group the lower
// notes run C to H.
using IntervalTable = std::array<Interval, 36>;
IntervalTable TuningIntervals(const ExactPitches &pitches);

// One interval of the table: `kind` with its lower note at pitch class
// `lowerPitchClass` (0..11). Throws std::out_of_range for another pitch class.
const Interval &FindInterval(const IntervalTable &intervals, IntervalKind kind,
                             int lowerPitchClass);

// The command line's forms of the table, every number with a point:
// hertz and cents with three decimals, beats with two; an interval
// whose cents are undefined leaves those fields empty (CSV) or shows "-"
// (text).
// CSV: the header `kind,lower,upper,lower_hz,upper_hz,cents,deviation_cents,beats_hz`
// and 36 lines, each ending in "\n".
std::string IntervalsCsv(const IntervalTable &intervals);
// Text: the same columns aligned for a terminal, with a header line.
std::string IntervalsText(const IntervalTable &intervals);

} // namespace harmovik
