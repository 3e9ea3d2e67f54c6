#include "core/phrases.h"
#include "core/sound.h"
#include "support/recording_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace harmovik {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Voices kStartTriad = {2616, 3296, 3920, 2616};

Bytes Samples(const Bytes &image) {
    return Bytes(image.begin() + kWavClipHeadSize, image.end());
}

std::uint32_t Le32(const Bytes &b, std::size_t at) {
    return std::uint32_t{b.at(at)} | std::uint32_t{b.at(at + 1)} << 8 |
           std::uint32_t{b.at(at + 2)} << 16 | std::uint32_t{b.at(at + 3)} << 24;
}

// The sample formula as written, independent of the program's own loops: the
// reference for whole clips, whose bytes no one can work out by hand. The
// documented bytes of the start triad and the hand-worked periods below pin
// it down.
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
        ASSERT_EQ(image.size(), kWavClipHeadSize + c.samples) << c.ms;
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

// A voice at 1102.5 Hz (11025 tenths) turns 36 degrees a sample, so its
// clip repeats every ten samples, and every third and fifth partial falls on
// a multiple of 36 degrees too. Worked by hand at volume 100: at 36 degrees
// (sin 36 - 0.11 sin 108 + 0.041 sin 180) / 10 * 100 = 4.83 -> 131; at 72
// degrees 10.16 -> 137; at 216 and 252 degrees -4.83 and -10.16, truncated
// toward zero -> 123 and 117. Four voices in unison swing four times as far:
// 19.33, 40.63 -> 146, 167 and -19.33, -40.63 -> 108, 87.
struct PeriodCase {
    const char *label;
    Voices frequencies;
    std::array<std::uint8_t, 10> period;
};

void PrintTo(const PeriodCase &c, std::ostream *out) {
    *out << c.label;
}

class ClipPeriod : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(ClipPeriod, EverySampleFollowsTheHandWorkedPeriod) {
    const PeriodCase &c = GetParam();
    const Bytes samples = Samples(BuildClip(c.frequencies, 200, 100));
    ASSERT_EQ(samples.size(), 2205u);
    for (std::size_t t = 0; t < samples.size(); ++t)
        ASSERT_EQ(samples[t], c.period[t % 10]) << "sample " << t;
}

const PeriodCase kPeriodCases[] = {
    {"OneVoice", {11025, 0, 0, 0}, {127, 131, 137, 137, 131, 127, 123, 117, 117, 123}},
    // The silent voices may stand anywhere.
    {"OneVoiceLast", {0, 0, 0, 11025}, {127, 131, 137, 137, 131, 127, 123, 117, 117, 123}},
    {"FourVoicesInUnison",
     {11025, 11025, 11025, 11025},
     {127, 146, 167, 167, 146, 127, 108, 87, 87, 108}},
    // A negative frequency turns the other way: the period mirrored.
    {"NegativeFrequency", {-11025, 0, 0, 0}, {127, 123, 117, 117, 123, 127, 131, 137, 137, 131}},
};

INSTANTIATE_TEST_SUITE_P(BuildClip, ClipPeriod, ::testing::ValuesIn(kPeriodCases),
                         [](const auto &param) { return std::string(param.param.label); });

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
    // Degree 1 is C of the middle octave (semitone 1); each row is one
    // octave of degrees, C D E F G A H, and 12 semitones apart.
    struct Row {
        int firstDegree;
        std::array<int, 7> semitones;
    };
    const std::vector<Row> rows = {
        {-20, {-35, -33, -31, -30, -28, -26, -24}}, {-13, {-23, -21, -19, -18, -16, -14, -12}},
        {-6, {-11, -9, -7, -6, -4, -2, 0}},         {1, {1, 3, 5, 6, 8, 10, 12}},
        {8, {13, 15, 17, 18, 20, 22, 24}},          {15, {25, 27, 29, 30, 32, 34, 36}},
    };
    for (const Row &row : rows)
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(DegreeToSemitone(row.firstDegree + k),
                      row.semitones[static_cast<std::size_t>(k)])
                << "degree " << row.firstDegree + k;
    // Far outside any phrase the octave arithmetic would overflow.
    EXPECT_THROW(DegreeToSemitone(std::numeric_limits<int>::min()), std::out_of_range);
    EXPECT_THROW(DegreeToSemitone(std::numeric_limits<int>::max()), std::out_of_range);
}

