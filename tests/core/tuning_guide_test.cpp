// The plan for tuning by ear on tunings given by their exact frequencies:
// Werckmeister III from its published ratios, and the nearest note of a
// tuning to a measured frequency.
#include "core/tuning_guide.h"
#include "core/tuning_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace harmovik {
namespace {

// Werckmeister III (1691) as ratios to C, C to H (Barbour, Tuning and
// Temperament): the fifths C-G, G-D, D-A and H-F# a quarter of the
// Pythagorean comma narrow, the rest pure. At A = 440.
ExactMiddleOctave WerckmeisterThree() {
    const double q = std::pow(2.0, 0.25);
    const ExactMiddleOctave ratios = {
        1.0,        256.0 / 243.0,   64.0 / 81.0 * std::sqrt(2.0), 32.0 / 27.0,  256.0 / 243.0 * q,
        4.0 / 3.0,  1024.0 / 729.0,  8.0 / 9.0 * q * q * q,        128.0 / 81.0, 1024.0 / 729.0 * q,
        16.0 / 9.0, 128.0 / 81.0 * q};
    ExactMiddleOctave hz{};
    for (std::size_t p = 0; p < 12; ++p)
        hz[p] = 440.0 * ratios[p] / ratios[9];
    return hz;
}

const GuideRow *Find(const std::vector<GuideRow> &rows, const std::string &a,
                     const std::string &b) {
    for (const GuideRow &row : rows) {
        const std::string note = GuideNoteText(row.note), reference = GuideNoteText(row.reference);
        if ((note == a && reference == b) || (note == b && reference == a))
            return &row;
    }
    return nullptr;
}

TEST(TuningGuide, WerckmeisterThreeBeatsAsItsDefinitionGives) {
    const std::vector<GuideRow> rows = TuningGuide(WerckmeisterThree(), TemperamentOctave::F3);
    // |5 F3 - 4 A3| and |5 C4 - 4 E4| from the ratios: 1.99 and 2.98.
    const GuideRow *fa = Find(rows, "F3", "A3");
    const GuideRow *ce = Find(rows, "C4", "E4");
    ASSERT_TRUE(fa && ce);
    EXPECT_NEAR(fa->beatsHz, 1.99, 0.005);
    EXPECT_NEAR(ce->beatsHz, 2.98, 0.005);
    EXPECT_TRUE(fa->check && ce->check);

    // Its pure fifth A-E is tuned beatless, its narrowed D-A as a fourth
    // A3-D4 a quarter comma (5.865 cents) wide.
    const GuideRow *ae = Find(rows, "A3", "E4");
    ASSERT_TRUE(ae);
    EXPECT_EQ(ae->quality, IntervalQuality::Pure);
    EXPECT_NEAR(ae->beatsHz, 0.0, 1e-9);
    const GuideRow *ad = Find(rows, "A3", "D4");
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->interval, GuideInterval::Fourth);
    EXPECT_EQ(ad->quality, IntervalQuality::Wide);
    EXPECT_NEAR(ad->deviationCents, 5.865, 0.001);
    // The narrowed fifth G3-D4.
    const GuideRow *gd = Find(rows, "G3", "D4");
    ASSERT_TRUE(gd);
    EXPECT_EQ(gd->interval, GuideInterval::Fifth);
    EXPECT_EQ(gd->quality, IntervalQuality::Narrow);
    EXPECT_NEAR(gd->deviationCents, -5.865, 0.001);
}

// A deviation under 0.01 cent is pure, either way; at 0.01 it is not.
TEST(TuningGuide, PureWithinAHundredthOfACent) {
    struct Case {
        double fifthCents;
        IntervalQuality quality;
    };
    const double pure = 1200.0 * std::log2(1.5);
    for (const Case c :
         {Case{pure + 0.009, IntervalQuality::Pure}, Case{pure - 0.009, IntervalQuality::Pure},
          Case{pure + 0.011, IntervalQuality::Wide}, Case{pure - 0.011, IntervalQuality::Narrow}}) {
        // Only E matters: the step E4 from A3 is the fifth A-E.
        ExactMiddleOctave octave{};
        for (std::size_t p = 0; p < 12; ++p)
            octave[p] = 440.0 * std::exp2((static_cast<double>(p) - 9.0) / 12.0);
        octave[4] = 220.0 * std::exp2(c.fifthCents / 1200.0);
        const std::vector<GuideRow> rows = TuningGuide(octave, TemperamentOctave::F3);
        const GuideRow *ae = Find(rows, "A3", "E4");
        ASSERT_TRUE(ae);
        EXPECT_EQ(ae->quality, c.quality) << c.fifthCents - pure;
    }
}

TEST(TuningTarget, NearestNoteInAnyOctave) {
    ExactMiddleOctave equal{};
    for (std::size_t p = 0; p < 12; ++p)
        equal[p] = 440.0 * std::exp2((static_cast<double>(p) - 9.0) / 12.0);
    struct Case {
        double hz;
        int pitchClass, octave;
        double targetHz;
    };
    // Published equal-temperament frequencies at A4 = 440.
    for (const Case c :
         {Case{27.5, 9, 0, 27.5}, Case{4186.01, 0, 8, 4186.009}, Case{261.63, 0, 4, 261.626},
          Case{254.0, 11, 3, 246.942}, Case{255.0, 0, 4, 261.626}, Case{16.35, 0, 0, 16.352}}) {
        const auto target = NearestNote(equal, c.hz);
        ASSERT_TRUE(target) << c.hz;
        EXPECT_EQ(target->pitchClass, c.pitchClass) << c.hz;
        EXPECT_EQ(target->octave, c.octave) << c.hz;
        EXPECT_NEAR(target->hz, c.targetHz, 0.001) << c.hz;
        // The published values have three decimals: 0.06 cent at 16.352 Hz.
        EXPECT_NEAR(target->cents, 1200.0 * std::log2(c.hz / c.targetHz), 0.06) << c.hz;
    }
    for (const double bad : {0.0, -440.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(NearestNote(equal, bad)) << bad;
    equal[3] = 0.0;
    EXPECT_FALSE(NearestNote(equal, 440.0));
}

} // namespace
} // namespace harmovik
