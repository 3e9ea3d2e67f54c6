#include "core/tuning.h"

#include "core/text.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace harmovik {

namespace {

constexpr std::size_t SlotIndex(int slot) {
    return static_cast<std::size_t>(slot - FreqTable::kLowestSlot);
}

void CheckSlot(int slot) {
    if (!FreqTable::contains(slot))
        throw std::out_of_range("frequency table slot " + std::to_string(slot) +
                                " is outside -24..35");
}

// Both conversions read and write with the usable form of the separator
// they are given, so that the accepted form stays unambiguous.
char UsableSeparator(char separator) {
    return UsableDecimalSeparator(static_cast<unsigned char>(separator));
}

[[noreturn]] void ThrowNotANumber(std::string_view text) {
    throw ConversionError("'" + std::string(text) + "' is not a valid floating point value");
}

[[noreturn]] void ThrowOutOfRange() {
    throw ConversionError("Invalid floating point operation");
}

constexpr std::array<Tenths, 12> kJust = {2490, 2626, 2801, 2988, 3112, 3320,
                                          3502, 3735, 3891, 4154, 4427, 4669};
constexpr std::array<Tenths, 12> kPythagorean = {2490, 2659, 2801, 2951, 3151, 3323,
                                                 3545, 3735, 3989, 4202, 4427, 4727};
constexpr std::array<Tenths, 12> kWellTempered = {2490, 2631, 2793, 2960, 3129, 3323,
                                                  3508, 3734, 3946, 4179, 4434, 4684};

void CheckPitch(int pitchA) {
    // Far beyond any concert pitch, but keeps every product inside the range.
    if (pitchA <= 0 || pitchA > 100000)
        throw std::invalid_argument("pitch of A out of range: " + std::to_string(pitchA));
}

} // namespace

Tenths FreqTable::at(int slot) const {
    CheckSlot(slot);
    return slots_[SlotIndex(slot)];
}

void FreqTable::set(int slot, Tenths value) {
    CheckSlot(slot);
    slots_[SlotIndex(slot)] = value;
}

char UsableDecimalSeparator(char32_t localeDecimalPoint) {
    const char32_t c = localeDecimalPoint;
    const bool printableAscii = c > U' ' && c < 0x7f;
    if (!printableAscii || (c >= U'0' && c <= U'9') || c == U'+' || c == U'-' || c == U'e' ||
        c == U'E')
        return '.';
    return static_cast<char>(c);
}

double RoundHalfEven(double x) {
    if (!std::isfinite(x))
        return x;
    const double below = std::floor(x);
    const double fraction = x - below; // exact: both share x's binary exponent range
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        return below + 1.0;
    return below;
}

std::string TenthsToText(Tenths value, char decimalSeparator) {
    const std::int64_t wide = value;
    const std::int64_t magnitude = wide < 0 ? -wide : wide;
    std::string text = wide < 0 ? "-" : "";
    text += std::to_string(magnitude / 10);
    if (const std::int64_t tenth = magnitude % 10; tenth != 0) {
        text += UsableSeparator(decimalSeparator);
        text += static_cast<char>('0' + tenth);
    }
    return text;
}