TEST(DegreeToSlot, KeysAndTheFoldedBass) {
    struct Case {
        int degree, key, slot;
    };
    constexpr int kMaxKey = std::numeric_limits<int>::max();
    constexpr int kMinKey = std::numeric_limits<int>::min();
    const std::vector<Case> cases = {
        {1, 0, 0},
        {3, 0, 4},
        {5, 0, 7},
        {8, 0, 12},
        {0, 0, -1},
        {-11, 0, -20},
        {1, 9, 9},
        {1, -2, -2},
        {8, 9, 21},
        {-13, 0, -24},
        {-13, 9, -15},
        // Below the table: folded up one octave, keeping the pitch class
        // (-25 is H, -26 A#/Bb, three octaves down).
        {-13, -1, -13},
        {-13, -2, -14},
        // The table's ends are kept, and further out the fold takes as
        // many octaves as needed, to the octave nearest the end.
        {-13, -12, -24},
        {-13, -13, -13},
        {-13, -40, -16},
        {15, 11, 35},
        {15, 12, 24},
        {15, 20, 32},
        // Keys at the ends of int: 2^31 - 1 is pitch class 7, -2^31 class 4.
        {1, kMaxKey, 31},
        {1, kMinKey, -20},
    };
    for (Case c : cases)
        EXPECT_EQ(DegreeToSlot(c.degree, c.key), c.slot) << c.degree << " in key " << c.key;
}

// Every slot holds 1000 + its number, so a frequency names the slot read.
FreqTable SlotNumberTable() {
    FreqTable table;
    for (int s = FreqTable::kLowestSlot; s <= FreqTable::kHighestSlot; ++s)
        table.set(s, 1000 + s);
    return table;
}

TEST(ChordFrequencies, ReadTheTableAtTheKey) {
    const FreqTable table = SlotNumberTable();
    EXPECT_EQ(ChordFrequencies(table, 0, {1, 3, 5, 1}), (Voices{1000, 1004, 1007, 1000}));
    EXPECT_EQ(ChordFrequencies(table, 9, {1, 3, 5, 1}), (Voices{1009, 1013, 1016, 1009}));
    // The cadence's last chord in A#/Bb: its bass folds up to slot -14.
    EXPECT_EQ(ChordFrequencies(table, -2, {1, -2, -4, -13}), (Voices{998, 993, 990, 986}));
}

TEST(PlayChord, PlaysTheClipOfTheChordOnce) {
    const FreqTable table = SlotNumberTable();
    testing::RecordingOutput output;
    PlayChord(table, 9, {1, 3, 5, 1}, 250, 60, output);
    ASSERT_EQ(output.clips.size(), 1u);
    EXPECT_EQ(output.clips[0], BuildClip({1009, 1013, 1016, 1009}, 250, 60));
    // A chord of no length still hands its 46-byte image to the output.
    PlayChord(table, 0, {1, 1, 1, 1}, 0, 60, output);
    ASSERT_EQ(output.clips.size(), 2u);
    EXPECT_EQ(output.clips[1].size(), 46u);
}

// --- The chord-level seam ---------------------------------------------------

// A sink that keeps what it is handed.
class KeptChords : public ChordSink {
public:
    struct Kept {
        std::vector<Tenths> frequencies;
        std::int32_t durationMs;
        int volume;
        bool operator==(const Kept &) const = default;
    };
    std::vector<Kept> chords;
    int begun = 0, ended = 0;
    int cancelAfter = -1; // cancelled once this many chords have come

    void beginPhrase() override { ++begun; }
    void endPhrase() override { ++ended; }
    void chord(const SoundingChord &c) override {
        chords.push_back({{c.frequencies.begin(), c.frequencies.end()}, c.durationMs, c.volume});
    }
    bool cancelled() const override {
        return cancelAfter >= 0 && static_cast<int>(chords.size()) >= cancelAfter;
    }
};

// The table holds 1000 + slot, so each frequency names its slot.
TEST(ChordSink, TheSinkIsHandedEachChordsFrequenciesLengthAndVolume) {
    KeptChords sink;
    PlayPhrase(CadencePhrase({60, 50}), SlotNumberTable(), 0, sink);
    ASSERT_EQ(sink.chords.size(), 16u);
    EXPECT_EQ(sink.begun, 1);
    EXPECT_EQ(sink.ended, 1);
    // The first run note (C an octave down), the accented H, the rest, and
    // C major over C (slots 4 0 -5 -24), as the cadence's table reads.
    EXPECT_EQ(sink.chords[0], (KeptChords::Kept{{988, 988, 988, 988}, 500, 60}));
    EXPECT_EQ(sink.chords[6], (KeptChords::Kept{{999, 999, 999, 999}, 250, 72}));
    EXPECT_EQ(sink.chords[8], (KeptChords::Kept{{1000, 1000, 1000, 1000}, 500, 0}));
    EXPECT_EQ(sink.chords[9], (KeptChords::Kept{{1004, 1000, 995, 976}, 750, 60}));
    EXPECT_EQ(sink.chords[13].durationMs, 775);

    KeptChords stopped;
    stopped.cancelAfter = 3;
    PlayPhrase(CadencePhrase({60, 50}), SlotNumberTable(), 0, stopped);
    EXPECT_EQ(stopped.chords.size(), 3u) << "chords went on after the cancel";
    EXPECT_EQ(stopped.ended, 1);
}

