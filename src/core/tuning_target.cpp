/*
 * Finds the note of a tuning closest to a frequency, and derives any octave's frequencies from the
 * twelve of the middle octave.
 */
#include "core/tuning_target.h"

#include "core/builtin_tunings.h"
#include "core/temperaments.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace harmovik {

std::optional<NoteTarget> NearestNote(const ExactMiddleOctave &tuning, double hz) {
    // Written as a negation so that NaN is turned away too.
    if (!(hz > 0.0) || !std::isfinite(hz))
        return std::nullopt;
    std::optional<NoteTarget> nearest;
    for (int p = 0; p < 12; ++p) {
        const double note = tuning[static_cast<std::size_t>(p)];
        if (!(note > 0.0) || !std::isfinite(note))
            return std::nullopt;
        const double cents = 1200.0 * std::log2(hz / note);
        // Folds the distance to within 600 cents either way. In equal temperament at 440 Hz, 500
        // Hz is about 1121 cents above C4, so 79 below C5; H4, only 21 below 500 Hz, wins.
        const double octaves = std::round(cents / 1200.0);
        const double from = cents - 1200.0 * octaves;
        // On a tie the lower pitch class stays.
        if (!nearest || std::abs(from) < std::abs(nearest->cents)) {
            const int octave = kMiddleOctaveNumber + static_cast<int>(octaves);
            nearest = NoteTarget{p, octave, NoteHz(tuning, p, octave), from};
        }
    }
    return nearest;
}

ExactMiddleOctave MiddleOctaveHertz(const ExactPitches &pitches) {
    ExactMiddleOctave octave{};
    for (std::size_t p = 0; p < octave.size(); ++p)
        octave[p] = pitches[p].hertz;
    return octave;
}

std::optional<ExactMiddleOctave> NamedExactMiddleOctave(std::string_view name) {
    if (const std::optional<NamedTuning> tuning = FindNamedTuning(name))
        return MiddleOctaveHertz(tuning->exact);
    return std::nullopt;
}

double NoteHz(const ExactMiddleOctave &tuning, int pitchClass, int octave) {
    if (pitchClass < 0 || pitchClass >= 12)
        throw std::out_of_range("pitch class " + std::to_string(pitchClass) + " is outside 0..11");
    // Scales by a power of two: octave 3 halves the middle frequency, octave 5 doubles it.
    return std::ldexp(tuning[static_cast<std::size_t>(pitchClass)], octave - kMiddleOctaveNumber);
}

} // namespace harmovik