Tenths TextToTenths(std::string_view text, char decimalSeparator) {
    const char separator = UsableSeparator(decimalSeparator);
    const std::size_t end = text.size();
    std::size_t i = 0;
    while (i < end && text[i] == ' ')
        ++i;

    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    // The number's digits without the separator; `fractionDigits` of them
    // stand after it.
    std::string digits;
    std::size_t fractionDigits = 0;
    bool sawSeparator = false;
    while (i < end && IsDigit(text[i]))
        digits += text[i++];
    if (i < end && text[i] == separator) {
        sawSeparator = true;
        ++i;
        while (i < end && IsDigit(text[i])) {
            digits += text[i++];
            ++fractionDigits;
        }
    }
    if (digits.empty() && !sawSeparator)
        ThrowNotANumber(text);

    // The exponent saturates far beyond anything that can still be in range.
    constexpr std::int64_t kExponentLimit = 1'000'000'000;
    std::int64_t exponent = 0;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < end && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        while (i < end && IsDigit(text[i])) {
            if (exponent < kExponentLimit)
                exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    while (i < end && text[i] == ' ')
        ++i;
    if (i != end)
        ThrowNotANumber(text);

    // tenths = digits * 10^scale, worked out on the decimal digits so that a
    // typed half really is a half.
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos)
        return 0;
    const std::size_t lastNonZero = digits.find_last_not_of('0');
    const std::int64_t scale = exponent + 1 - static_cast<std::int64_t>(fractionDigits) +
                               static_cast<std::int64_t>(digits.size() - 1 - lastNonZero);
    const std::string significant = digits.substr(firstNonZero, lastNonZero - firstNonZero + 1);
    const auto length = static_cast<std::int64_t>(significant.size());

    // Digits before the tenths' point; ten or more of them exceed 2^31.
    const std::int64_t wholeDigits = length + scale;
    constexpr std::int64_t kMaxWholeDigits = 10;
    if (wholeDigits > kMaxWholeDigits)
        ThrowOutOfRange();

    std::uint64_t magnitude = 0;
    for (std::int64_t k = 0; k < wholeDigits; ++k) {
        const char digit = k < length ? significant[static_cast<std::size_t>(k)] : '0';
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    if (wholeDigits < length) {
        // Round half to even on what follows the last whole digit. The
        // significant digits end in a non-zero digit, so a 5 followed by
        // anything is above the half.
        const std::int64_t firstDropped = wholeDigits;
        if (firstDropped >= 0) {
            const char dropped = significant[static_cast<std::size_t>(firstDropped)];
            const bool more = firstDropped + 1 < length;
            if (dropped > '5' || (dropped == '5' && (more || magnitude % 2 == 1)))
                ++magnitude;
        }
        // A first dropped digit before the significant ones is a zero: below a half.
    }

    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (magnitude > limit)
        ThrowOutOfRange();
    const auto signedMagnitude = static_cast<std::int64_t>(magnitude);
    return static_cast<Tenths>(negative ? -signedMagnitude : signedMagnitude);
}

void DeriveOctaves(FreqTable &table) {
    const MiddleOctave middle = table.middleOctave();
    for (int p = 0; p < FreqTable::kPitchClasses; ++p) {
        const Tenths v = middle[static_cast<std::size_t>(p)];
        // Doubling and quadrupling wrap in 32 bits, as the table's integers do.
        const auto bits = static_cast<std::uint32_t>(v);
        table.set(p + 12, static_cast<Tenths>(bits * 2u));
        table.set(p - 12, static_cast<Tenths>(RoundHalfEven(v * 0.5)));
        table.set(p + 24, static_cast<Tenths>(bits << 2));
        table.set(p - 24, static_cast<Tenths>(RoundHalfEven(v * 0.25)));
    }
}

MiddleOctave EqualTemperamentOctave(int pitchA) {
    CheckPitch(pitchA);
    MiddleOctave octave{};
    for (int i = 1; i <= 12; ++i) {
        const int slot = i - 1;
        auto value =
            static_cast<Tenths>(RoundHalfEven(std::pow(2.0, (i - 10) / 12.0) * pitchA * 10));
        if (slot == kSlotOfA)
            value = pitchA * 10;
        octave[static_cast<std::size_t>(slot)] = value;
    }
    return octave;
}

const std::array<Tenths, 12> &ReferenceTable(Temperament temperament) {
    switch (temperament) {
    case Temperament::Just:
        return kJust;
    case Temperament::Pythagorean:
        return kPythagorean;
    case Temperament::WellTempered:
        return kWellTempered;
    }
    throw std::invalid_argument("unknown temperament");
}

const char *TemperamentName(Temperament temperament) {
    switch (temperament) {
    case Temperament::Just:
        return "Ren stemning";
    case Temperament::Pythagorean:
        return "Pytagoræisk stemning";
    case Temperament::WellTempered:
        return "\"Wohltemperiert\" stemning";
    }
    throw std::invalid_argument("unknown temperament");
}

MiddleOctave PresetOctave(Temperament temperament, int pitchA) {
    CheckPitch(pitchA);
    const auto &reference = ReferenceTable(temperament);
    const double factor = (pitchA * 10) / static_cast<double>(reference[kSlotOfA]);
    MiddleOctave octave{};
    for (std::size_t p = 0; p < octave.size(); ++p)
        octave[p] = static_cast<Tenths>(RoundHalfEven(reference[p] * factor));
    return octave;
}

MiddleOctave FreqTable::middleOctave() const {
    MiddleOctave values{};
    for (int p = 0; p < kPitchClasses; ++p)
        values[static_cast<std::size_t>(p)] = at(p);
    return values;
}

void FreqTable::setMiddleOctave(const MiddleOctave &values) {
    for (int p = 0; p < kPitchClasses; ++p)
        set(p, values[static_cast<std::size_t>(p)]);
}

std::optional<double> CentsFromEqualTemperament(const MiddleOctave &middleOctave, int pitchClass) {
    if (pitchClass < 0 || pitchClass >= 12)
        return std::nullopt;
    const Tenths note = middleOctave[static_cast<std::size_t>(pitchClass)];
    const Tenths a = middleOctave[kSlotOfA];
    if (note <= 0 || a <= 0)
        return std::nullopt;
    const double equal = static_cast<double>(a) * std::exp2((pitchClass - 9) / 12.0);
    return 1200.0 * std::log2(static_cast<double>(note) / equal);
}

std::optional<double> CentsFromEqualTemperament(const ExactPitches &pitches, int pitchClass) {
    if (pitchClass < 0 || pitchClass >= 12)
        return std::nullopt;
    const double note = pitches[static_cast<std::size_t>(pitchClass)].hertz;
    const double a = pitches[kSlotOfA].hertz;
    if (!(note > 0) || !(a > 0))
        return std::nullopt;
    const double equal = a * std::exp2((pitchClass - 9) / 12.0);
    return 1200.0 * std::log2(note / equal);
}

} // namespace harmovik