// --- The full timbre in the 8-bit clips ------------------------------------

// Amplitude of the sinusoid at `hz` in a clip's samples, in byte steps,
// under a Hann window.
double ClipLine(const Bytes &samples, double hz) {
    const double n = static_cast<double>(samples.size());
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / 11025);
    double s1 = 0, s2 = 0, windowSum = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double window =
            0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / n);
        windowSum += window;
        const double s0 = window * (samples[i] - 127.0) + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 2 * std::sqrt(std::max(s1 * s1 + s2 * s2 - coefficient * s1 * s2, 0.0)) / windowSum;
}

// Four voices on A: partial n at k / n of 4 * 127 / 10 byte steps, k =
// 1.151 / (1 + 1/2 + ... + 1/8) = 0.42350, so the fundamental swings 21.5
// steps, less the 0.64 that truncating every sample toward zero takes off
// it (a square wave of 0.5 in step with the tone: 4 / pi x 0.5). The soft
// clip has no second partial at all.
TEST(FullClip, HasPartialsOneToEightFallingAsOneOverN) {
    const Bytes full = Samples(BuildClip({4400, 4400, 4400, 4400}, 1000, 127, Timbre::Full));
    const double first = ClipLine(full, 440);
    EXPECT_NEAR(first, 0.42350 * 4 * 127 / 10 - 0.64, 0.2);
    for (int n = 2; n <= 8; ++n)
        EXPECT_NEAR(ClipLine(full, 440.0 * n) / first, 1.0 / n, 0.02) << "partial " << n;
    const Bytes soft = Samples(BuildClip({4400, 4400, 4400, 4400}, 1000, 127));
    EXPECT_LT(ClipLine(soft, 880), 0.05) << "the default clip is not the soft one";
}

TEST(FullClip, KeepsTheClipsHeadRestAndRange) {
    const Bytes soft = BuildClip(kStartTriad, 2500, 60);
    const Bytes full = BuildClip(kStartTriad, 2500, 60, Timbre::Full);
    ASSERT_EQ(full.size(), soft.size());
    EXPECT_TRUE(std::equal(soft.begin(), soft.begin() + kWavClipHeadSize, full.begin()));
    EXPECT_EQ(full.at(kWavClipHeadSize), 127);
    EXPECT_NE(full, soft);
    // At full volume four voices in unison stay within 127 -+ 117 (4 x 1.151
    // x 255 / 10 = 117.4), like the soft tone's.
    const Bytes loud = Samples(BuildClip({2616, 2616, 2616, 2616}, 1000, 255, Timbre::Full));
    const auto [low, high] = std::minmax_element(loud.begin(), loud.end());
    EXPECT_GE(*low, 127 - 117);
    EXPECT_LE(*high, 127 + 117);
    EXPECT_GT(*high - *low, 100) << "the unison does not swing";
    EXPECT_EQ(Samples(BuildClip(kStartTriad, 300, 0, Timbre::Full)), Bytes(3307, 127));
}

// The main window's phrases, and the WAV files, in the chosen timbre.
TEST(FullClip, PhrasesPlayAndRenderInTheChosenTimbre) {
    const FreqTable table = SlotNumberTable();
    testing::RecordingOutput output;
    ClipSink full(output, Timbre::Full);
    PlayPhrase(TriadPhrase({60, 4}), table, 0, full);
    ASSERT_EQ(output.clips.size(), 1u);
    EXPECT_EQ(output.clips[0], BuildClip({1000, 1004, 1007, 1000}, 200, 60, Timbre::Full));
    EXPECT_EQ(output.phrasesBegun, 1);
    EXPECT_EQ(output.phrasesEnded, 1);

    const Bytes rendered = RenderPhrase(ScalePhrase({60, 2}), table, 0, Timbre::Full);
    EXPECT_EQ(Bytes(rendered.begin(), rendered.begin() + 220),
              Samples(BuildClip({1000, 1000, 1000, 1000}, 20, 60, Timbre::Full)));
    EXPECT_NE(rendered, RenderPhrase(ScalePhrase({60, 2}), table, 0));
    EXPECT_EQ(rendered.size(), RenderPhrase(ScalePhrase({60, 2}), table, 0).size());
}

} // namespace
} // namespace harmovik
