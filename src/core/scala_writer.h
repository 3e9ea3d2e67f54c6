// Writing a tuning as a Scala scale (.scl) and keyboard mapping (.kbm), and
// saving the two files together.
#pragma once

#include "core/scala_ratio.h"
#include "core/scala_reader.h"
#include "core/tuning.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace harmovik {

struct ScalaPair {
    std::string scale;   // the .scl text
    std::string mapping; // the .kbm text
};

// The middle octave as a scale of exact ratios to C with `description` (on
// one line: control characters become blanks), and a mapping that tunes key
// 60 to C, its frequency written exactly in hertz with nine decimals. After
// each pitch a comment gives its size in cents and, where one lies within
// 0.7 cents and the value is not that ratio itself, the nearest 5-limit ratio
// and the distance to it: " 3296/2637 ! 386.18 cents, 5/4 -0.13". Only
// standard syntax is written, and every positive table reads back to the
// same twelve values in any reader, with no rounding ties. Throws
// ScalaError NoteNotPositive (naming the note; what() is "C is 0 Hz: a
// Scala scale needs positive frequencies") when a frequency is zero or
// negative.
ScalaPair WriteScalaTuning(const MiddleOctave &middleOctave, std::string_view description);

// The same from the tuning's exact pitches: a pitch is the exact ratio of
// the note to C where both are rational (the tenths' ratios when the exact
// pitches are the tenths), else its cents above C with five decimals, with
// the nearest 5-limit ratio within 0.7 cents as a comment. The mapping gives
// C's frequency with nine decimals, or A's when only A's is exact in nine
// decimals. The pair reads back to the exact pitches within 0.0001 cent
// and to the same tenths; where those would not (a concert pitch rounds the
// tenths on their own), the tenths are written as above. Throws as above,
// and also for an exact pitch that is not positive.
ScalaPair WriteScalaTuning(const MiddleOctave &middleOctave, const ExactPitches &exact,
                           std::string_view description);

// The same, but when `scale` and `mapping` (as ReadScalaTuning kept them;
// nothing for a scale read alone) still give `middleOctave`, the pair holds
// the scale's own pitch lines as the file wrote them and the mapping's own
// values, which read back to the same twelve values.
ScalaPair WriteScalaTuning(const MiddleOctave &middleOctave, std::string_view description,
                           const Scale &scale, const std::optional<KeyboardMapping> &mapping);
ScalaPair WriteScalaTuning(const MiddleOctave &middleOctave, const ExactPitches &exact,
                           std::string_view description, const Scale &scale,
                           const std::optional<KeyboardMapping> &mapping);

struct FiveLimitNeighbour {
    ScalaRatio ratio;
    double distanceCents = 0; // the given size minus the ratio's
};

// Of the ratios of two whole numbers up to 729 made of the primes 2, 3 and
// 5 only, the one within 0.7 cents of `cents` with the smallest
// denominator; nothing when none lies that close.
std::optional<FiveLimitNeighbour> NearestFiveLimitRatio(long double cents);

// Writes the scale, then the mapping, each replaced whole or not at all
// (WriteFileReplacing). When the mapping cannot be written, the scale goes
// back to what it was (it is removed when it did not exist), so that no new
// scale stands beside an old mapping; then the mapping's FileError is thrown.
void SaveScalaPair(const std::filesystem::path &scalePath, const std::filesystem::path &mappingPath,
                   const ScalaPair &pair);

} // namespace harmovik
