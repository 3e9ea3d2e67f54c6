#include "core/exact_pitch.h"

#include <climits>
#include <cmath>
#include <numeric>

namespace harmovik {

double ExactFrequency(const ExactPitches &pitches, int slot) {
    const int pitchClass = ((slot % 12) + 12) % 12;
    const auto octave = static_cast<int>((std::int64_t{slot} - pitchClass) / 12);
    // A power of two scales a double exactly.
    return std::ldexp(pitches[static_cast<std::size_t>(pitchClass)].hertz, octave);
}

std::optional<ExactRatio> ReducedRatio(std::int64_t numerator, std::int64_t denominator) {
    // INT64_MIN has no positive counterpart to negate or take a divisor of.
    if (denominator == 0 || numerator == INT64_MIN || denominator == INT64_MIN)
        return std::nullopt;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const std::int64_t divisor = std::gcd(numerator, denominator);
    return ExactRatio{numerator / divisor, denominator / divisor};
}

std::optional<ExactRatio> MultiplyRatios(const ExactRatio &a, const ExactRatio &b) {
    for (const std::int64_t term : {a.numerator, a.denominator, b.numerator, b.denominator})
        if (term == INT64_MIN)
            return std::nullopt;
    // Cross-reduced first, so that the products stay as small as they can.
    const std::int64_t g1 = std::gcd(a.numerator, b.denominator);
    const std::int64_t g2 = std::gcd(b.numerator, a.denominator);
    const std::int64_t an = g1 == 0 ? a.numerator : a.numerator / g1;
    const std::int64_t bd = g1 == 0 ? b.denominator : b.denominator / g1;
    const std::int64_t bn = g2 == 0 ? b.numerator : b.numerator / g2;
    const std::int64_t ad = g2 == 0 ? a.denominator : a.denominator / g2;
    std::int64_t numerator = 0;
    std::int64_t denominator = 0;
    if (__builtin_mul_overflow(an, bn, &numerator) || __builtin_mul_overflow(ad, bd, &denominator))
        return std::nullopt;
    return ReducedRatio(numerator, denominator);
}

ExactPitch ExactPitchOfTenths(std::int32_t tenths) {
    return {static_cast<double>(tenths) / 10.0, ReducedRatio(tenths, 10)};
}

ExactPitches ExactPitchesOfTenths(const std::array<std::int32_t, 12> &middleOctave) {
    ExactPitches pitches{};
    for (std::size_t p = 0; p < pitches.size(); ++p)
        pitches[p] = ExactPitchOfTenths(middleOctave[p]);
    return pitches;
}

ExactPitches EqualTemperamentPitches(double pitchA) {
    ExactPitches pitches{};
    for (int p = 0; p < 12; ++p)
        pitches[static_cast<std::size_t>(p)].hertz = static_cast<double>(
            static_cast<long double>(pitchA) * std::exp2(static_cast<long double>(p - 9) / 12.0L));
    return pitches;
}

ExactPitches ScaledExactPitches(const ExactPitches &pitches, double to, double from,
                                const std::optional<ExactRatio> &exactFactor) {
    ExactPitches scaled{};
    for (std::size_t p = 0; p < pitches.size(); ++p) {
        const ExactPitch &pitch = pitches[p];
        std::optional<ExactRatio> ratio;
        if (pitch.ratio && exactFactor)
            ratio = MultiplyRatios(*pitch.ratio, *exactFactor);
        // From the exact ratio where there is one, so that 264 * 442/440
        // is the double nearest 265.2 and not a product of two roundings.
        const double hertz =
            ratio ? static_cast<double>(static_cast<long double>(ratio->numerator) /
                                        static_cast<long double>(ratio->denominator))
                  : static_cast<double>(static_cast<long double>(pitch.hertz) * to / from);
        scaled[p] = {hertz, ratio};
    }
    return scaled;
}

} // namespace harmovik
