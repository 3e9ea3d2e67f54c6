// The library of historical temperaments, each computed from its
// definition: how much each fifth of the circle is narrowed, in fractions of
// the Pythagorean and the syntonic comma, or for two of them the exact
// ratios of their notes to C. Every temperament comes at A = 440 and 415 Hz
// under a stable name such as "werckmeister-3-440", beside the eight
// built-in tunings.
#pragma once

#include "core/intervals.h"
#include "core/tuning.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace harmovik {

// The Pythagorean comma P = 531441/524288 (23.460 cents), twelve pure fifths
// less seven octaves; the syntonic comma S = 81/80 (21.506 cents), four pure
// fifths less two octaves and a pure major third; the schisma s = P - S.
long double PythagoreanCommaCents();
long double SyntonicCommaCents();

// numerator / denominator, denominator > 0.
struct Fraction {
    std::int64_t numerator;
    std::int64_t denominator;
};

// How much one fifth is narrowed from pure (3/2): ofPythagorean * P +
// ofSyntonic * S cents; a negative amount widens it. A pure fifth is {0, 0};
// the schisma is {1, -1}.
struct Tempering {
    Fraction ofPythagorean;
    Fraction ofSyntonic;
};

struct TemperamentDefinition {
    std::string_view name;  // "werckmeister-3"; the pitch is added for --tuning
    std::string_view title; // "Werckmeister III (1691)", the tuning's name in the window
    // The tempering of the twelve fifths around the circle, the fifth i
    // running from kCircleOfFifths[i] to kCircleOfFifths[(i + 1) % 12]:
    // C-G, G-D, ..., A#-F, F-C. Together they narrow the circle by exactly P,
    // so that it closes on C.
    std::optional<std::array<Tempering, 12>> fifths;
    // Or the exact ratio of each note to C, C to H.
    std::optional<std::array<Fraction, 12>> ratios;
};

// All eleven, in the order the lists show them.
std::span<const TemperamentDefinition> HistoricalTemperaments();

// The definition named `name` ("kirnberger-3"), or nothing.
const TemperamentDefinition *FindTemperament(std::string_view name);

// Each note's cents above C, C to H, in [0, 1200): from the fifths in long
// double, or from the ratios.
std::array<double, 12> TemperamentCents(const TemperamentDefinition &temperament);

// The middle octave with A at `pitchA` tenths (4400 for 440 Hz): note p is
// RoundHalfEven(pitchA * r_p / r_A) with r the note's ratio to C, worked out
// exactly in integers for the ratio-defined temperaments (where ties fall:
// 3712.5 gives 3712) and from the cents in long double for the others.
// Throws std::invalid_argument for a pitch that is not positive or whose
// notes would leave the table's range.
MiddleOctave TemperamentMiddleOctave(const TemperamentDefinition &temperament, Tenths pitchA);

// The exact pitches of the temperament with A at `pitchA` tenths: A * r_p /
// r_A, an exact ratio for the ratio-defined temperaments, from the commas in
// long double for the others. Throws std::invalid_argument for a pitch that
// is not positive.
ExactPitches TemperamentExactPitches(const TemperamentDefinition &temperament, Tenths pitchA);

// The concert pitches the library offers every temperament at, in hertz.
inline constexpr std::array<int, 2> kHistoricalPitches = {440, 415};

// The tuning called `name`, built-in ("equal-440", as FindBuiltinTuning
// gives it) or historical ("meantone-quarter-415": the temperament at that
// pitch, named by its title), or nothing.
std::optional<NamedTuning> FindNamedTuning(std::string_view name);

// One line of the list of tunings: the name and a title that says the pitch.
struct TuningListEntry {
    std::string name;  // "werckmeister-3-415"
    std::string title; // "Werckmeister III (1691), A = 415 Hz"
};

// Every tuning that can be loaded by name: the eight built-ins in their
// order, then each historical temperament at 440 and at 415.
std::vector<TuningListEntry> TuningList();

// The list as `--list-tunings` prints it: one tuning a line, the name first,
// the titles aligned after it.
std::string TuningListText();

} // namespace harmovik
