#include "core/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace harmovik {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Voices kStartTriad = {2616, 3296, 3920, 2616};

Bytes Samples(const Bytes &image) {
    return Bytes(image.begin() + kWavHeaderSize, image.end());
}

std::uint32_t Le32(const Bytes &b, std::size_t at) {
    return std::uint32_t{b.at(at)} | std::uint32_t{b.at(at + 1)} << 8 |
           std::uint32_t{b.at(at + 2)} << 16 | std::uint32_t{b.at(at + 3)} << 24;
}

// The sample formula as written, independent of the program's own loops.
Bytes ByTheFormula(const Voices &f, std::int32_t ms, std::uint8_t volume) {
    const std::int64_t n = ms <= 0 ? 0 : std::int64_t{ms} * 11025 / 1000;
    Bytes samples;
    for (std::int64_t t = 0; t < n; ++t) {
        double x[4];
        for (int k = 0; k < 4; ++k)
            x[k] = static_cast<double>(2 * t) * std::numbers::pi * f[static_cast<std::size_t>(k)] /
                   110250.0;
        double s1 = 0, s3 = 0, s5 = 0;
        for (double xk : x) {
            s1 += std::sin(xk);
            s3 += std::sin(3 * xk);
            s5 += std::sin(5 * xk);
        }
        const double s = (s1 - 0.11 * s3 + 0.041 * s5) / 10;
        samples.push_back(static_cast<std::uint8_t>((static_cast<int>(s * volume) + 127) & 0xFF));
    }
    return samples;
}

TEST(BuildClip, TriadAtTheStartSettings) {
    const Bytes image = BuildClip(kStartTriad, 2500, 60);
    const Bytes header = {0x52, 0x49, 0x46, 0x46, 0xd0, 0x6b, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45,
                          0x66, 0x6d, 0x74, 0x20, 0x12, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                          0x11, 0x2b, 0x00, 0x00, 0x11, 0x2b, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00,
                          0x00, 0x00, 0x64, 0x61, 0x74, 0x61, 0xaa, 0x6b, 0x00, 0x00};
    ASSERT_EQ(image.size(), 27608u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 46), header);
    const Bytes samples = Samples(image);
    EXPECT_EQ(Bytes(samples.begin(), samples.begin() + 12),
              (Bytes{127, 130, 133, 136, 140, 143, 147, 150, 151, 152, 151, 149}));
    EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), 100);
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 154);
    EXPECT_EQ(samples, ByTheFormula(kStartTriad, 2500, 60));
}

TEST(BuildClip, SizesFollowTheLength) {
    struct Case {
        std::int32_t ms;
        std::uint32_t samples;
    };
    for (Case c : {Case{0, 0}, Case{1, 11}, Case{250, 2756}, Case{2500, 27562}, Case{5000, 55125},
                   Case{-1, 0}, Case{-2147483647 - 1, 0}}) {
        const Bytes image = BuildClip(kStartTriad, c.ms, 0);
        ASSERT_EQ(image.size(), kWavHeaderSize + c.samples) << c.ms;
        EXPECT_EQ(Le32(image, 4), c.samples + 38) << c.ms;
        EXPECT_EQ(Le32(image, 42), c.samples) << c.ms;
    }
    // Lengths whose sample count overflows 32-bit arithmetic are still counted right.
    EXPECT_EQ(SampleCount(2147483647), 23676007208ull);
    EXPECT_EQ(SampleCount(194784), 2147493u);
    EXPECT_THROW(BuildClip(kStartTriad, 2147483647, 60), std::length_error);
}

TEST(BuildClip, SilenceRestsAt127) {
    const Bytes zeroVolume = Samples(BuildClip(kStartTriad, 300, 0));
    EXPECT_TRUE(std::all_of(zeroVolume.begin(), zeroVolume.end(), [](auto b) { return b == 127; }));
    const Bytes zeroFrequencies = Samples(BuildClip({0, 0, 0, 0}, 300, 255));
    EXPECT_TRUE(std::all_of(zeroFrequencies.begin(), zeroFrequencies.end(),
                            [](auto b) { return b == 127; }));
}

TEST(BuildClip, EveryClipStartsAtRest) {
    for (const Voices &v :
         {kStartTriad, Voices{4400, 4400, 4400, 4400}, Voices{-5, 1, 2147483647, 0}})
        EXPECT_EQ(Samples(BuildClip(v, 100, 127)).at(0), 127);
}

