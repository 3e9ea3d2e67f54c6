#include "core/scala_ratio.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace harmovik {

namespace {

bool MultiplyOverflows(std::uint64_t a, std::uint64_t b, std::uint64_t &product) {
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
        return true;
    product = a * b;
    return false;
}

constexpr long double kLog2Of10 = 3.321928094887362347870319429489390175864831393L;

// A decimal term as mantissa * 10^exponent, the mantissa holding its first
// (at most 19) significant digits, which always fit 64 bits.
struct DecimalTerm {
    std::uint64_t mantissa = 0;
    std::int64_t exponent = 0;
};

DecimalTerm SplitTerm(std::string_view digits) {
    constexpr std::size_t kMantissaDigits = 19;
    DecimalTerm term;
    std::size_t taken = 0;
    for (const char c : digits) {
        if (taken == kMantissaDigits) {
            ++term.exponent;
            continue;
        }
        term.mantissa = term.mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        ++taken;
    }
    return term;
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
    while (!digits.empty() && digits.front() == '0')
        digits.remove_prefix(1);
    return digits;
}

std::size_t TrailingZeros(std::string_view digits) {
    std::size_t count = 0;
    while (count < digits.size() && digits[digits.size() - 1 - count] == '0')
        ++count;
    return count;
}

// The value of at most 19 digits when it fits 64 bits.
std::optional<std::uint64_t> SmallTerm(std::string_view digits) {
    if (digits.size() > 20)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

ScalaRatio Reduced(std::uint64_t num, std::uint64_t den) {
    const std::uint64_t g = std::gcd(num, den);
    return ScalaRatio{num / g, den / g};
}

std::optional<ScalaRatio> Multiply(const ScalaRatio &a, const ScalaRatio &b) {
    const std::uint64_t g1 = std::gcd(a.num, b.den);
    const std::uint64_t g2 = std::gcd(b.num, a.den);
    ScalaRatio product;
    if (MultiplyOverflows(a.num / g1, b.num / g2, product.num) ||
        MultiplyOverflows(a.den / g2, b.den / g1, product.den))
        return std::nullopt;
    return product;
}

std::uint64_t NearestWhole(const ScalaRatio &r) {
    std::uint64_t whole = r.num / r.den;
    const std::uint64_t rest = r.num % r.den;
    const std::uint64_t toNext = r.den - rest;
    if (rest > toNext || (rest == toNext && whole % 2 == 1))
        ++whole;
    return whole;
}

long double RoundHalfEvenLong(long double x) {
    if (!std::isfinite(x))
        return x;
    const long double below = std::floor(x);
    const long double fraction = x - below;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(below, 2.0L) != 0.0L))
        return below + 1.0L;
    return below;
}

long double CentsOfRatio(const ScalaRatio &r) {
    return 1200.0L * std::log2(static_cast<long double>(r.num) / static_cast<long double>(r.den));
}

ScalaPitch PitchOfRatio(const ScalaRatio &r) {
    return ScalaPitch{r, CentsOfRatio(r)};
}

ScalaPitch PitchOfCents(long double cents) {
    return ScalaPitch{std::nullopt, cents};
}

ScalaPitch Multiply(const ScalaPitch &a, const ScalaPitch &b) {
    ScalaPitch product;
    product.cents = a.cents + b.cents;
    if (a.ratio && b.ratio)
        product.ratio = Multiply(*a.ratio, *b.ratio);
    return product;
}

ScalaPitch Invert(const ScalaPitch &p) {
    ScalaPitch inverse;
    inverse.cents = -p.cents;
    if (p.ratio)
        inverse.ratio = ScalaRatio{p.ratio->den, p.ratio->num};
    return inverse;
}

ScalaPitch Power(ScalaPitch p, std::int64_t exponent) {
    const long double cents = p.cents * static_cast<long double>(exponent);
    if (!p.ratio)
        return PitchOfCents(cents);
    if (exponent < 0)
        p = Invert(p);
    // The magnitude of the most negative exponent, without overflow.
    std::uint64_t remaining = exponent < 0 ? 0 - static_cast<std::uint64_t>(exponent)
                                           : static_cast<std::uint64_t>(exponent);
    std::optional<ScalaRatio> ratio = ScalaRatio{};
    std::optional<ScalaRatio> square = p.ratio;
    while (remaining != 0 && ratio) {
        if ((remaining & 1u) != 0)
            ratio = Multiply(*ratio, *square);
        remaining >>= 1;
        if (remaining != 0) {
            square = Multiply(*square, *square);
            if (!square)
                ratio.reset();
        }
    }
    return ScalaPitch{ratio, cents};
}

bool IsOctave(const ScalaPitch &p) {
    constexpr long double kToleranceCents = 1e-9L;
    if (p.ratio)
        return p.ratio->num == 2 && p.ratio->den == 1;
    return std::fabs(p.cents - 1200.0L) <= kToleranceCents;
}

ScalaPitch PitchOfDecimalTerms(std::string_view numDigits, std::string_view denDigits) {
    numDigits = WithoutLeadingZeros(numDigits);
    denDigits = WithoutLeadingZeros(denDigits);
    // 20000000000000000000000/10000000000000000000000 is still 2/1 exactly.
    const std::size_t common = std::min(TrailingZeros(numDigits), TrailingZeros(denDigits));
    numDigits.remove_suffix(common);
    denDigits.remove_suffix(common);
    const std::optional<std::uint64_t> num = SmallTerm(numDigits);
    const std::optional<std::uint64_t> den = SmallTerm(denDigits);
    if (num && den)
        return PitchOfRatio(Reduced(*num, *den));
    const DecimalTerm n = SplitTerm(numDigits);
    const DecimalTerm d = SplitTerm(denDigits);
    const long double octaves =
        std::log2(static_cast<long double>(n.mantissa) / static_cast<long double>(d.mantissa)) +
        static_cast<long double>(n.exponent - d.exponent) * kLog2Of10;
    return PitchOfCents(1200.0L * octaves);
}

} // namespace harmovik
