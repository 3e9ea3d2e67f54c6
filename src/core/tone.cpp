#include "core/tone.h"

namespace harmovik {

namespace {

constexpr PartialAmplitudes kSoft = {1.0, 0.0, -0.11, 0.0, 0.041, 0.0, 0.0, 0.0};

// k / n for n = 1..8 with k = 1.151 / (1 + 1/2 + ... + 1/8).
constexpr PartialAmplitudes FullPartials() {
    double harmonic = 0;
    for (int n = 1; n <= kPartialCount; ++n)
        harmonic += 1.0 / n;
    const double k = kTimbrePeakSum / harmonic;
    PartialAmplitudes amplitudes{};
    for (int n = 1; n <= kPartialCount; ++n)
        amplitudes[static_cast<std::size_t>(n - 1)] = k / n;
    return amplitudes;
}

constexpr PartialAmplitudes kFull = FullPartials();

} // namespace

const PartialAmplitudes &PartialsOf(Timbre timbre) {
    return timbre == Timbre::Full ? kFull : kSoft;
}

int FullPartialsBelowBandLimit(double hz, int sampleRate) {
    const double limit = kBandLimitShare * sampleRate / 2.0;
    int below = 0;
    while (below < kPartialCount && (below + 1) * hz < limit)
        ++below;
    return below;
}

std::string_view TimbreCaption(Timbre timbre) {
    return timbre == Timbre::Full ? "Fuld" : "Blød";
}

std::string_view TimbreName(Timbre timbre) {
    return timbre == Timbre::Full ? "full" : "soft";
}

std::optional<Timbre> TimbreFromName(std::string_view name) {
    if (name == "soft")
        return Timbre::Soft;
    if (name == "full")
        return Timbre::Full;
    return std::nullopt;
}

} // namespace harmovik