TEST(BuildClip, UnisonIsFourTimesOneVoice) {
    // One voice against the four in unison at a quarter of the volume: the
    // swing around 127 scales by four (up to truncation).
    const Bytes one = Samples(BuildClip({4400, 0, 0, 0}, 200, 100));
    const Bytes four = Samples(BuildClip({4400, 4400, 4400, 4400}, 200, 25));
    ASSERT_EQ(one.size(), four.size());
    int largestOne = 0, largestFour = 0;
    for (std::size_t t = 0; t < one.size(); ++t) {
        EXPECT_NEAR(one[t] - 127, four[t] - 127, 1) << t;
        largestOne = std::max(largestOne, std::abs(one[t] - 127));
        largestFour = std::max(largestFour, std::abs(four[t] - 127));
    }
    const Bytes loudFour = Samples(BuildClip({4400, 4400, 4400, 4400}, 200, 100));
    const int loud = std::abs(*std::max_element(loudFour.begin(), loudFour.end()) - 127);
    EXPECT_NEAR(loud, 4 * largestOne, 4);
}

TEST(BuildClip, NeverWrapsAtFullVolume) {
    const Bytes samples = Samples(BuildClip({4400, 4400, 4400, 4400}, 1000, 255));
    EXPECT_GE(*std::min_element(samples.begin(), samples.end()), 127 - 117);
    EXPECT_LE(*std::max_element(samples.begin(), samples.end()), 127 + 117);
}

TEST(BuildClip, MatchesTheFormulaAtExtremeFrequencies) {
    // Beyond the fast path's range, and negative or huge table values.
    for (const Voices &v : {Voices{2147483647, -2147483647 - 1, 1, -1},
                            Voices{19756, 19756, 654, 0}, Voices{-4400, 4400, -4400, 4400}})
        EXPECT_EQ(Samples(BuildClip(v, 1500, 127)), ByTheFormula(v, 1500, 127));
}

TEST(DegreeToSemitone, MajorScaleAcrossOctaves) {
    const std::vector<std::pair<int, int>> cases = {
        {1, 1}, {2, 3},   {3, 5},   {4, 6},    {5, 8},    {6, 10},    {7, 12},  {8, 13},
        {0, 0}, {-1, -2}, {-5, -9}, {-6, -11}, {-7, -12}, {-13, -23}, {15, 25},
    };
    for (auto [degree, semitone] : cases)
        EXPECT_EQ(DegreeToSemitone(degree), semitone) << degree;
    // An octave of degrees is an octave of semitones, also below zero.
    for (int d = -30; d <= 30; ++d)
        EXPECT_EQ(DegreeToSemitone(d + 7), DegreeToSemitone(d) + 12) << d;
}

TEST(DegreeToSlot, KeysAndTheFoldedBass) {
    struct Case {
        int degree, key, slot;
    };
    const std::vector<Case> cases = {
        {1, 0, 0},
        {3, 0, 4},
        {5, 0, 7},
        {1, 9, 9},
        {1, -2, -2},
        {8, 9, 21},
        {-13, 0, -24},
        {-13, 9, -15},
        // Below the table: folded up one octave, keeping the pitch class.
        {-13, -1, -13},
        {-13, -2, -14},
    };
    for (Case c : cases)
        EXPECT_EQ(DegreeToSlot(c.degree, c.key), c.slot) << c.degree << " in key " << c.key;
    for (int key = -40; key <= 40; ++key)
        for (int degree = -20; degree <= 20; ++degree) {
            const int slot = DegreeToSlot(degree, key);
            ASSERT_TRUE(FreqTable::contains(slot)) << degree << " " << key;
            const int wanted = DegreeToSemitone(degree) + key - 1;
            ASSERT_EQ(((slot - wanted) % 12 + 12) % 12, 0);
        }
}

TEST(ChordFrequencies, ReadTheTableAtTheKey) {
    FreqTable table;
    for (int s = FreqTable::kLowestSlot; s <= FreqTable::kHighestSlot; ++s)
        table.set(s, 1000 + s);
    EXPECT_EQ(ChordFrequencies(table, 0, {1, 3, 5, 1}), (Voices{1000, 1004, 1007, 1000}));
    EXPECT_EQ(ChordFrequencies(table, 9, {1, 3, 5, 1}), (Voices{1009, 1013, 1016, 1009}));
}

} // namespace
} // namespace harmovik
