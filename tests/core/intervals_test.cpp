#include "core/intervals.h"

#include "core/builtin_tunings.h"
#include "core/scala.h"
#include "core/temperaments.h"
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

// The exact pitches of a tuning by its --tuning name.
ExactPitches Named(std::string_view name) {
    const std::optional<NamedTuning> tuning = FindNamedTuning(name);
    if (!tuning)
        throw std::invalid_argument("no tuning " + std::string(name));
    return tuning->exact;
}

ExactPitches OfTenths(const MiddleOctave &octave) {
    return ExactPitchesOfTenths(octave);
}

// How far tenths of a hertz can move an interval of a tuning defined by
// rounded tables: each of its two notes comes from a middle-octave value
// rounded to the nearest tenth, so it may lie up to 0.05 Hz from where the
// tuning meant it; an octave above, the error doubles with the frequency.
// In cents that is at most
// 1200 / ln 2 * (0.05 / lower + 0.05 / upper-in-the-middle-octave).
double RoundingBound(const Interval &interval) {
    const double upperMiddle = interval.upperSlot >= 12 ? interval.upper / 2.0 : interval.upper;
    return 1200.0 / std::log(2.0) * (0.05 / interval.lower + 0.05 / upperMiddle);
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
TEST(TuningIntervals, EqualTemperamentDeviatesAsPublishedEveryWhereAtBothPitches) {
    for (const char *name : {"equal-440", "equal-415"}) {
        const IntervalTable intervals = TuningIntervals(Named(name));
        const std::vector<std::pair<IntervalKind, double>> kinds = {
            {IntervalKind::Fifth, -1.955},
            {IntervalKind::MajorThird, 13.686},
            {IntervalKind::MinorThird, -15.641},
        };
        for (auto [kind, published] : kinds)
            for (int p = 0; p < 12; ++p) {
                const Interval &interval = FindInterval(intervals, kind, p);
                ASSERT_TRUE(interval.deviationCents);
                EXPECT_NEAR(*interval.deviationCents, published, 0.0005)
                    << name << ": " << IntervalKindName(kind) << " from " << NoteName(p);
            }
    }
}

// Beats worked by hand from the published frequencies of equal temperament
// at A = 440 Hz (C4 261.626, C#4 277.183, E4 329.628, F#4 369.994, G4
// 391.995, A4 440, H4 493.883, C5 523.251, C#5 554.365, E5 659.255, F#5
// 739.989 Hz); the published 10.38 beats of C4-E4 among them.
TEST(TuningIntervals, BeatsAreTheDifferenceOfTheMeetingPartials) {
    struct Case {
        IntervalKind kind;
        int lower;
        double lowerHz;
        double upperHz;
        double beats;
    };
    const std::vector<Case> cases = {
        {IntervalKind::Fifth, 0, 261.626, 391.995, 0.888},       // |784.878 - 783.990|
        {IntervalKind::Fifth, 9, 440.000, 659.255, 1.490},       // |1320 - 1318.510|, E above
        {IntervalKind::Fifth, 11, 493.883, 739.989, 1.671},      // |1481.649 - 1479.978|
        {IntervalKind::MajorThird, 0, 261.626, 329.628, 10.382}, // |1308.130 - 1318.512|
        {IntervalKind::MajorThird, 9, 440.000, 554.365, 17.460}, // |2200 - 2217.460|
        {IntervalKind::MinorThird, 9, 440.000, 523.251, 23.745}, // |2640 - 2616.255|
        {IntervalKind::MinorThird, 4, 329.628, 391.995, 17.793}, // |1977.768 - 1959.975|
    };
    const IntervalTable intervals = TuningIntervals(Named("equal-440"));
    for (const Case &c : cases) {
        const Interval &interval = FindInterval(intervals, c.kind, c.lower);
        EXPECT_EQ(interval.kind, c.kind);
        EXPECT_EQ(interval.lowerSlot, c.lower);
        EXPECT_EQ(interval.upperSlot, c.lower + IntervalSemitones(c.kind));
        EXPECT_NEAR(interval.lower, c.lowerHz, 0.0005);
        EXPECT_NEAR(interval.upper, c.upperHz, 0.0005);
        // The frequencies' last decimal moves the beats by up to 0.005.
        EXPECT_NEAR(interval.beatsHz, c.beats, 0.005)
            << IntervalKindName(c.kind) << " from " << NoteName(c.lower);
    }
}

// The published beat rate of the major third C4-E4 in equal temperament:
// 10.38 a second at A = 440 Hz, 9.79 at A = 415 Hz, as the tables show it.
TEST(TuningIntervals, EqualTemperamentsThirdCEBeatsAsPublished) {
    const std::vector<std::pair<const char *, const char *>> cases = {{"equal-440", "10.38"},
                                                                      {"equal-415", "9.79"}};
    for (const auto &[name, beats] : cases) {
        const std::vector<std::string> csv = Lines(IntervalsCsv(TuningIntervals(Named(name))));
        const std::string line = csv.at(13); // major-third,C,E
        EXPECT_EQ(line.substr(line.rfind(',') + 1), beats) << name;
    }
}

// Werckmeister III tempers C-G, G-D, D-A and H-F# by a quarter of the
// Pythagorean comma (5.865 cents narrow) and leaves the other eight fifths
// pure: those show 0.000 cents from pure and 0.00 beats.
TEST(TuningIntervals, WerckmeisterThreeHasEightPureFifths) {
    for (const char *name : {"werckmeister-3-440", "werckmeister-3-415"}) {
        const IntervalTable intervals = TuningIntervals(Named(name));
        const std::vector<std::string> csv = Lines(IntervalsCsv(intervals));
        const std::set<int> tempered = {0, 7, 2, 11};
        for (int p = 0; p < 12; ++p) {
            const std::string &line = csv.at(1 + static_cast<std::size_t>(p));
            const Interval &fifth = FindInterval(intervals, IntervalKind::Fifth, p);
            ASSERT_TRUE(fifth.deviationCents);
            if (tempered.count(p)) {
                EXPECT_NEAR(*fifth.deviationCents, -5.865, 0.0005) << name << " " << line;
                continue;
            }
            EXPECT_EQ(line.substr(line.size() - 19), ",701.955,0.000,0.00") << name;
        }
    }
}

// Quarter-comma meantone: eight pure major thirds (C-E, C#-F... all but the
// four that span the wolf: H-D#, F#-A#, C#-F, G#-C), each 0.000 cents from
// 5/4 and beating 0.00 times a second; the four others a diesis (41.059
// cents) wide.
TEST(TuningIntervals, QuarterCommaMeantoneHasEightPureMajorThirds) {
    const IntervalTable intervals = TuningIntervals(Named("meantone-quarter-440"));
    const std::set<int> wide = {11, 6, 1, 8};
    int pure = 0;
    for (int p = 0; p < 12; ++p) {
        const Interval &third = FindInterval(intervals, IntervalKind::MajorThird, p);
        ASSERT_TRUE(third.deviationCents);
        if (wide.count(p)) {
            EXPECT_NEAR(*third.deviationCents, 41.059, 0.0005) << NoteName(p);
            continue;
        }
        EXPECT_NEAR(*third.deviationCents, 0.0, 0.0005) << NoteName(p);
        EXPECT_LT(third.beatsHz, 0.005) << NoteName(p);
        ++pure;
    }
    EXPECT_EQ(pure, 8);
}

// The tabulated Pythagorean tuning has one wolf: G#-D#, a Pythagorean comma
// (23.460 cents) narrow. Its table was rounded to tenths at C = 249 Hz
// before being scaled to 440 and rounded again, so the bound is twice the
// rounding of one table. Its other fifths lie within 2 cents of pure; F-C
// is narrowed by the table itself, worked out from its tenths at 440
// (F 3480, C above 5214): 1200 * log2(5214 / 3480) - 701.955 = -1.991.
TEST(TuningIntervals, PythagoreanHasOneWolfAndItsTabulatedFifthFC) {
    const IntervalTable intervals = TuningIntervals(Named("pythagorean-440"));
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
    const IntervalTable intervals = TuningIntervals(Named("just-440"));
    const Interval &third = FindInterval(intervals, IntervalKind::MinorThird, 9);
    ASSERT_TRUE(third.deviationCents);
    EXPECT_NEAR(*third.deviationCents, -1.968, 0.001);
}

// C 264, E 330, G 396 Hz: exactly 4 : 5 : 6, so the triad's three intervals
// are pure and do not beat at all.
TEST(TuningIntervals, AJustTriadDoesNotBeat) {
    MiddleOctave octave = {2640, 2750, 2970, 3168, 3300, 3520, 3713, 3960, 4224, 4400, 4752, 4950};
    const IntervalTable intervals = TuningIntervals(OfTenths(octave));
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
// cents, wide; each within the file's thousandths of a cent, not the
// rounding of its tenths.
TEST(TuningIntervals, ScalaMeantoneFileHasPureThirdsAndOneWolf) {
    const auto path = std::filesystem::path(__FILE__).parent_path().parent_path() / "data" /
                      "theory" / "meantone-quarter.scl";
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
    const ScalaTuning tuning =
        ReadScalaTuning({"meantone-quarter.scl", testing::ReadFileText(path)}, std::nullopt);
    const IntervalTable intervals = TuningIntervals(tuning.exact);

    const std::set<int> wolfThirds = {11, 6, 1, 8};
    for (int p = 0; p < 12; ++p) {
        const Interval &fifth = FindInterval(intervals, IntervalKind::Fifth, p);
        const Interval &third = FindInterval(intervals, IntervalKind::MajorThird, p);
        ASSERT_TRUE(fifth.deviationCents && third.deviationCents);
        EXPECT_NEAR(*fifth.deviationCents, p == 8 ? 35.683 : -5.377, 0.002)
            << "fifth from " << NoteName(p);
        EXPECT_NEAR(*third.deviationCents, wolfThirds.count(p) ? 41.059 : 0.0, 0.002)
            << "major third from " << NoteName(p);
    }
}

TEST(TuningIntervals, ANoteWithoutPositiveFrequencyHasNoCentsButBeats) {
    MiddleOctave octave = {2616, 2772, 2937, 3111, 3296, 3492, 3700, 0, 4153, 4400, 4662, -10};
    const IntervalTable intervals = TuningIntervals(OfTenths(octave));
    const Interval &toZero = FindInterval(intervals, IntervalKind::Fifth, 0); // C-G, G is 0
    EXPECT_FALSE(toZero.cents);
    EXPECT_FALSE(toZero.deviationCents);
    EXPECT_DOUBLE_EQ(toZero.beatsHz, 784.8); // |3 * 2616 - 0| tenths
    const Interval &fromNegative = FindInterval(intervals, IntervalKind::MinorThird, 11); // H-D
    EXPECT_FALSE(fromNegative.cents);
    EXPECT_DOUBLE_EQ(fromNegative.beatsHz, 2943.0); // |6 * -10 - 5 * 5874| tenths

    const std::vector<std::string> csv = Lines(IntervalsCsv(intervals));
    EXPECT_EQ(csv.at(1), "fifth,C,G,261.600,0.000,,,784.80");
    EXPECT_EQ(csv.at(36), "minor-third,H,D,-1.000,587.400,,,2943.00");
}

TEST(FindInterval, RefusesAPitchClassOutsideTheOctave) {
    const IntervalTable intervals = TuningIntervals(Named("equal-440"));
    EXPECT_THROW(FindInterval(intervals, IntervalKind::Fifth, -1), std::out_of_range);
    EXPECT_THROW(FindInterval(intervals, IntervalKind::Fifth, 12), std::out_of_range);
}

// --- The command line's forms ---------------------------------------------------

// Expected lines for equal temperament at 440 from its published frequencies
// (C4 261.626, G4 391.995, E4 329.628, H4 493.883, D5 587.330, D#5 622.254,
// F#5 739.989 Hz) and sizes (700, 400 and 300 cents: -1.955, +13.686 and
// -15.641 from pure); beats from those frequencies, |3 x 261.626 - 2 x
// 391.995| = 0.89 and so on.
TEST(IntervalsCsv, HasTheHeaderAndOneLinePerIntervalInTheWindowsNoteNames) {
    const std::vector<std::string> lines = Lines(IntervalsCsv(TuningIntervals(Named("equal-440"))));
    ASSERT_EQ(lines.size(), 37u);
    EXPECT_EQ(lines[0], "kind,lower,upper,lower_hz,upper_hz,cents,deviation_cents,beats_hz");
    EXPECT_EQ(lines[1], "fifth,C,G,261.626,391.995,700.000,-1.955,0.89");
    EXPECT_EQ(lines[12], "fifth,H,F#/Gb,493.883,739.989,700.000,-1.955,1.67");
    EXPECT_EQ(lines[13], "major-third,C,E,261.626,329.628,400.000,13.686,10.38");
    EXPECT_EQ(lines[24], "major-third,H,D#/Eb,493.883,622.254,400.000,13.686,19.60");
    EXPECT_EQ(lines[25].substr(0, 18), "minor-third,C,D#/E");
    EXPECT_EQ(lines[36], "minor-third,H,D,493.883,587.330,300.000,-15.641,26.65");
}

TEST(IntervalsText, AlignsTheColumns) {
    const std::vector<std::string> lines =
        Lines(IntervalsText(TuningIntervals(Named("equal-440"))));
    ASSERT_EQ(lines.size(), 37u);
    EXPECT_EQ(lines[0].rfind("interval", 0), 0u) << lines[0];
    // Numbers are right-aligned, so every line ends in the same column, and
    // the cents column ends where the header's "cents" does.
    const std::size_t centsEnd = lines[0].find("cents") + 5;
    for (const std::string &line : lines) {
        EXPECT_EQ(line.size(), lines[0].size()) << line;
        EXPECT_NE(line.find("  "), std::string::npos);
    }
    EXPECT_EQ(lines[1].substr(centsEnd - 7, 7), "700.000") << lines[1];
    EXPECT_EQ(lines[12].find("F#/Gb"), lines[0].find("upper"));
}

} // namespace
} // namespace harmovik
