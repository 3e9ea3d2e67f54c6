// The arithmetic of Scala pitches: exact ratios in 64-bit terms for as long as
// they fit, and cents (in long double) for everything, so that a pitch too
// large for exact terms still has its size.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace harmovik {

// An exact ratio of two whole numbers. Produced reduced by the functions
// here; the reader refuses a zero term before one exists.
struct ScalaRatio {
    std::uint64_t num = 1;
    std::uint64_t den = 1;
    bool operator==(const ScalaRatio &) const = default;
};

// num/den in lowest terms; both must be above zero.
ScalaRatio Reduced(std::uint64_t num, std::uint64_t den);

// The product in lowest terms; nothing when a term would overflow 64 bits.
std::optional<ScalaRatio> Multiply(const ScalaRatio &a, const ScalaRatio &b);

// The whole number nearest to num/den, an exact half going to the even one.
std::uint64_t NearestWhole(const ScalaRatio &r);

// The nearest integer, an exact half going to the even neighbour (as
// RoundHalfEven in tuning.h, for long double).
long double RoundHalfEvenLong(long double x);

long double CentsOfRatio(const ScalaRatio &r);

// An interval of a scale: always its size in cents, and its exact ratio as
// long as it has one in 64-bit terms.
struct ScalaPitch {
    std::optional<ScalaRatio> ratio;
    long double cents = 0;
};

inline const ScalaPitch kUnisonPitch{ScalaRatio{}, 0.0L};

ScalaPitch PitchOfRatio(const ScalaRatio &r);
ScalaPitch PitchOfCents(long double cents);

// Both parts follow: cents add, ratios multiply while they fit.
ScalaPitch Multiply(const ScalaPitch &a, const ScalaPitch &b);
ScalaPitch Invert(const ScalaPitch &p);
// p to the power `exponent` (any sign), by squaring.
ScalaPitch Power(ScalaPitch p, std::int64_t exponent);

// Exactly 2/1 as a ratio; without an exact ratio, within a billionth of a
// cent of 1200 (every 1200.0 with any number of zeros is 1200 exactly, and
// nothing that far off is audible).
bool IsOctave(const ScalaPitch &p);

// The pitch of num/den written as decimal digit strings of any length
// (leading zeros allowed, neither term zero): exact when both fit 64 bits
// once their common trailing zeros are taken off; otherwise its cents from
// the terms' first 19 significant digits, which is exact to better than 18.
ScalaPitch PitchOfDecimalTerms(std::string_view numDigits, std::string_view denDigits);

} // namespace harmovik
