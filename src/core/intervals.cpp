#include "core/intervals.h"

#include "core/text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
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

std::string OptionalFixed(const std::optional<double> &value, int decimals,
                          std::string_view missing) {
    return value ? FixedDecimals(*value, decimals) : std::string(missing);
}

using Row = std::array<std::string, 8>;

Row Fields(const Interval &interval, std::string_view missing) {
    return {std::string(IntervalKindName(interval.kind)),
            std::string(NoteName(interval.lowerSlot)),
            std::string(NoteName(interval.upperSlot % 12)),
            FixedDecimals(interval.lower, 3),
            FixedDecimals(interval.upper, 3),
            OptionalFixed(interval.cents, 3, missing),
            OptionalFixed(interval.deviationCents, 3, missing),
            FixedDecimals(interval.beatsHz, 2)};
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
    std::vector<std::vector<std::string>> rows = {{header.begin(), header.end()}};
    for (const Interval &interval : intervals) {
        const Row fields = Fields(interval, "-");
        rows.emplace_back(fields.begin(), fields.end());
    }
    // Names to the left, numbers to the right.
    return AlignedColumns(rows, 3);
}

} // namespace harmovik
