#include "core/tuning_target.h"

#include "core/builtin_tunings.h"
#include "core/temperaments.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace harmovik {

std::optional<NoteTarget> NearestNote(const ExactMiddleOctave &tuning, double hz) {
    if (!(hz > 0.0) || !std::isfinite(hz))
        return std::nullopt;
    std::optional<NoteTarget> nearest;
    for (int p = 0; p < 12; ++p) {
        const double note = tuning[static_cast<std::size_t>(p)];
        if (!(note > 0.0) || !std::isfinite(note))
            return std::nullopt;
        const double cents = 1200.0 * std::log2(hz / note);
        const double octaves = std::round(cents / 1200.0);
        const double from = cents - 1200.0 * octaves;
        if (!nearest || std::abs(from) < std::abs(nearest->cents)) {
            const int octave = kMiddleOctaveNumber + static_cast<int>(octaves);
            nearest = NoteTarget{p, octave, NoteHz(tuning, p, octave), from};
        }
    }
    return nearest;
}

std::optional<ExactMiddleOctave> NamedExactMiddleOctave(std::string_view name) {
    const std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::string_view base = name.substr(0, dash), pitch = name.substr(dash + 1);
    int pitchA = 0;
    const auto [end, error] = std::from_chars(pitch.data(), pitch.data() + pitch.size(), pitchA);
    if (error != std::errc() || end != pitch.data() + pitch.size() || pitchA <= 0)
        return std::nullopt;
    ExactMiddleOctave octave{};
    if (base == "equal" && FindBuiltinTuning(name)) {
        for (int p = 0; p < 12; ++p)
            octave[static_cast<std::size_t>(p)] = pitchA * std::exp2((p - 9) / 12.0);
        return octave;
    }
    if (const TemperamentDefinition *temperament = FindTemperament(base);
        temperament && FindNamedTuning(name)) {
        const std::array<double, 12> cents = TemperamentCents(*temperament);
        for (std::size_t p = 0; p < 12; ++p)
            octave[p] = pitchA * std::exp2((cents[p] - cents[9]) / 1200.0);
        return octave;
    }
    const std::optional<NamedTuning> table = FindBuiltinTuning(name);
    if (!table)
        return std::nullopt;
    for (std::size_t p = 0; p < 12; ++p)
        octave[p] = table->middleOctave[p] / 10.0;
    return octave;
}

double NoteHz(const ExactMiddleOctave &tuning, int pitchClass, int octave) {
    if (pitchClass < 0 || pitchClass >= 12)
        throw std::out_of_range("pitch class " + std::to_string(pitchClass) + " is outside 0..11");
    return std::ldexp(tuning[static_cast<std::size_t>(pitchClass)], octave - kMiddleOctaveNumber);
}

} // namespace harmovik
