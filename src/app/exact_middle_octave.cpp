#include "app/exact_middle_octave.h"

#include "core/file_io.h"
#include "core/scala.h"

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
    if (const std::optional<ExactMiddleOctave> octave = NamedExactMiddleOctave(name))
        return *octave;
    throw UsageError(UnknownTuning(name));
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
