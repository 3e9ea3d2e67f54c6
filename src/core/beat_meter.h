// Measuring how fast two sounding notes beat: the rate at which the two
// partials that nearly coincide (the third of the lower note and the second
// of the upper in a fifth, and so on) drift past each other, heard as the
// loudness of their sum rising and falling.
#pragma once

#include <optional>
#include <span>

namespace harmovik {

// How long the beats are measured over, and the rates that can be read.
inline constexpr double kBeatSeconds = 3.0;
inline constexpr double kSlowestBeats = 0.1;
inline constexpr double kFastestBeats = 20.0;

// The beat rate, in beats a second, of the partials within 20 Hz of
// `coincidingHz` (for a fifth of notes f1 < f2, 3 f1) in the latest 3 s of
// `samples` (mono, at `sampleRate`): the sum of the two partials is moved
// down to 0 Hz, filtered and thinned to 100 samples a second, and the
// rise and fall of its power, c + a cos(2 pi r t + phi), fitted for r.
// 0 when the power does not rise and fall (the two coincide, or only one
// sounds); nothing for fewer than 1 s of samples or a silent stretch.
std::optional<double> MeasureBeats(std::span<const float> samples, double sampleRate,
                                   double coincidingHz);

} // namespace harmovik
