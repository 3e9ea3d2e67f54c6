// A voice's timbre: which partials it has and how strong each is. The one
// home of the two timbres, for the 8-bit clips and the held tones alike.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace harmovik {

enum class Timbre {
    Soft, // "Blød": the fundamental with the third partial at -0.11 and the fifth at +0.041
    Full, // "Fuld": partials 1 to 8 at k/n, so that a mistuned third or fifth beats
};

// Amplitudes of partials 1 to kPartialCount (index 0 is the fundamental).
inline constexpr int kPartialCount = 8;
using PartialAmplitudes = std::array<double, kPartialCount>;

// Both timbres' amplitudes add up to 1.151 (1 + 0.11 + 0.041), so no voice
// can swing further in one than in the other, at any volume.
inline constexpr double kTimbrePeakSum = 1 + 0.11 + 0.041;

const PartialAmplitudes &PartialsOf(Timbre timbre);

// "Fuld" is band-limited: a partial at or above this share of the output's
// Nyquist frequency (half its sample rate) is left out of that voice, so
// that none folds back into the audible range as a false tone, and none
// sounds right at the edge. The partials kept are as loud as defined;
// "Blød" keeps all of its own, so its clips stay as they are.
inline constexpr double kBandLimitShare = 0.95;

// How many of "Fuld"'s partials 1, 2, ... of a voice at `hz` lie below the
// band limit at `sampleRate`: 0 to kPartialCount. The rest are left out.
int FullPartialsBelowBandLimit(double hz, int sampleRate);

// The caption of the window's choice: "Blød" or "Fuld".
std::string_view TimbreCaption(Timbre timbre);
// The command line's name: "soft" or "full".
std::string_view TimbreName(Timbre timbre);
// The timbre of a command-line name; nothing for any other text.
std::optional<Timbre> TimbreFromName(std::string_view name);

} // namespace harmovik
