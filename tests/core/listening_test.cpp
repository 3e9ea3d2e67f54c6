// The listening window's rules: the opening chord of every key, the voices
// of the strip, a phrase laid out in time for the held stream, B moved to
// A's root, and when two chords sound alike.
#include "core/builtin_tunings.h"
#include "core/listening.h"
#include "core/phrases.h"
#include "core/temperaments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace harmovik {
namespace {

struct OpeningCase {
    int keyOffset;
    std::vector<int> slots;
};

class OpeningChordTest : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(OpeningChordTest, HoldsRootThirdFifthAndOctaveFromTheMiddleOctave) {
    const StripNotes notes = OpeningChord(GetParam().keyOffset);
    std::vector<int> chosen;
    for (int slot = 0; slot < kStripSlots; ++slot)
        if (notes[static_cast<std::size_t>(slot)])
            chosen.push_back(slot);
    EXPECT_EQ(chosen, GetParam().slots);
}

// The keys' offsets run from -2 (A#/Bb below C) to 9 (A): a key below C
// still has its root in the middle octave.
INSTANTIATE_TEST_SUITE_P(
    Keys, OpeningChordTest,
    ::testing::Values(OpeningCase{0, {0, 4, 7, 12}}, OpeningCase{-1, {11, 15, 18, 23}},
                      OpeningCase{-2, {10, 14, 17, 22}}, OpeningCase{6, {6, 10, 13, 18}},
                      OpeningCase{9, {9, 13, 16, 21}}, OpeningCase{12, {0, 4, 7, 12}}));

TEST(StripVoicesTest, OneVoicePerSlotSilentWhereNoNoteIsChosen) {
    const FreqTable table = *BuiltinTuningTable("equal-440");
    StripNotes notes{};
    notes[9] = true;  // A: 440 Hz
    notes[23] = true; // H': twice 493.9
    const std::vector<double> voices = StripVoices(table, notes);
    ASSERT_EQ(voices.size(), std::size_t{24});
    EXPECT_DOUBLE_EQ(voices[9], 440.0);
    EXPECT_DOUBLE_EQ(voices[23], 987.8);
    for (std::size_t slot : {0u, 8u, 10u, 22u})
        EXPECT_EQ(voices[slot], 0.0);
}

// The triad at the start values (volume 60, length 50): the degrees 1 3 5 1,
// C E G and the same C again, held for 50 * 50 ms. The cadence's silent
// chord keeps its time at volume 0.
TEST(PhraseTimelineTest, ChordsFollowEachOtherWithoutGaps) {
    const FreqTable table = *BuiltinTuningTable("equal-440");
    const std::vector<TimedChord> triad = PhraseTimeline(TriadPhrase({}), table, 0);
    ASSERT_EQ(triad.size(), std::size_t{1});
    EXPECT_EQ(triad[0].startMs, 0);
    EXPECT_EQ(triad[0].durationMs, 2500);
    EXPECT_EQ(triad[0].volume, 60);
    EXPECT_EQ(triad[0].frequencies, (std::vector<double>{261.6, 329.6, 392.0, 261.6}));

    const std::vector<TimedChord> cadence = PhraseTimeline(CadencePhrase({}), table, 0);
    ASSERT_EQ(cadence.size(), std::size_t{16});
    std::int64_t end = 0;
    for (const TimedChord &chord : cadence) {
        EXPECT_EQ(chord.startMs, end);
        end += chord.durationMs;
        EXPECT_LE(chord.volume, 127);
    }
    EXPECT_EQ(end, 9075); // the cadence's length at the start values
    EXPECT_EQ(cadence[8].volume, 0);
}

TEST(PhraseTimelineTest, ChordsThatTakeNoTimeAreLeftOut) {
    const FreqTable table = *BuiltinTuningTable("equal-440");
    PhraseSettings silentLength;
    silentLength.length = 0;
    EXPECT_TRUE(PhraseTimeline(ScalePhrase(silentLength), table, 0).empty());
}

// At the exact pitches the phrases keep the table's times, loudness and
// slots; only the frequencies are the exact ones: equal temperament's
// published C4 261.6256, E4 329.6276, G4 391.9954 Hz; in the key A#/Bb
// the cadence's lowest bass, which would fall below the table, folded up an
// octave as the table folds it, to A#2 of 116.5409 Hz, and no voice below
// the table's C2 of 65.4064 Hz.
TEST(PhraseTimelineTest, AtTheExactPitchesTheTimesStayAndTheFrequenciesAreExact) {
    const FreqTable table = *BuiltinTuningTable("equal-440");
    const ExactPitches exact = FindNamedTuning("equal-440")->exact;
    const std::vector<TimedChord> triad = PhraseTimeline(TriadPhrase({}), exact, 0);
    ASSERT_EQ(triad.size(), std::size_t{1});
    EXPECT_NEAR(triad[0].frequencies.at(0), 261.6256, 0.00005);
    EXPECT_NEAR(triad[0].frequencies.at(1), 329.6276, 0.00005);
    EXPECT_NEAR(triad[0].frequencies.at(2), 391.9954, 0.00005);

    for (const int key : {0, -2, 9}) {
        const std::vector<TimedChord> byTable = PhraseTimeline(CadencePhrase({}), table, key);
        const std::vector<TimedChord> byExact = PhraseTimeline(CadencePhrase({}), exact, key);
        ASSERT_EQ(byExact.size(), byTable.size()) << key;
        for (std::size_t i = 0; i < byTable.size(); ++i) {
            EXPECT_EQ(byExact[i].startMs, byTable[i].startMs) << key << " chord " << i;
            EXPECT_EQ(byExact[i].durationMs, byTable[i].durationMs);
            EXPECT_EQ(byExact[i].volume, byTable[i].volume);
            ASSERT_EQ(byExact[i].frequencies.size(), byTable[i].frequencies.size());
            // Each voice within the table's rounding of it (0.05 Hz, halved
            // and rounded again below the middle octave, doubled above).
            for (std::size_t v = 0; v < byTable[i].frequencies.size(); ++v)
                EXPECT_NEAR(byExact[i].frequencies[v], byTable[i].frequencies[v],
                            0.0005 * byTable[i].frequencies[v] + 0.1)
                    << key << " chord " << i << " voice " << v;
        }
    }
    const std::vector<TimedChord> inBb = PhraseTimeline(CadencePhrase({}), exact, -2);
    double lowest = 1e9;
    bool foldedBass = false;
    for (const TimedChord &chord : inBb)
        for (const double hertz : chord.frequencies) {
            lowest = std::min(lowest, hertz);
            foldedBass |= std::abs(hertz - 116.5409) < 0.00005;
        }
    EXPECT_TRUE(foldedBass);
    EXPECT_GE(lowest, 65.4064);
}

// Equal temperament and just intonation at A = 440 Hz, as their published
// tables give them: C 261.6 and 263.7, E 329.6 both, G 392.0 and 395.6.
TEST(SameRootTest, BMovesSoThatTheChosenNoteSoundsAsInA) {
    const FreqTable equal = *BuiltinTuningTable("equal-440");
    const FreqTable just = *BuiltinTuningTable("just-440");
    const double onC = SameRootFactor(equal, just, 0);
    EXPECT_DOUBLE_EQ(263.7 * onC, 261.6);
    // 1200 log2(261.6 / 263.7) = -13.84 cents, the just C's height above the
    // equal one as the tables round it.
    EXPECT_NEAR(FactorCents(onC), -13.84, 0.005);
    // E is the same in both: moved on E, B stays.
    EXPECT_DOUBLE_EQ(SameRootFactor(equal, just, 4), 1.0);
    // The octave above C moves the same as C: twice the middle octave.
    EXPECT_DOUBLE_EQ(SameRootFactor(equal, just, 12), onC);
    // Off the strip, nothing moves.
    EXPECT_DOUBLE_EQ(SameRootFactor(equal, just, -1), 1.0);
    EXPECT_DOUBLE_EQ(SameRootFactor(equal, just, kStripSlots), 1.0);

    // The just C major chord moved to the equal C: C sounds at 261.6 Hz,
    // the rest keep their just ratios to it (E 5/4, G 3/2 of the table's C
    // as rounded: 329.6 / 263.7 and 395.6 / 263.7); silent voices stay silent.
    const std::vector<double> moved = MovedVoices({263.7, 0.0, 329.6, 395.6}, onC);
    EXPECT_DOUBLE_EQ(moved[0], 261.6);
    EXPECT_EQ(moved[1], 0.0);
    EXPECT_NEAR(moved[2], 329.6 * 261.6 / 263.7, 1e-9);
    EXPECT_NEAR(moved[3], 395.6 * 261.6 / 263.7, 1e-9);
    const std::vector<TimedChord> timeline =
        MovedTimeline({{0, 100, {263.7, 0.0}, 60}, {100, 50, {527.4}, 60}}, onC);
    EXPECT_DOUBLE_EQ(timeline[0].frequencies[0], 261.6);
    EXPECT_EQ(timeline[0].frequencies[1], 0.0);
    EXPECT_DOUBLE_EQ(timeline[1].frequencies[0], 523.2);
    EXPECT_EQ(timeline[1].startMs, 100);
}

TEST(SameRootTest, LowestNoteAndKeyNote) {
    StripNotes notes{};
    EXPECT_EQ(LowestNote(notes), std::nullopt);
    notes[23] = true;
    notes[7] = true;
    EXPECT_EQ(LowestNote(notes), 7);
    // A key's note is its pitch class in the middle octave, for keys below C
    // too: H (-1) is slot 11, A#/Bb (-2) slot 10, A (9) slot 9.
    for (const auto &[key, slot] :
         std::vector<std::pair<int, int>>{{0, 0}, {-1, 11}, {-2, 10}, {9, 9}, {6, 6}})
        EXPECT_EQ(KeyNoteSlot(key), slot) << key;
}

struct AlikeCase {
    const char *name;
    std::vector<double> a;
    std::vector<double> b;
    bool alike;
};

class SoundAlikeTest : public ::testing::TestWithParam<AlikeCase> {};

TEST_P(SoundAlikeTest, EveryVoiceWithinAHundredthOfACent) {
    EXPECT_EQ(SoundAlike(GetParam().a, GetParam().b), GetParam().alike);
    EXPECT_EQ(SoundAlike(GetParam().b, GetParam().a), GetParam().alike);
}

// 2^(0.009 / 1200) = 1.0000051986, 2^(0.011 / 1200) = 1.0000063539: a
// hundredth of a cent at 440 Hz is 0.00254 Hz.
INSTANTIATE_TEST_SUITE_P(
    Chords, SoundAlikeTest,
    ::testing::Values(AlikeCase{"Same", {261.6, 0, 392.0}, {261.6, 0, 392.0}, true},
                      AlikeCase{"NineThousandthsApart", {440.0}, {440.0 * 1.0000051986}, true},
                      AlikeCase{"ElevenThousandthsApart", {440.0}, {440.0 * 1.0000063539}, false},
                      AlikeCase{"OneVoiceOff", {261.6, 329.6}, {261.6, 329.7}, false},
                      AlikeCase{"SilentInOneOnly", {261.6, 0}, {261.6, 329.6}, false},
                      AlikeCase{"OtherVoiceCount", {261.6}, {261.6, 0}, false},
                      AlikeCase{"BothSilent", {0, 0}, {0, 0}, true}),
    [](const ::testing::TestParamInfo<AlikeCase> &p) { return std::string(p.param.name); });

} // namespace
} // namespace harmovik
