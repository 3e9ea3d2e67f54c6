// The tunings the window's buttons load, by the names a command line or a
// script gives them: "equal-440", "just-415", "well-tempered-440" and so on.
#pragma once

#include "core/tuning.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace harmovik {

// All eight, in the order the help lists them.
inline constexpr std::array<std::string_view, 8> kBuiltinTuningNames = {
    "equal-440",       "equal-415",       "just-440",          "just-415",
    "pythagorean-440", "pythagorean-415", "well-tempered-440", "well-tempered-415",
};

inline constexpr std::string_view kDefaultTuningName = "equal-440"; // the start-up tuning

// The named tuning's middle octave and name, exactly as its button loads
// them; nothing for a name that is not one of the eight.
std::optional<NamedTuning> FindBuiltinTuning(std::string_view name);

// Loads the named tuning exactly as its button does, through `display`.
// False, with nothing changed, for a name that is not one of the eight.
bool LoadBuiltinTuning(std::string_view name, FreqTable &table, TuningDisplay &display,
                       char decimalSeparator);

// The named tuning's table as a load without a window leaves it; nothing for
// an unknown name.
std::optional<FreqTable> BuiltinTuningTable(std::string_view name);

// The table a middle octave from elsewhere (a Scala file) gives, C to H, with
// the outer octaves derived, as a load without a window leaves it.
FreqTable TableFromMiddleOctave(const MiddleOctave &middleOctave);

} // namespace harmovik
