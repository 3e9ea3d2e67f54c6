#include "core/phrases.h"
#include "support/recording_output.h"

#include <gtest/gtest.h>

#include <numeric>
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
    const Phrase scale = ScalePhrase(kStart);
    ASSERT_EQ(scale.size(), 15u);
    const std::vector<int> degrees = {1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1};
    for (std::size_t i = 0; i < scale.size(); ++i) {
        const int d = degrees[i];
        EXPECT_EQ(scale[i].degrees, (Degrees{d, d, d, d})) << i;
        EXPECT_EQ(scale[i].volume, 60);
        EXPECT_EQ(scale[i].durationMs, (i == 0 || i == 7 || i == 14) ? 500 : 250) << i;
    }
}

TEST(TriadPhrase, OneHeldChord) {
    EXPECT_EQ(TriadPhrase(kStart), (Phrase{Chord{{1, 3, 5, 1}, 2500, 60}}));
    EXPECT_EQ(TriadPhrase({127, 100}), (Phrase{Chord{{1, 3, 5, 1}, 5000, 127}}));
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
    // Call 14 is 5 * P2 * 3.1 with 3.1 held just below itself; call 15 is 16 * P2.
    const std::vector<std::pair<int, std::int32_t>> call14 = {
        {0, 0},    {1, 16},   {2, 31},    {3, 46},    {5, 78},
        {33, 511}, {50, 775}, {65, 1007}, {99, 1534}, {100, 1550},
    };
    for (auto [p2, length] : call14)
        EXPECT_EQ(CadencePhrase({60, p2}).at(13).durationMs, length) << "P2 = " << p2;
    for (int p2 = 0; p2 <= 100; ++p2) {
        const Phrase cadence = CadencePhrase({60, p2});
        EXPECT_EQ(cadence.at(14).durationMs, 16 * p2) << p2;
        // Even P2 makes 15.5 * P2 whole; odd P2 rounds to one side of the half.
        EXPECT_NEAR(cadence.at(13).durationMs, 15.5 * p2, 0.5) << p2;
    }
}

TEST(CadencePhrase, AccentIsATenthLouderAndSilentAtZero) {
    for (int p1 = 0; p1 <= 127; ++p1) {
        const Phrase cadence = CadencePhrase({p1, 50});
        const int accent = cadence.at(6).volume;
        EXPECT_EQ(accent, static_cast<int>(RoundHalfEven(1.2 * p1))) << p1;
        EXPECT_LE(accent, 152);
        EXPECT_EQ(cadence.at(8).volume, 0) << "the rest";
    }
    for (const Chord &c : CadencePhrase({0, 50}))
        EXPECT_EQ(c.volume, 0);
}

TEST(Phrases, ZeroLengthMakesEveryChordEmpty) {
    for (const Phrase &phrase :
         {ScalePhrase({60, 0}), TriadPhrase({60, 0}), CadencePhrase({60, 0})})
        for (const Chord &c : phrase)
            EXPECT_EQ(c.durationMs, 0);
}

TEST(Phrases, SettingsOutsideTheBarsAreHeldToThem) {
    EXPECT_EQ(TriadPhrase({500, 1000}), TriadPhrase({127, 100}));
    EXPECT_EQ(CadencePhrase({-3, -9}), CadencePhrase({0, 0}));
}

// What a phrase makes the output sound, chord by chord.
struct Sounded {
    Voices frequencies;
    std::int32_t durationMs;
    int volume;
    bool operator==(const Sounded &) const = default;
};

std::vector<Sounded> Resolve(const Phrase &phrase, const FreqTable &table, int key) {
    std::vector<Sounded> sounded;
    for (const Chord &c : phrase)
        sounded.push_back({ChordFrequencies(table, key, c.degrees), c.durationMs, c.volume});
    return sounded;
}

