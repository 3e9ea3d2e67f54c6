#include "core/intervals.h"

#include "core/builtin_tunings.h"
#include "core/scala.h"
#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace harmovik {
namespace {

FreqTable Builtin(std::string_view name) {
    const std::optional<FreqTable> table = BuiltinTuningTable(name);
    if (!table)
        throw std::invalid_argument("no built-in tuning " + std::string(name));
    return *table;
}

// How far tenths of a hertz can move an interval: each of its two notes
// comes from a middle-octave value rounded to the nearest tenth, so it may
// lie up to 0.05 Hz from where the tuning meant it; an octave above, the
// error doubles with the frequency. In cents that is at most
// 1200 / ln 2 * (0.05 / lower + 0.05 / upper-in-the-middle-octave).
double RoundingBound(const Interval &interval) {
    const double upperMiddle = interval.upperSlot >= 12 ? interval.upper / 2.0 : interval.upper;
    return 1200.0 / std::log(2.0) * (0.5 / interval.lower + 0.5 / upperMiddle);
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// --- The numbers --------------------------------------------------------------

// Published sizes of the pure and equal-tempered intervals: the pure fifth
// 701.955 cents, the pure major third 386.314, the pure minor third 315.641;
// so equal temperament's 700, 400 and 300 cents lie -1.955, +13.686 and
// -15.641 cents from pure.
TEST(TuningIntervals, EqualTemperamentAt440DeviatesAsPublishedWithinTheTenthsRounding) {
    const IntervalTable intervals = TuningIntervals(Builtin("equal-440"));
    const std::vector<std::pair<IntervalKind, double>> kinds = {
        {IntervalKind::Fifth, -1.955},
        {IntervalKind::MajorThird, 13.686},
        {IntervalKind::MinorThird, -15.641},
    };
    for (auto [kind, published] : kinds)
        for (int p = 0; p < 12; ++p) {
            const Interval &interval = FindInterval(intervals, kind, p);
            ASSERT_TRUE(interval.deviationCents);
            EXPECT_NEAR(*interval.deviationCents, published, RoundingBound(interval))
                << IntervalKindName(kind) << " from " << NoteName(p);
        }
}

// Beats worked by hand from equal temperament's tenths (C 2616, C# 2772,
// E 3296, F# 3700, G 3920, A 4400, H 4939; the octave above doubles them).
TEST(TuningIntervals, BeatsAreTheDifferenceOfTheMeetingPartials) {
    struct Case {
        IntervalKind kind;
        int lower;
        Tenths lowerValue;
        Tenths upperValue;
        double beats;
    };
    const std::vector<Case> cases = {
        {IntervalKind::Fifth, 0, 2616, 3920, 0.8},       // |7848 - 7840| tenths
        {IntervalKind::Fifth, 9, 4400, 6592, 1.6},       // |13200 - 13184|, E above
        {IntervalKind::Fifth, 11, 4939, 7400, 1.7},      // |14817 - 14800|, F# above
        {IntervalKind::MajorThird, 0, 2616, 3296, 10.4}, // |13080 - 13184|
        {IntervalKind::MajorThird, 9, 4400, 5544, 17.6}, // |22000 - 22176|, C# above
        {IntervalKind::MinorThird, 9, 4400, 5232, 24.0}, // |26400 - 26160|, C above
        {IntervalKind::MinorThird, 4, 3296, 3920, 17.6}, // |19776 - 19600|
    };
    const IntervalTable intervals = TuningIntervals(Builtin("equal-440"));
    for (const Case &c : cases) {
        const Interval &interval = FindInterval(intervals, c.kind, c.lower);
        EXPECT_EQ(interval.kind, c.kind);
        EXPECT_EQ(interval.lowerSlot, c.lower);
        EXPECT_EQ(interval.upperSlot, c.lower + IntervalSemitones(c.kind));
        EXPECT_EQ(interval.lower, c.lowerValue);
        EXPECT_EQ(interval.upper, c.upperValue);
        EXPECT_DOUBLE_EQ(interval.beatsHz, c.beats)
            << IntervalKindName(c.kind) << " from " << NoteName(c.lower);
    }
}

// The tabulated Pythagorean tuning has one wolf: G#-D#, a Pythagorean comma
// (23.460 cents) narrow. Its table was rounded to tenths at C = 249 Hz
// before being scaled to 440 and rounded again, so the bound is twice the
// rounding of one table. Its other fifths lie within 2 cents of pure; F-C
// is narrowed by the table itself, worked out from its tenths at 440
// (F 3480, C above 5214): 1200 * log2(5214 / 3480) - 701.955 = -1.991.
TEST(TuningIntervals, PythagoreanHasOneWolfAndItsTabulatedFifthFC) {
    const IntervalTable intervals = TuningIntervals(Builtin("pythagorean-440"));
    for (int p = 0; p < 12; ++p) {
        const Interval &fifth = FindInterval(intervals, IntervalKind::Fifth, p);
        ASSERT_TRUE(fifth.deviationCents);
        if (p == 8)
            EXPECT_NEAR(*fifth.deviationCents, -23.460, 2 * RoundingBound(fifth));
        else
            EXPECT_NEAR(*fifth.deviationCents, 0.0, 2.0) << "fifth from " << NoteName(p);
    }
    EXPECT_NEAR(*FindInterval(intervals, IntervalKind::Fifth, 5).deviationCents, -1.991, 0.001);
}

// The tabulated just tuning at 440 (C 2637, A 4400): A lies 1.968 cents
// above 5/3 of C, so the minor third A-C is that much narrow:
// 1200 * log2(5274 / 4400) - 315.641 = -1.968.
TEST(TuningIntervals, JustTuningPutsAAboveFiveThirdsOfC) {
    const IntervalTable intervals = TuningIntervals(Builtin("just-440"));
    const Interval &third = FindInterval(intervals, IntervalKind::MinorThird, 9);
    ASSERT_TRUE(third.deviationCents);
    EXPECT_NEAR(*third.deviationCents, -1.968, 0.001);
}

// C 264, E 330, G 396 Hz: exactly 4 : 5 : 6, so the triad's three intervals
// are pure and do not beat at all.
TEST(TuningIntervals, AJustTriadDoesNotBeat) {
    MiddleOctave octave = {2640, 2750, 2970, 3168, 3300, 3520, 3713, 3960, 4224, 4400, 4752, 4950};
    const IntervalTable intervals = TuningIntervals(TableFromMiddleOctave(octave));
    for (auto [kind, lower] :
         {std::pair{IntervalKind::MajorThird, 0}, std::pair{IntervalKind::Fifth, 0},
          std::pair{IntervalKind::MinorThird, 4}}) {
        const Interval &interval = FindInterval(intervals, kind, lower);
        EXPECT_EQ(interval.beatsHz, 0.0) << IntervalKindName(kind);
        ASSERT_TRUE(interval.deviationCents);
        EXPECT_NEAR(*interval.deviationCents, 0.0, 1e-9) << IntervalKindName(kind);
    }
}

// Quarter-comma meantone read from a Scala file written with its published
// cents (C# 76.049 ... H 1082.892). Its fifths are a quarter syntonic comma,
// 5.377 cents, narrow, but the wolf G#-Eb is 35.683 wide; its major thirds
// are pure but four (H-Eb, F#-Bb, C#-F, G#-C) that are a diesis, 41.059
// cents, wide; each within the rounding of its tenths.
TEST(TuningIntervals, ScalaMeantoneFileHasPureThirdsAndOneWolf) {
    const auto path = std::filesystem::path(__FILE__).parent_path().parent_path() / "data" /
                      "theory" / "meantone-quarter.scl";
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
    const ScalaTuning tuning =
        ReadScalaTuning({"meantone-quarter.scl", testing::ReadFileText(path)}, std::nullopt);
    const IntervalTable intervals = TuningIntervals(TableFromMiddleOctave(tuning.middleOctave));

    const std::set<int> wolfThirds = {11, 6, 1, 8};
    for (int p = 0; p < 12; ++p) {
        const Interval &fifth = FindInterval(intervals, IntervalKind::Fifth, p);
        const Interval &third = FindInterval(intervals, IntervalKind::MajorThird, p);
        ASSERT_TRUE(fifth.deviationCents && third.deviationCents);
        EXPECT_NEAR(*fifth.deviationCents, p == 8 ? 35.683 : -5.377, RoundingBound(fifth))
            << "fifth from " << NoteName(p);
        EXPECT_NEAR(*third.deviationCents, wolfThirds.count(p) ? 41.059 : 0.0, RoundingBound(third))
            << "major third from " << NoteName(p);
    }
}

TEST(TuningIntervals, ANoteWithoutPositiveFrequencyHasNoCentsButBeats) {
    MiddleOctave octave = {2616, 2772, 2937, 3111, 3296, 3492, 3700, 0, 4153, 4400, 4662, -10};
    const IntervalTable intervals = TuningIntervals(TableFromMiddleOctave(octave));
    const Interval &toZero = FindInterval(intervals, IntervalKind::Fifth, 0); // C-G, G is 0
    EXPECT_FALSE(toZero.cents);
    EXPECT_FALSE(toZero.deviationCents);
    EXPECT_DOUBLE_EQ(toZero.beatsHz, 784.8); // |3 * 2616 - 0| tenths
    const Interval &fromNegative = FindInterval(intervals, IntervalKind::MinorThird, 11); // H-D
    EXPECT_FALSE(fromNegative.cents);
    EXPECT_DOUBLE_EQ(fromNegative.beatsHz, 2943.0); // |6 * -10 - 5 * 5874| tenths

    const std::vector<std::string> csv = Lines(IntervalsCsv(intervals));
    EXPECT_EQ(csv.at(1), "fifth,C,G,261.6,0.0,,,784.80");
    EXPECT_EQ(csv.at(36), "minor-third,H,D,-1.0,587.4,,,2943.00");
}

TEST(FindInterval, RefusesAPitchClassOutsideTheOctave) {
    const IntervalTable intervals = TuningIntervals(Builtin("equal-440"));
    EXPECT_THROW(FindInterval(intervals, IntervalKind::Fifth, -1), std::out_of_range);
    EXPECT_THROW(FindInterval(intervals, IntervalKind::Fifth, 12), std::out_of_range);
}

// --- The command line's forms ---------------------------------------------------

// Expected lines worked out for equal temperament at 440 from its tenths:
// C-G 1200 * log2(3920 / 2616) = 700.189 cents, H-F# 1200 * log2(7400 /
// 4939) = 699.968, H-D# 1200 * log2(6222 / 4939) = 399.791, H-D
// 1200 * log2(5874 / 4939) = 300.149; beats as in the table above.
TEST(IntervalsCsv, HasTheHeaderAndOneLinePerIntervalInTheWindowsNoteNames) {
    const std::vector<std::string> lines =
        Lines(IntervalsCsv(TuningIntervals(Builtin("equal-440"))));
    ASSERT_EQ(lines.size(), 37u);
    EXPECT_EQ(lines[0], "kind,lower,upper,lower_hz,upper_hz,cents,deviation_cents,beats_hz");
    EXPECT_EQ(lines[1], "fifth,C,G,261.6,392.0,700.189,-1.766,0.80");
    EXPECT_EQ(lines[12], "fifth,H,F#/Gb,493.9,740.0,699.968,-1.987,1.70");
    EXPECT_EQ(lines[13], "major-third,C,E,261.6,329.6,400.024,13.711,10.40");
    EXPECT_EQ(lines[24], "major-third,H,D#/Eb,493.9,622.2,399.791,13.478,19.30");
    EXPECT_EQ(lines[25].substr(0, 18), "minor-third,C,D#/E");
    EXPECT_EQ(lines[36], "minor-third,H,D,493.9,587.4,300.149,-15.492,26.40");
}

TEST(IntervalsText, AlignsTheColumns) {
    const std::vector<std::string> lines =
        Lines(IntervalsText(TuningIntervals(Builtin("equal-440"))));
    ASSERT_EQ(lines.size(), 37u);
    EXPECT_EQ(lines[0].rfind("interval", 0), 0u) << lines[0];
    // Numbers are right-aligned, so every line ends in the same column, and
    // the cents column ends where the header's "cents" does.
    const std::size_t centsEnd = lines[0].find("cents") + 5;
    for (const std::string &line : lines) {
        EXPECT_EQ(line.size(), lines[0].size()) << line;
        EXPECT_NE(line.find("  "), std::string::npos);
    }
    EXPECT_EQ(lines[1].substr(centsEnd - 7, 7), "700.189") << lines[1];
    EXPECT_EQ(lines[12].find("F#/Gb"), lines[0].find("upper"));
}

} // namespace
} // namespace harmovik
