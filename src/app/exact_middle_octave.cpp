#include "app/exact_middle_octave.h"

#include "core/builtin_tunings.h"
#include "core/file_io.h"
#include "core/scala.h"
#include "core/temperaments.h"

#include <cmath>
#include <string>

namespace harmovik::cli {

namespace {

ExactMiddleOctave FromScale(const TuningOptions &source) {
    const auto read = [](const std::filesystem::path &path) {
        return ScalaText{path.filename().string(), ReadWholeFile(path, kMaxScalaFileSize)};
    };
    const ScalaText scale = read(*source.scale);
    std::optional<ScalaText> mapping;
    if (source.mapping)
        mapping = read(*source.mapping);
    try {
        const ScalaTuning tuning = ReadScalaTuning(scale, mapping);
        const KeyboardTuning keys(tuning.scale, tuning.mapping.value_or(DefaultKeyboardMapping()));
        ExactMiddleOctave octave{};
        for (int p = 0; p < 12; ++p)
            octave[static_cast<std::size_t>(p)] = keys.hertz(60 + p).value_or(0.0);
        return octave;
    } catch (const ScalaError &e) {
        throw RunFailure(e.what());
    }
}

ExactMiddleOctave FromName(const std::string &name) {
    const std::size_t dash = name.rfind('-');
    const std::string base = dash == std::string::npos ? name : name.substr(0, dash);
    const double pitchA = dash == std::string::npos ? 0.0 : std::stod(name.substr(dash + 1));
    ExactMiddleOctave octave{};
    if (base == "equal") {
        for (int p = 0; p < 12; ++p)
            octave[static_cast<std::size_t>(p)] = pitchA * std::exp2((p - 9) / 12.0);
        return octave;
    }
    if (const TemperamentDefinition *temperament = FindTemperament(base)) {
        const std::array<double, 12> cents = TemperamentCents(*temperament);
        for (std::size_t p = 0; p < 12; ++p)
            octave[p] = pitchA * std::exp2((cents[p] - cents[9]) / 1200.0);
        return octave;
    }
    const std::optional<NamedTuning> table = FindBuiltinTuning(name);
    if (!table)
        throw UsageError(UnknownTuning(name));
    for (std::size_t p = 0; p < 12; ++p)
        octave[p] = table->middleOctave[p] / 10.0;
    return octave;
}

} // namespace

ExactMiddleOctave ExactMiddleOctaveOf(const TuningOptions &source) {
    ExactMiddleOctave octave = source.scale ? FromScale(source) : FromName(source.name);
    if (source.pitch && octave[9] > 0.0) {
        const double factor = *source.pitch / 10.0 / octave[9];
        for (double &hz : octave)
            hz *= factor;
    }
    return octave;
}

} // namespace harmovik::cli
