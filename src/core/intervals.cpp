#include "core/intervals.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace harmovik {

namespace {

constexpr std::array<IntervalKind, 3> kKinds = {IntervalKind::Fifth, IntervalKind::MajorThird,
                                                IntervalKind::MinorThird};

std::size_t KindIndex(IntervalKind kind) {
    switch (kind) {
    case IntervalKind::Fifth:
        return 0;
    case IntervalKind::MajorThird:
        return 1;
    case IntervalKind::MinorThird:
        return 2;
    }
    throw std::invalid_argument("unknown interval kind");
}

Interval MakeInterval(const ExactPitches &pitches, IntervalKind kind, int lowerSlot) {
    Interval interval{};
    interval.kind = kind;
    interval.lowerSlot = lowerSlot;
    interval.upperSlot = lowerSlot + IntervalSemitones(kind);
    interval.lower = ExactFrequency(pitches, interval.lowerSlot);
    interval.upper = ExactFrequency(pitches, interval.upperSlot);
    if (interval.lower > 0 && interval.upper > 0) {
        const double cents = 1200.0 * std::log2(interval.upper / interval.lower);
        interval.cents = cents;
        interval.deviationCents = cents - PureIntervalCents(kind);
    }
    const PureRatio ratio = PureIntervalRatio(kind);
    interval.beatsHz =
        std::abs(ratio.numerator * interval.lower - ratio.denominator * interval.upper);
    return interval;
}

// `value` with `decimals` digits after a point, never "-0.000": a value
// that rounds to zero is shown without a sign.
std::string Fixed(double value, int decimals) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        throw std::runtime_error("number too long to format");
    std::string text(buffer.data(), result.ptr);
    if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string OptionalFixed(const std::optional<double> &value, int decimals,
                          std::string_view missing) {
    return value ? Fixed(*value, decimals) : std::string(missing);
}

using Row = std::array<std::string, 8>;

Row Fields(const Interval &interval, std::string_view missing) {
    return {std::string(IntervalKindName(interval.kind)),
            std::string(NoteName(interval.lowerSlot)),
            std::string(NoteName(interval.upperSlot % 12)),
            Fixed(interval.lower, 3),
            Fixed(interval.upper, 3),
            OptionalFixed(interval.cents, 3, missing),
            OptionalFixed(interval.deviationCents, 3, missing),
            Fixed(interval.beatsHz, 2)};
}

} // namespace

int IntervalSemitones(IntervalKind kind) {
    constexpr std::array<int, 3> kSemitones = {7, 4, 3};
    return kSemitones[KindIndex(kind)];
}

PureRatio PureIntervalRatio(IntervalKind kind) {
    constexpr std::array<PureRatio, 3> kRatios = {{{3, 2}, {5, 4}, {6, 5}}};
    return kRatios[KindIndex(kind)];
}

double PureIntervalCents(IntervalKind kind) {
    const PureRatio ratio = PureIntervalRatio(kind);
    return 1200.0 * std::log2(static_cast<double>(ratio.numerator) / ratio.denominator);
}

std::string_view IntervalKindName(IntervalKind kind) {
    constexpr std::array<std::string_view, 3> kNames = {"fifth", "major-third", "minor-third"};
    return kNames[KindIndex(kind)];
}

IntervalTable TuningIntervals(const ExactPitches &pitches) {
    IntervalTable intervals{};
    std::size_t i = 0;
    for (IntervalKind kind : kKinds)
        for (int p = 0; p < static_cast<int>(pitches.size()); ++p)
            intervals[i++] = MakeInterval(pitches, kind, p);
    return intervals;
}

const Interval &FindInterval(const IntervalTable &intervals, IntervalKind kind,
                             int lowerPitchClass) {
    if (lowerPitchClass < 0 || lowerPitchClass >= 12)
        throw std::out_of_range("pitch class " + std::to_string(lowerPitchClass) +
                                " is outside 0..11");
    return intervals[KindIndex(kind) * 12 + static_cast<std::size_t>(lowerPitchClass)];
}

std::string IntervalsCsv(const IntervalTable &intervals) {
    std::string csv = "kind,lower,upper,lower_hz,upper_hz,cents,deviation_cents,beats_hz\n";
    for (const Interval &interval : intervals) {
        const Row row = Fields(interval, "");
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                csv += ',';
            csv += row[i];
        }
        csv += '\n';
    }
    return csv;
}

std::string IntervalsText(const IntervalTable &intervals) {
    const Row header = {"interval", "lower", "upper",     "lower Hz",
                        "upper Hz", "cents", "from pure", "beats/s"};
    std::vector<Row> rows = {header};
    for (const Interval &interval : intervals)
        rows.push_back(Fields(interval, "-"));

    std::array<std::size_t, 8> widths{};
    for (const Row &row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());

    // Names to the left, numbers to the right, two blanks between columns.
    std::string text;
    for (const Row &row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string padding(widths[i] - row[i].size(), ' ');
            if (i > 0)
                line += "  ";
            line += i < 3 ? row[i] + padding : padding + row[i];
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + '\n';
    }
    return text;
}

} // namespace harmovik
