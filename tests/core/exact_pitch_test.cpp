// The exact pitches' value type: octaves by exact doubling, fractions kept
// in lowest terms, and scaling that stays exact while it can.
#include "core/exact_pitch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace harmovik {
namespace {

TEST(ExactFrequency, DoublesAndHalvesThePitchClassExactly) {
    ExactPitches pitches{};
    pitches[0].hertz = 261.6255653005986;  // C
    pitches[9].hertz = 440.0;              // A
    pitches[11].hertz = 493.8833012561241; // H
    struct Case {
        int slot;
        double hertz;
    };
    const std::vector<Case> cases = {
        {9, 440.0},
        {21, 880.0},
        {-3, 220.0},
        {-27, 55.0},
        {-51, 13.75},
        {69, 440.0 * 32},
        {12, 2 * 261.6255653005986},
        {-1, 493.8833012561241 / 2},
        {-13, 493.8833012561241 / 4},
        {0, 261.6255653005986},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExactFrequency(pitches, c.slot), c.hertz) << "slot " << c.slot;
    // Far beyond any table: the pitch class and octave stay defined.
    EXPECT_EQ(ExactFrequency(pitches, std::numeric_limits<int>::min() + 3), 0.0);
}

TEST(ExactRatios, LowestTermsPositiveDenominatorsAndNoOverflow) {
    EXPECT_EQ(ReducedRatio(2616, 10), (ExactRatio{1308, 5}));
    EXPECT_EQ(ReducedRatio(-5, 10), (ExactRatio{-1, 2}));
    EXPECT_EQ(ReducedRatio(3, -6), (ExactRatio{-1, 2}));
    EXPECT_EQ(ReducedRatio(0, 7), (ExactRatio{0, 1}));
    EXPECT_FALSE(ReducedRatio(1, 0));
    EXPECT_FALSE(ReducedRatio(std::numeric_limits<std::int64_t>::min(), 3));

    // 264 x 221/2200 = 58344/2200 = 26.52, in lowest terms 663/25.
    EXPECT_EQ(MultiplyRatios({264, 1}, {221, 2200}), (ExactRatio{663, 25}));
    const std::int64_t big = std::int64_t{1} << 40;
    EXPECT_FALSE(MultiplyRatios({big, 1}, {big, 3}));
    // Cross-reduction keeps a product that would overflow uncancelled in range.
    EXPECT_EQ(MultiplyRatios({big, 3}, {3, big}), (ExactRatio{1, 1}));
}

TEST(ExactPitchesOfTenths, EachNoteIsItsTenths) {
    std::array<std::int32_t, 12> tenths{};
    tenths.fill(4400);
    tenths[0] = 2637;
    tenths[11] = -5;
    const ExactPitches pitches = ExactPitchesOfTenths(tenths);
    EXPECT_EQ(pitches[0].hertz, 263.7);
    EXPECT_EQ(pitches[0].ratio, (ExactRatio{2637, 10}));
    EXPECT_EQ(pitches[9].ratio, (ExactRatio{440, 1}));
    EXPECT_EQ(pitches[11].hertz, -0.5);
}

// Equal temperament's published pitches at A = 440 Hz: C 261.6256, C#
// 277.1826, G 391.9954, H 493.8833 Hz.
TEST(EqualTemperamentPitches, ThePublishedFrequencies) {
    const ExactPitches pitches = EqualTemperamentPitches(440.0);
    EXPECT_NEAR(pitches[0].hertz, 261.6256, 0.00005);
    EXPECT_NEAR(pitches[1].hertz, 277.1826, 0.00005);
    EXPECT_NEAR(pitches[7].hertz, 391.9954, 0.00005);
    EXPECT_EQ(pitches[9].hertz, 440.0);
    EXPECT_NEAR(pitches[11].hertz, 493.8833, 0.00005);
    for (const ExactPitch &pitch : pitches)
        EXPECT_FALSE(pitch.ratio);
}

TEST(ScaledExactPitches, RatiosStayExactAndFromLandsOnTo) {
    ExactPitches pitches = EqualTemperamentPitches(440.0);
    pitches[0] = {264.0, ExactRatio{264, 1}};
    const ExactPitches moved = ScaledExactPitches(pitches, 442.0, 440.0, ExactRatio{221, 220});
    EXPECT_EQ(moved[0].ratio, (ExactRatio{1326, 5}));
    EXPECT_EQ(moved[0].hertz, 265.2);
    EXPECT_EQ(moved[9].hertz, 442.0) << "A, without a ratio, lands on the new A";
    EXPECT_FALSE(moved[9].ratio);
    EXPECT_NEAR(moved[7].hertz, 393.7772, 0.00005); // G at A = 442 Hz, as published

    // By (2^62 + 1) / 2^62: 1/1 stays exact, 3/1 would overflow and keeps
    // its frequency without a fraction.
    const std::int64_t big = std::int64_t{1} << 62;
    pitches[0] = {1.0, ExactRatio{1, 1}};
    pitches[1] = {3.0, ExactRatio{3, 1}};
    const ExactPitches nearOne = ScaledExactPitches(pitches, 1.0, 1.0, ExactRatio{big + 1, big});
    EXPECT_EQ(nearOne[0].ratio, (ExactRatio{big + 1, big}));
    EXPECT_FALSE(nearOne[1].ratio);
    EXPECT_EQ(nearOne[1].hertz, 3.0);
}

} // namespace
} // namespace harmovik
