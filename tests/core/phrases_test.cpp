#include "core/phrases.h"
#include "support/recording_output.h"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace harmovik {
namespace {

using testing::RecordingOutput;

const PhraseSettings kStart{60, 50};

std::vector<std::int32_t> Lengths(const Phrase &phrase) {
    std::vector<std::int32_t> lengths;
    for (const Chord &c : phrase)
        lengths.push_back(c.durationMs);
    return lengths;
}

std::int64_t Total(const Phrase &phrase) {
    const auto lengths = Lengths(phrase);
    return std::accumulate(lengths.begin(), lengths.end(), std::int64_t{0});
}

FreqTable EqualTemperament440() {
    FreqTable table;
    TuningDisplay none;
    LoadEqualTemperament(table, 440, none, '.');
    return table;
}

TEST(ScalePhrase, UpAndDownWithTheCsHeldLonger) {
    const std::vector<int> degrees = {1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1};
    struct Case {
        PhraseSettings settings;
        std::vector<std::int32_t> lengths;
    };
    const std::vector<Case> cases = {
        {kStart, {500, 250, 250, 250, 250, 250, 250, 500, 250, 250, 250, 250, 250, 250, 500}},
        {{97, 7}, {70, 35, 35, 35, 35, 35, 35, 70, 35, 35, 35, 35, 35, 35, 70}},
    };
    for (const Case &c : cases) {
        const Phrase scale = ScalePhrase(c.settings);
        ASSERT_EQ(scale.size(), 15u);
        EXPECT_EQ(Lengths(scale), c.lengths) << "P2 = " << c.settings.length;
        for (std::size_t i = 0; i < scale.size(); ++i) {
            const int d = degrees[i];
            EXPECT_EQ(scale[i].degrees, (Degrees{d, d, d, d})) << i;
            EXPECT_EQ(scale[i].volume, c.settings.volume) << i;
        }
    }
}

TEST(TriadPhrase, OneHeldChord) {
    EXPECT_EQ(TriadPhrase(kStart), (Phrase{Chord{{1, 3, 5, 1}, 2500, 60}}));
    EXPECT_EQ(TriadPhrase({127, 100}), (Phrase{Chord{{1, 3, 5, 1}, 5000, 127}}));
    EXPECT_EQ(TriadPhrase({1, 1}), (Phrase{Chord{{1, 3, 5, 1}, 50, 1}}));
}

TEST(CadencePhrase, AtTheStartValues) {
    const Phrase cadence = CadencePhrase(kStart);
    const Phrase expected = {
        {{-6, -6, -6, -6}, 500, 60},  {{-5, -5, -5, -5}, 250, 60}, {{-4, -4, -4, -4}, 250, 60},
        {{-3, -3, -3, -3}, 250, 60},  {{-2, -2, -2, -2}, 250, 60}, {{-1, -1, -1, -1}, 250, 60},
        {{0, 0, 0, 0}, 250, 72},      {{1, 1, 1, 1}, 500, 60},     {{1, 1, 1, 1}, 500, 0},
        {{3, 1, -2, -13}, 750, 60},   {{3, 0, -2, -11}, 750, 60},  {{2, -1, -3, -10}, 750, 60},
        {{1, -1, -4, -8}, 750, 60},   {{1, -1, -3, -10}, 775, 60}, {{0, -2, -5, -9}, 800, 60},
        {{1, -2, -4, -13}, 1500, 60},
    };
    EXPECT_EQ(cadence, expected);
    EXPECT_EQ(Total(cadence), 9075);
}

TEST(CadencePhrase, BroadenedChordLengths) {
    // Call 14 is 5 * P2 * 3.1 rounded half to even, with 3.1 held as the
    // nearest value with a 64-bit significand, just below 3.1. Worked out
    // with exact fractions: the product is the exact half 15.5 * P2 for
    // every odd P2 (rounded to the even neighbour, 46.5 -> 46, 77.5 -> 78)
    // except 33 and 65, where it stays below the half: 511.5 -> 511 and
    // 1007.5 -> 1007. Call 15 is 16 * P2.
    struct Case {
        int p2;
        std::int32_t call14, call15;
    };
    const std::vector<Case> cases = {
        {0, 0, 0},        {1, 16, 16},      {2, 31, 32},      {3, 46, 48},
        {5, 78, 80},      {7, 108, 112},    {9, 140, 144},    {31, 480, 496},
        {33, 511, 528},   {35, 542, 560},   {50, 775, 800},   {63, 976, 1008},
        {65, 1007, 1040}, {67, 1038, 1072}, {99, 1534, 1584}, {100, 1550, 1600},
    };
    for (const Case &c : cases) {
        const Phrase cadence = CadencePhrase({60, c.p2});
        EXPECT_EQ(cadence.at(13).durationMs, c.call14) << "P2 = " << c.p2;
        EXPECT_EQ(cadence.at(14).durationMs, c.call15) << "P2 = " << c.p2;
    }
    // Call 14 at every position of the length bar, ten positions a row.
    const std::vector<std::int32_t> call14 = {
        0,    16,   31,   46,   62,   78,   93,   108,  124,  140,  // P2 = 0..9
        155,  170,  186,  202,  217,  232,  248,  264,  279,  294,  //
        310,  326,  341,  356,  372,  388,  403,  418,  434,  450,  //
        465,  480,  496,  511,  527,  542,  558,  574,  589,  604,  // P2 = 30..39
        620,  636,  651,  666,  682,  698,  713,  728,  744,  760,  //
        775,  790,  806,  822,  837,  852,  868,  884,  899,  914,  //
        930,  946,  961,  976,  992,  1007, 1023, 1038, 1054, 1070, // P2 = 60..69
        1085, 1100, 1116, 1132, 1147, 1162, 1178, 1194, 1209, 1224, //
        1240, 1256, 1271, 1286, 1302, 1318, 1333, 1348, 1364, 1380, //
        1395, 1410, 1426, 1442, 1457, 1472, 1488, 1504, 1519, 1534, // P2 = 90..99
        1550,
    };
    for (int p2 = 0; p2 <= 100; ++p2)
        EXPECT_EQ(CadencePhrase({60, p2}).at(13).durationMs,
                  call14.at(static_cast<std::size_t>(p2)))
            << "P2 = " << p2;
}

TEST(CadencePhrase, AccentIsATenthLouderAndSilentAtZero) {
    // 1.2 * P1 rounded to the nearest integer; it is never a half. One case
    // for each of the five fractions 1.2 * P1 can have, and the bar's ends.
    struct Case {
        int p1, accent;
    };
    const std::vector<Case> cases = {
        {0, 0},   {1, 1},   {2, 2},   {3, 4},     {4, 5},     {5, 6},     {7, 8},     {8, 10},
        {33, 40}, {50, 60}, {60, 72}, {122, 146}, {123, 148}, {124, 149}, {126, 151}, {127, 152},
    };
    for (const Case &c : cases) {
        const Phrase cadence = CadencePhrase({c.p1, 50});
        EXPECT_EQ(cadence.at(6).volume, c.accent) << "P1 = " << c.p1;
        EXPECT_EQ(cadence.at(5).volume, c.p1) << "P1 = " << c.p1;
        EXPECT_EQ(cadence.at(8).volume, 0) << "the rest, P1 = " << c.p1;
    }
    for (const Chord &c : CadencePhrase({0, 50}))
        EXPECT_EQ(c.volume, 0);
}

TEST(Phrases, ZeroLengthMakesEveryChordEmpty) {
    struct Case {
        Phrase phrase;
        std::size_t chords;
    };
    for (const Case &c : {Case{ScalePhrase({60, 0}), 15}, Case{TriadPhrase({60, 0}), 1},
                          Case{CadencePhrase({60, 0}), 16}}) {
        ASSERT_EQ(c.phrase.size(), c.chords);
        for (const Chord &chord : c.phrase)
            EXPECT_EQ(chord.durationMs, 0);
    }
}

TEST(Phrases, SettingsOutsideTheBarsAreHeldToThem) {
    EXPECT_EQ(TriadPhrase({500, 1000}), (Phrase{Chord{{1, 3, 5, 1}, 5000, 127}}));
    EXPECT_EQ(TriadPhrase({-1, -1}), (Phrase{Chord{{1, 3, 5, 1}, 0, 0}}));
    const Phrase loud = CadencePhrase({500, 50});
    EXPECT_EQ(loud.at(0).volume, 127);
    EXPECT_EQ(loud.at(6).volume, 152) << "the accent of the loudest setting";
    for (const Chord &c : CadencePhrase({-3, -9})) {
        EXPECT_EQ(c.durationMs, 0);
        EXPECT_EQ(c.volume, 0);
    }
}

// What a phrase makes the output sound, chord by chord.
struct Sounded {
    Voices frequencies;
    std::int32_t durationMs;
    std::uint8_t volume;
};

Sounded Note(Tenths f, std::int32_t ms, std::uint8_t volume = 60) {
    return {{f, f, f, f}, ms, volume};
}

// A phrase played in a key of equal temperament at A = 440, and the
// frequencies it must sound, read by hand from the table (the whole table is
// in tuning_test.cpp's DeriveOctaves case).
struct PlayCase {
    const char *label;
    Phrase phrase;
    int key;
    std::vector<Sounded> sounded;
};

void PrintTo(const PlayCase &c, std::ostream *out) {
    *out << c.label;
}

std::vector<PlayCase> PlayCases() {
    return {
        {"TriadInC", TriadPhrase(kStart), 0, {{{2616, 3296, 3920, 2616}, 2500, 60}}},
        // Transposition bar at 3: A, C#/Db and E above, A.
        {"TriadInA", TriadPhrase(kStart), 9, {{{4400, 5544, 6592, 4400}, 2500, 60}}},
        {"ScaleInC",
         ScalePhrase(kStart),
         0,
         {Note(2616, 500), Note(2937, 250), Note(3296, 250), Note(3492, 250), Note(3920, 250),
          Note(4400, 250), Note(4939, 250), Note(5232, 500), Note(4939, 250), Note(4400, 250),
          Note(3920, 250), Note(3492, 250), Note(3296, 250), Note(2937, 250), Note(2616, 500)}},
        {"CadenceInC",
         CadencePhrase(kStart),
         0,
         {Note(1308, 500),
          Note(1468, 250),
          Note(1648, 250),
          Note(1746, 250),
          Note(1960, 250),
          Note(2200, 250),
          Note(2470, 250, 72),
          Note(2616, 500),
          Note(2616, 500, 0),
          {{3296, 2616, 1960, 654}, 750, 60},
          {{3296, 2470, 1960, 824}, 750, 60},
          {{2937, 2200, 1746, 873}, 750, 60},
          {{2616, 2200, 1648, 1100}, 750, 60},
          {{2616, 2200, 1746, 873}, 775, 60},
          {{2470, 1960, 1468, 980}, 800, 60},
          {{2616, 1960, 1648, 654}, 1500, 60}}},
        // In H and A#/Bb the bass of the first and last chords would fall
        // below the table (slots -25, -26); it sounds an octave up, at the
        // table's lowest H (1235) and A#/Bb (1166).
        {"CadenceInH",
         CadencePhrase(kStart),
         -1,
         {Note(1235, 500),
          Note(1386, 250),
          Note(1556, 250),
          Note(1648, 250),
          Note(1850, 250),
          Note(2076, 250),
          Note(2331, 250, 72),
          Note(2470, 500),
          Note(2470, 500, 0),
          {{3111, 2470, 1850, 1235}, 750, 60},
          {{3111, 2331, 1850, 778}, 750, 60},
          {{2772, 2076, 1648, 824}, 750, 60},
          {{2470, 2076, 1556, 1038}, 750, 60},
          {{2470, 2076, 1648, 824}, 775, 60},
          {{2331, 1850, 1386, 925}, 800, 60},
          {{2470, 1850, 1556, 1235}, 1500, 60}}},
        {"CadenceInBb",
         CadencePhrase(kStart),
         -2,
         {Note(1166, 500),
          Note(1308, 250),
          Note(1468, 250),
          Note(1556, 250),
          Note(1746, 250),
          Note(1960, 250),
          Note(2200, 250, 72),
          Note(2331, 500),
          Note(2331, 500, 0),
          {{2937, 2331, 1746, 1166}, 750, 60},
          {{2937, 2200, 1746, 734}, 750, 60},
          {{2616, 1960, 1556, 778}, 750, 60},
          {{2331, 1960, 1468, 980}, 750, 60},
          {{2331, 1960, 1556, 778}, 775, 60},
          {{2200, 1746, 1308, 873}, 800, 60},
          {{2331, 1746, 1468, 1166}, 1500, 60}}},
    };
}

class PlayPhraseInKey : public ::testing::TestWithParam<PlayCase> {};

TEST_P(PlayPhraseInKey, PlaysEachChordsClipInOrderAsOnePhrase) {
    const PlayCase &c = GetParam();
    const FreqTable table = EqualTemperament440();
    RecordingOutput output;
    PlayPhrase(c.phrase, table, c.key, output);
    EXPECT_EQ(output.phrasesBegun, 1);
    EXPECT_EQ(output.phrasesEnded, 1);
    EXPECT_EQ(output.maxDepth, 1);
    ASSERT_EQ(output.clips.size(), c.sounded.size());
    for (std::size_t i = 0; i < c.sounded.size(); ++i) {
        const Sounded &s = c.sounded[i];
        EXPECT_EQ(output.clips[i], BuildClip(s.frequencies, s.durationMs, s.volume))
            << "chord " << i + 1 << ": " << s.frequencies[0] << " " << s.frequencies[1] << " "
            << s.frequencies[2] << " " << s.frequencies[3] << ", " << s.durationMs << " ms, volume "
            << int{s.volume};
    }
}

INSTANTIATE_TEST_SUITE_P(PlayPhrase, PlayPhraseInKey, ::testing::ValuesIn(PlayCases()),
                         [](const auto &param) { return std::string(param.param.label); });

TEST(PlayPhrase, CancelEndsThePhraseEarly) {
    const FreqTable table = EqualTemperament440();
    RecordingOutput output;
    output.onClip = [&output](int clips) {
        if (clips == 3)
            output.cancel();
    };
    PlayPhrase(CadencePhrase(kStart), table, 0, output);
    EXPECT_EQ(output.clips.size(), 3u);
    EXPECT_EQ(output.phrasesEnded, 1);
    // The next phrase plays in full again.
    output.onClip = nullptr;
    PlayPhrase(TriadPhrase(kStart), table, 0, output);
    EXPECT_EQ(output.clips.size(), 4u);
}

// The fast clip renderer must give the same bytes as the formula evaluated
// sample by sample, for everything the window can ask for: every tuning, in
// several keys, at several bar settings.
struct RenderCase {
    const char *label;
    bool equal;
    Temperament temperament;
    int pitchA;
};

void PrintTo(const RenderCase &c, std::ostream *out) {
    *out << c.label;
}

const RenderCase kRenderCases[] = {
    {"Equal440", true, Temperament::Just, 440},
    {"Equal415", true, Temperament::Just, 415},
    {"Just440", false, Temperament::Just, 440},
    {"Just415", false, Temperament::Just, 415},
    {"Pythagorean440", false, Temperament::Pythagorean, 440},
    {"Pythagorean415", false, Temperament::Pythagorean, 415},
    {"WellTempered440", false, Temperament::WellTempered, 440},
    {"WellTempered415", false, Temperament::WellTempered, 415},
};

class FastRendering : public ::testing::TestWithParam<RenderCase> {};

TEST_P(FastRendering, EqualsTheStraightforwardEvaluation) {
    const RenderCase &tuning = GetParam();
    TuningDisplay none;
    FreqTable table;
    if (tuning.equal)
        LoadEqualTemperament(table, tuning.pitchA, none, '.');
    else
        LoadPreset(table, tuning.temperament, tuning.pitchA, none, '.');
    for (int key : {0, 9, -2, 4})
        for (PhraseSettings settings : {PhraseSettings{60, 50}, PhraseSettings{127, 30},
                                        PhraseSettings{1, 20}, PhraseSettings{97, 7}})
            for (const Phrase &phrase :
                 {ScalePhrase(settings), TriadPhrase(settings), CadencePhrase(settings)})
                for (const Chord &c : phrase) {
                    const Voices f = ChordFrequencies(table, key, c.degrees);
                    ASSERT_EQ(BuildClip(f, c.durationMs, c.volume),
                              BuildClipStraightforward(f, c.durationMs, c.volume))
                        << f[0] << " " << f[1] << " " << f[2] << " " << f[3] << " " << c.durationMs
                        << " ms, volume " << int{c.volume} << ", key " << key;
                }
}

INSTANTIATE_TEST_SUITE_P(BuildClip, FastRendering, ::testing::ValuesIn(kRenderCases),
                         [](const auto &param) { return std::string(param.param.label); });

// The registry every way to a phrase reads: the window's button and WAV
// menu entry, the command line's id, and the chords.
TEST(PhraseKinds, EachRowNamesItsPhraseOnceForEveryWayIn) {
    struct Row {
        const char *id, *caption, *menuText, *dialogTitle;
        Phrase (*chords)(const PhraseSettings &);
    };
    const std::vector<Row> expected = {
        {"scale", "Skala", "Gem skala som WAV-fil...", "Gem skala som WAV-fil", ScalePhrase},
        {"triad", "Treklang", "Gem treklang som WAV-fil...", "Gem treklang som WAV-fil",
         TriadPhrase},
        {"cadence", "Kadence", "Gem kadence som WAV-fil...", "Gem kadence som WAV-fil",
         CadencePhrase},
    };
    ASSERT_EQ(kPhraseKinds.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const PhraseKind &kind = kPhraseKinds[i];
        EXPECT_EQ(kind.id, expected[i].id);
        EXPECT_EQ(kind.caption, expected[i].caption);
        EXPECT_EQ(kind.wavMenuText, expected[i].menuText);
        EXPECT_EQ(kind.wavDialogTitle, expected[i].dialogTitle);
        EXPECT_FALSE(kind.summary.empty()) << kind.id;
        EXPECT_EQ(kind.chords, expected[i].chords) << kind.id;
        EXPECT_EQ(FindPhraseKind(expected[i].id), &kind);
    }
    for (const char *other : {"", "Scale", "skala", "chord", "triad "})
        EXPECT_EQ(FindPhraseKind(other), nullptr) << '"' << other << '"';
}

} // namespace
} // namespace harmovik
