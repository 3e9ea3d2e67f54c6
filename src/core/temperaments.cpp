#include "core/temperaments.h"

#include "core/builtin_tunings.h"
#include "core/intervals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace harmovik {

namespace {

constexpr Tempering kPure = {{0, 1}, {0, 1}};
constexpr Tempering ByP(std::int64_t n, std::int64_t d) {
    return {{n, d}, {0, 1}};
}
constexpr Tempering ByS(std::int64_t n, std::int64_t d) {
    return {{0, 1}, {n, d}};
}
constexpr Tempering kSchisma = {{1, 1}, {-1, 1}};

// Every fifth by `regular`, but G#-D# (the ninth fifth from C) closing the
// circle: P - 11 * regular, which for a fraction of S widens it.
constexpr std::array<Tempering, 12> Meantone(std::int64_t sDenominator) {
    std::array<Tempering, 12> fifths{};
    for (auto &fifth : fifths)
        fifth = ByS(1, sDenominator);
    fifths[8] = {{1, 1}, {-11, sDenominator}};
    return fifths;
}

// The fifths in circle order: C-G, G-D, D-A, A-E, E-H, H-F#, F#-C#, C#-G#,
// G#-D#, D#-A#, A#-F, F-C.
using Fifths = std::array<Tempering, 12>;
using Ratios = std::array<Fraction, 12>;

const std::array<TemperamentDefinition, 11> kTemperaments = {{
    {"meantone-quarter", "Middeltone, 1/4 komma", Meantone(4), std::nullopt},
    {"meantone-sixth", "Middeltone, 1/6 komma", Meantone(6), std::nullopt},
    {"werckmeister-3", "Werckmeister III (1691)",
     Fifths{ByP(1, 4), ByP(1, 4), ByP(1, 4), kPure, kPure, ByP(1, 4), kPure, kPure, kPure, kPure,
            kPure, kPure},
     std::nullopt},
    {"kirnberger-2", "Kirnberger II (1771)",
     Fifths{kPure, kPure, ByS(1, 2), ByS(1, 2), kPure, kPure, kSchisma, kPure, kPure, kPure, kPure,
            kPure},
     std::nullopt},
    {"kirnberger-3", "Kirnberger III (1779)",
     Fifths{ByS(1, 4), ByS(1, 4), ByS(1, 4), ByS(1, 4), kPure, kPure, kSchisma, kPure, kPure, kPure,
            kPure, kPure},
     std::nullopt},
    {"vallotti", "Vallotti",
     Fifths{ByP(1, 6), ByP(1, 6), ByP(1, 6), ByP(1, 6), ByP(1, 6), kPure, kPure, kPure, kPure,
            kPure, kPure, ByP(1, 6)},
     std::nullopt},
    {"young-1799", "Young (1799)",
     Fifths{ByP(1, 6), ByP(1, 6), ByP(1, 6), ByP(1, 6), ByP(1, 6), ByP(1, 6), kPure, kPure, kPure,
            kPure, kPure, kPure},
     std::nullopt},
    {"kellner", "Kellner (1977)",
     Fifths{ByP(1, 5), ByP(1, 5), ByP(1, 5), ByP(1, 5), kPure, ByP(1, 5), kPure, kPure, kPure,
            kPure, kPure, kPure},
     std::nullopt},
    {"lehman", "Lehman (2005)",
     Fifths{ByP(1, 6), ByP(1, 6), ByP(1, 6), ByP(1, 6), kPure, kPure, kPure, ByP(1, 12), ByP(1, 12),
            ByP(1, 12), ByP(-1, 12), ByP(1, 6)},
     std::nullopt},
    {"pythagorean-pure", "Pytagoræisk, rene kvinter", std::nullopt,
     Ratios{{{1, 1},
             {2187, 2048},
             {9, 8},
             {32, 27},
             {81, 64},
             {4, 3},
             {729, 512},
             {3, 2},
             {6561, 4096},
             {27, 16},
             {16, 9},
             {243, 128}}}},
    {"just-5-limit", "Ren stemning, 5-grænse", std::nullopt,
     Ratios{{{1, 1},
             {16, 15},
             {9, 8},
             {6, 5},
             {5, 4},
             {4, 3},
             {45, 32},
             {3, 2},
             {8, 5},
             {5, 3},
             {9, 5},
             {15, 8}}}},
}};

long double Cents(long double ratio) {
    return 1200.0L * std::log2(ratio);
}

long double Amount(const Fraction &f, long double comma) {
    return comma * static_cast<long double>(f.numerator) / static_cast<long double>(f.denominator);
}

// numerator / denominator to the nearest integer, an exact half to the even
// neighbour; both positive.
std::int64_t DivideRoundingHalfEven(std::int64_t numerator, std::int64_t denominator) {
    std::int64_t quotient = numerator / denominator;
    const std::int64_t twice = 2 * (numerator % denominator);
    if (twice > denominator || (twice == denominator && quotient % 2 != 0))
        ++quotient;
    return quotient;
}

std::int64_t Multiply(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        throw std::invalid_argument("concert pitch too high for the frequency table");
    return product;
}

Tenths CheckedTenths(std::int64_t value) {
    if (value <= 0 || value > std::numeric_limits<Tenths>::max())
        throw std::invalid_argument("a note would leave the range of the frequency table");
    return static_cast<Tenths>(value);
}

// A ratio as powers of its primes: 2^two * 3^three * 5^five. The pure fifth
// is (-1, 1, 0), P is (-19, 12, 0), S is (-4, 4, -1).
struct Monzo {
    std::int64_t two = 0;
    std::int64_t three = 0;
    std::int64_t five = 0;
};

// Position of a pitch class on the circle of fifths from C.
std::size_t CircleIndex(int pitchClass) {
    for (std::size_t i = 0; i < kCircleOfFifths.size(); ++i)
        if (kCircleOfFifths[i] == pitchClass)
            return i;
    throw std::out_of_range("pitch class outside 0..11");
}

std::int64_t Gcd(std::int64_t a, std::int64_t b) {
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b != 0) {
        const std::int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

Fraction Add(const Fraction &x, const Fraction &y) {
    const std::int64_t numerator = x.numerator * y.denominator + y.numerator * x.denominator;
    const std::int64_t denominator = x.denominator * y.denominator;
    const std::int64_t g = Gcd(numerator, denominator);
    return g == 0 ? Fraction{0, 1} : Fraction{numerator / g, denominator / g};
}

Fraction Negate(const Fraction &x) {
    return {-x.numerator, x.denominator};
}

// The tempering gathered on the way from C up the circle to each of its
// twelve positions: entry i is the sum of the first i fifths.
std::array<Tempering, 12> TemperingsFromC(const std::array<Tempering, 12> &fifths) {
    std::array<Tempering, 12> sums{};
    Tempering sum = kPure;
    for (std::size_t i = 0; i < 12; ++i) {
        sums[i] = sum;
        sum = {Add(sum.ofPythagorean, fifths[i].ofPythagorean),
               Add(sum.ofSyntonic, fifths[i].ofSyntonic)};
    }
    return sums;
}

// The note at circle position `circleP` over A at `circleA` as primes, when
// their temperings differ by whole commas; `octaves` (the cents between
// them over 1200) picks the octave. Nothing when a fraction of a comma
// remains, which makes the ratio irrational.
std::optional<Monzo> RationalRatioToA(std::size_t circleP, std::size_t circleA,
                                      const Tempering &fromCToP, const Tempering &fromCToA,
                                      double octaves) {
    const Fraction p = Add(fromCToP.ofPythagorean, Negate(fromCToA.ofPythagorean));
    const Fraction s = Add(fromCToP.ofSyntonic, Negate(fromCToA.ofSyntonic));
    if (p.denominator != 1 || s.denominator != 1)
        return std::nullopt;
    const auto fifths = static_cast<std::int64_t>(circleP) - static_cast<std::int64_t>(circleA);
    // Up `fifths` pure fifths, then narrowed by p times P and s times S.
    Monzo ratio{-fifths + 19 * p.numerator + 4 * s.numerator,
                fifths - 12 * p.numerator - 4 * s.numerator, s.numerator};
    const long double log2Ratio =
        ratio.two + ratio.three * std::log2(3.0L) + ratio.five * std::log2(5.0L);
    ratio.two += static_cast<std::int64_t>(std::llround(octaves - log2Ratio));
    return ratio;
}

std::int64_t Power(std::int64_t base, std::int64_t exponent) {
    std::int64_t result = 1;
    for (std::int64_t i = 0; i < exponent; ++i)
        result = Multiply(result, base);
    return result;
}

// RoundHalfEven(pitchA * ratio), exactly.
std::int64_t ScaleExactly(Tenths pitchA, const Monzo &ratio) {
    std::int64_t numerator = pitchA;
    std::int64_t denominator = 1;
    const std::array<std::pair<std::int64_t, std::int64_t>, 3> primes = {
        {{2, ratio.two}, {3, ratio.three}, {5, ratio.five}}};
    for (auto [prime, exponent] : primes) {
        if (exponent >= 0)
            numerator = Multiply(numerator, Power(prime, exponent));
        else
            denominator = Multiply(denominator, Power(prime, -exponent));
    }
    return DivideRoundingHalfEven(numerator, denominator);
}

// Both appended piece by piece: a chain of + on string literals trips a
// false -Wrestrict in some g++ 12 builds.
std::string PitchSuffix(int pitchA) {
    std::string suffix = "-";
    suffix += std::to_string(pitchA);
    return suffix;
}

std::string TitleWithPitch(const std::string &title, int pitchA) {
    std::string text = title;
    text += ", A = ";
    text += std::to_string(pitchA);
    text += " Hz";
    return text;
}

} // namespace

long double PythagoreanCommaCents() {
    return Cents(531441.0L / 524288.0L);
}

long double SyntonicCommaCents() {
    return Cents(81.0L / 80.0L);
}

std::span<const TemperamentDefinition> HistoricalTemperaments() {
    return kTemperaments;
}

const TemperamentDefinition *FindTemperament(std::string_view name) {
    for (const TemperamentDefinition &temperament : kTemperaments)
        if (temperament.name == name)
            return &temperament;
    return nullptr;
}

namespace {

// Each note's cents above C in long double, as TemperamentCents gives them.
std::array<long double, 12> TemperamentCentsLong(const TemperamentDefinition &temperament) {
    std::array<long double, 12> cents{};
    if (temperament.ratios) {
        for (std::size_t p = 0; p < 12; ++p) {
            const Fraction &r = (*temperament.ratios)[p];
            cents[p] = Cents(static_cast<long double>(r.numerator) /
                             static_cast<long double>(r.denominator));
        }
        return cents;
    }
    if (!temperament.fifths)
        throw std::invalid_argument("temperament without a definition");
    const long double pure = Cents(1.5L);
    const long double p = PythagoreanCommaCents();
    const long double s = SyntonicCommaCents();
    long double position = 0; // cents above C along the circle, up by fifths
    for (std::size_t i = 0; i < 12; ++i) {
        const auto pitchClass = static_cast<std::size_t>(kCircleOfFifths[i]);
        cents[pitchClass] = position - 1200.0L * std::floor(position / 1200.0L);
        const Tempering &t = (*temperament.fifths)[i];
        position += pure - Amount(t.ofPythagorean, p) - Amount(t.ofSyntonic, s);
    }
    return cents;
}

} // namespace

std::array<double, 12> TemperamentCents(const TemperamentDefinition &temperament) {
    const std::array<long double, 12> precise = TemperamentCentsLong(temperament);
    std::array<double, 12> cents{};
    for (std::size_t p = 0; p < 12; ++p)
        cents[p] = static_cast<double>(precise[p]);
    return cents;
}

ExactPitches TemperamentExactPitches(const TemperamentDefinition &temperament, Tenths pitchA) {
    if (pitchA <= 0)
        throw std::invalid_argument("the concert pitch is not a positive frequency");
    ExactPitches pitches{};
    if (temperament.ratios) {
        // pitchA / 10 * (n_p / d_p) / (n_A / d_A)
        const Fraction &a = (*temperament.ratios)[kSlotOfA];
        for (std::size_t p = 0; p < 12; ++p) {
            const Fraction &r = (*temperament.ratios)[p];
            const std::optional<ExactRatio> ratio =
                ReducedRatio(Multiply(Multiply(pitchA, r.numerator), a.denominator),
                             Multiply(Multiply(r.denominator, a.numerator), 10));
            pitches[p] = {static_cast<double>(static_cast<long double>(ratio->numerator) /
                                              static_cast<long double>(ratio->denominator)),
                          ratio};
        }
        return pitches;
    }
    const std::array<long double, 12> cents = TemperamentCentsLong(temperament);
    for (std::size_t p = 0; p < 12; ++p)
        pitches[p].hertz = static_cast<double>(static_cast<long double>(pitchA) / 10.0L *
                                               std::exp2((cents[p] - cents[kSlotOfA]) / 1200.0L));
    return pitches;
}

MiddleOctave TemperamentMiddleOctave(const TemperamentDefinition &temperament, Tenths pitchA) {
    if (pitchA <= 0)
        throw std::invalid_argument("the concert pitch is not a positive frequency");
    MiddleOctave octave{};
    if (temperament.ratios) {
        // pitchA * (n_p / d_p) / (n_A / d_A) = pitchA * n_p * d_A / (d_p * n_A)
        const Fraction &a = (*temperament.ratios)[kSlotOfA];
        for (std::size_t p = 0; p < 12; ++p) {
            const Fraction &r = (*temperament.ratios)[p];
            const std::int64_t numerator = Multiply(Multiply(pitchA, r.numerator), a.denominator);
            const std::int64_t denominator = Multiply(r.denominator, a.numerator);
            octave[p] = CheckedTenths(DivideRoundingHalfEven(numerator, denominator));
        }
        return octave;
    }
    // A note whose tempering differs from A's by whole commas (by none, in
    // particular, when pure fifths join them) lies at a rational ratio to A,
    // where a tie can fall: E of werckmeister-3 at 415 is exactly 3112.5.
    // Those are worked out exactly; the rest are irrational, and long double
    // is far closer than any tie could come.
    const std::array<double, 12> cents = TemperamentCents(temperament);
    const std::array<Tempering, 12> sums = TemperingsFromC(*temperament.fifths);
    const std::size_t circleA = CircleIndex(9);
    for (std::size_t p = 0; p < 12; ++p) {
        const std::size_t circleP = CircleIndex(static_cast<int>(p));
        const double octaves = (cents[p] - cents[kSlotOfA]) / 1200.0;
        if (const std::optional<Monzo> ratio =
                RationalRatioToA(circleP, circleA, sums[circleP], sums[circleA], octaves)) {
            octave[p] = CheckedTenths(ScaleExactly(pitchA, *ratio));
            continue;
        }
        const long double value = pitchA * std::exp2(static_cast<long double>(octaves));
        if (value >= static_cast<long double>(std::numeric_limits<Tenths>::max()))
            throw std::invalid_argument("a note would leave the range of the frequency table");
        octave[p] =
            CheckedTenths(static_cast<std::int64_t>(RoundHalfEven(static_cast<double>(value))));
    }
    return octave;
}

std::optional<NamedTuning> FindNamedTuning(std::string_view name) {
    if (std::optional<NamedTuning> builtin = FindBuiltinTuning(name))
        return builtin;
    for (const TemperamentDefinition &temperament : kTemperaments)
        for (int pitch : kHistoricalPitches)
            if (std::string(temperament.name) + PitchSuffix(pitch) == name)
                return NamedTuning{TemperamentMiddleOctave(temperament, pitch * 10),
                                   std::string(temperament.title),
                                   TemperamentExactPitches(temperament, pitch * 10)};
    return std::nullopt;
}

std::vector<TuningListEntry> TuningList() {
    std::vector<TuningListEntry> list;
    for (std::string_view builtin : kBuiltinTuningNames)
        if (const std::optional<NamedTuning> tuning = FindBuiltinTuning(builtin))
            list.push_back({std::string(builtin),
                            TitleWithPitch(tuning->name, tuning->middleOctave[kSlotOfA] / 10)});
    for (const TemperamentDefinition &temperament : kTemperaments)
        for (int pitch : kHistoricalPitches)
            list.push_back({std::string(temperament.name) + PitchSuffix(pitch),
                            TitleWithPitch(std::string(temperament.title), pitch)});
    return list;
}

std::string TuningListText() {
    const std::vector<TuningListEntry> list = TuningList();
    std::size_t width = 0;
    for (const TuningListEntry &entry : list)
        width = std::max(width, entry.name.size());
    std::string text;
    for (const TuningListEntry &entry : list)
        text += entry.name + std::string(width - entry.name.size() + 2, ' ') + entry.title + '\n';
    return text;
}

} // namespace harmovik