TEST(PlayPhrase, PlaysEachChordsClipInOrderAsOnePhrase) {
    const FreqTable table = EqualTemperament440();
    for (int key : {0, 9, -2, 5}) {
        for (const Phrase &phrase :
             {ScalePhrase(kStart), TriadPhrase(kStart), CadencePhrase(kStart)}) {
            RecordingOutput output;
            PlayPhrase(phrase, table, key, output);
            EXPECT_EQ(output.phrasesBegun, 1);
            EXPECT_EQ(output.phrasesEnded, 1);
            ASSERT_EQ(output.clips.size(), phrase.size());
            const auto sounded = Resolve(phrase, table, key);
            for (std::size_t i = 0; i < phrase.size(); ++i)
                EXPECT_EQ(output.clips[i], BuildClip(sounded[i].frequencies, sounded[i].durationMs,
                                                     static_cast<std::uint8_t>(sounded[i].volume)))
                    << "key " << key << " chord " << i;
        }
    }
}

TEST(PlayPhrase, FrequenciesInSeveralKeys) {
    const FreqTable table = EqualTemperament440();
    // The triad in A (transposition bar at 3): A, C#/Db and E above, A.
    EXPECT_EQ(Resolve(TriadPhrase(kStart), table, 9),
              (std::vector<Sounded>{{{4400, 5544, 6592, 4400}, 2500, 60}}));
    // The scale in C: the middle octave's white keys and the C above.
    const auto scale = Resolve(ScalePhrase(kStart), table, 0);
    const std::vector<Tenths> up = {2616, 2937, 3296, 3492, 3920, 4400, 4939, 5232};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(scale[i].frequencies, (Voices{up[i], up[i], up[i], up[i]}));
        EXPECT_EQ(scale[14 - i].frequencies, scale[i].frequencies);
    }
    // The cadence's first chords in C, and its chord over the low C.
    const auto cadence = Resolve(CadencePhrase(kStart), table, 0);
    EXPECT_EQ(cadence[0], (Sounded{{1308, 1308, 1308, 1308}, 500, 60}));
    EXPECT_EQ(cadence[6], (Sounded{{2470, 2470, 2470, 2470}, 250, 72}));
    EXPECT_EQ(cadence[9], (Sounded{{3296, 2616, 1960, 654}, 750, 60}));
    // In H and A#/Bb the low bass of the first and last chords sounds an
    // octave up instead of leaving the table; the other voices are as usual.
    for (int key : {-1, -2}) {
        const auto low = Resolve(CadencePhrase(kStart), table, key);
        for (std::size_t call : {9u, 15u}) {
            const int bassSlot = DegreeToSemitone(-13) + key - 1 + 12;
            EXPECT_EQ(low[call].frequencies[3], table.at(bassSlot)) << key;
            EXPECT_EQ(low[call].frequencies[0],
                      table.at(DegreeToSemitone(CadencePhrase(kStart)[call].degrees[0]) + key - 1));
        }
    }
}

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
// sample by sample, for everything the window can ask for.
TEST(BuildClip, FastRenderingEqualsTheStraightforwardEvaluation) {
    std::vector<FreqTable> tunings;
    for (int pitch : {440, 415}) {
        TuningDisplay none;
        FreqTable table;
        LoadEqualTemperament(table, pitch, none, '.');
        tunings.push_back(table);
        for (Temperament t :
             {Temperament::Just, Temperament::Pythagorean, Temperament::WellTempered}) {
            LoadPreset(table, t, pitch, none, '.');
            tunings.push_back(table);
        }
    }
    std::size_t clipsCompared = 0;
    for (const FreqTable &table : tunings)
        for (int key : {0, 9, -2, 4})
            for (PhraseSettings settings : {PhraseSettings{60, 50}, PhraseSettings{127, 30},
                                            PhraseSettings{1, 20}, PhraseSettings{97, 7}})
                for (const Phrase &phrase :
                     {ScalePhrase(settings), TriadPhrase(settings), CadencePhrase(settings)})
                    for (const Chord &c : phrase) {
                        const Voices f = ChordFrequencies(table, key, c.degrees);
                        ASSERT_EQ(BuildClip(f, c.durationMs, c.volume),
                                  BuildClipStraightforward(f, c.durationMs, c.volume))
                            << f[0] << " " << f[1] << " " << f[2] << " " << f[3] << " "
                            << c.durationMs << " ms, volume " << int{c.volume};
                        ++clipsCompared;
                    }
    EXPECT_GT(clipsCompared, 3000u);
}

} // namespace
} // namespace harmovik
