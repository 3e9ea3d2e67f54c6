#include "core/mts.h"

#include "core/builtin_tunings.h"
#include "core/scala.h"
#include "core/temperaments.h"
#include "support/file_bytes.h"
#include "support/tunings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace harmovik {
namespace {

using harmovik::testing::Bytes;
using harmovik::testing::Hex;

// Every pitch class at `hertz`.
ExactPitches Filled(double hertz) {
    ExactPitches pitches{};
    for (ExactPitch &pitch : pitches)
        pitch.hertz = hertz;
    return pitches;
}

ExactPitches Named(std::string_view name) {
    return FindNamedTuning(name).value().exact;
}

Bytes Slice(const Bytes &bytes, std::size_t from, std::size_t count) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

TEST(EncodeFrequency, WorkedValuesAndTheEndsOfTheRange) {
    struct Case {
        double hertz;
        Bytes bytes;
        bool clamped;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {440.0, {0x45, 0x00, 0x00}, false},
        {261.6256, {0x3C, 0x00, 0x00}, false}, // equal C
        {263.2, {0x3C, 0x0D, 0x26}, false},    // 60.1039 semitones: 1702 = 0x06A6
        {415.0, {0x43, 0x7E, 0x30}, false},
        {261.6, {0x3B, 0x7F, 0x64}, false},    // 0.17 cent below C: 28 steps below 3C 00 00
        {12543.85, {0x7F, 0x00, 0x00}, false}, // equal G of key 127
        // The low end: key 0 of equal temperament, 8.1758 Hz.
        {8.1758, {0x00, 0x00, 0x00}, false},
        {8.2, {0x00, 0x06, 0x46}, false}, // 5.1 cents above it: 838 steps
        {8.1, {0x00, 0x00, 0x00}, true},
        {0.0, {0x00, 0x00, 0x00}, true},
        {-5.0, {0x00, 0x00, 0x00}, true},
        {nan, {0x00, 0x00, 0x00}, true},
        // The high end is 7F 7F 7E, 13289.657 Hz: 7F 7F 7F means "no change".
        // 13289.7 Hz lies nearer 7F 7F 7F and so is clamped to the end.
        {13289.65, {0x7F, 0x7F, 0x7E}, false},
        {13289.7, {0x7F, 0x7F, 0x7E}, true},
        {20000.0, {0x7F, 0x7F, 0x7E}, true},
        {std::numeric_limits<double>::infinity(), {0x7F, 0x7F, 0x7E}, true},
    };
    for (const Case &c : cases) {
        const FrequencyData data = EncodeFrequency(c.hertz);
        EXPECT_EQ(Hex({data.bytes.begin(), data.bytes.end()}), Hex(c.bytes)) << c.hertz << " Hz";
        EXPECT_EQ(data.clamped, c.clamped) << c.hertz << " Hz";
    }
}

TEST(KeyFrequency, ThePitchClassDoubledOrHalvedToItsOctave) {
    ExactPitches pitches{}; // pitch class p at 100 + p Hz, so a value names its class
    for (std::size_t p = 0; p < pitches.size(); ++p)
        pitches[p].hertz = 100.0 + static_cast<double>(p);
    struct Case {
        int key;
        double hertz;
    };
    const std::vector<Case> cases = {
        {60, 100.0},       {71, 111.0},       {36, 100.0 / 4},  {95, 111.0 * 4},
        {35, 111.0 / 8},   {0, 100.0 / 32},   {11, 111.0 / 32}, {96, 100.0 * 8},
        {108, 100.0 * 16}, {127, 107.0 * 32}, // G five octaves up
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(KeyFrequency(pitches, c.key), c.hertz) << "key " << c.key;
    EXPECT_THROW(KeyFrequency(pitches, -1), std::out_of_range);
    EXPECT_THROW(KeyFrequency(pitches, 128), std::out_of_range);
}

TEST(TuningNameBytes, TransliteratedCutAndPadded) {
    struct Case {
        const char *name;
        const char *bytes; // 16 characters
    };
    const std::vector<Case> cases = {
        {"Ren stemning", "Ren stemning    "},
        {"", "                "},
        {"Ligesvævende stemning", "Ligesvaevende st"},
        {"Pytagoræisk stemning", "Pytagoraeisk ste"},
        {"Æ Ø Å æ ø å", "AE OE AA ae oe a"},
        {"\"Wohltemperiert\" stemning", "\"Wohltemperiert\""},
        // Other letters and signs outside ASCII, each one '?'.
        {"Gräf 1/4 ½ € 𝄞", "Gr?f 1/4 ? ? ?  "},
        // Bytes that are no UTF-8, and control characters.
        {"a\xFF"
         "b\xC3"
         "c\tx\x7F",
         "a?b?c?x?        "},
        {"\xE6"
         "ble",
         "?ble            "}, // Latin-1 æ, not UTF-8
    };
    for (const Case &c : cases) {
        const auto bytes = TuningNameBytes(c.name);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.name;
    }
}

// Every pitch class 440 Hz but C at 263.2 Hz: each key but the Cs is the A
// of equal temperament in its octave, 13.75 Hz (key 9) for keys 0..11 up to
// 7040 Hz (key 117 = 0x75) for keys 108..119; keys 121..127 would be 14080
// Hz and go to the top end, 7F 7F 7E; the Cs are 3C 0D 26 and its octaves.
TEST(BulkTuningDump, HandWorkedDump) {
    ExactPitches pitches = Filled(440.0);
    pitches[0].hertz = 263.2;
    Bytes expected = {0xF0, 0x7E, 0x7F, 0x08, 0x01, 0x00};
    const std::string name = "Proeve          ";
    expected.insert(expected.end(), name.begin(), name.end());
    for (int octave = 0; octave <= 10; ++octave) {
        const auto step = static_cast<std::uint8_t>(12 * octave);
        expected.insert(expected.end(), {static_cast<std::uint8_t>(step), 0x0D, 0x26}); // C
        for (int p = 1; p < 12 && 12 * octave + p < 128; ++p) {
            if (octave == 10)
                expected.insert(expected.end(), {0x7F, 0x7F, 0x7E});
            else
                expected.insert(expected.end(), {static_cast<std::uint8_t>(step + 9), 0x00, 0x00});
        }
    }
    std::uint8_t checksum = 0; // every byte from the 7E after F0 to the last key
    for (std::size_t i = 1; i < expected.size(); ++i)
        checksum ^= expected[i];
    expected.insert(expected.end(), {static_cast<std::uint8_t>(checksum & 0x7F), 0xF7});
    ASSERT_EQ(expected.size(), 408u);

    const MtsMessage dump = BulkTuningDump(pitches, "Prøve", 0);
    EXPECT_EQ(Hex(dump.bytes), Hex(expected));
    EXPECT_EQ(dump.clampedKeys, 7);
}

// Equal temperament at A = 440 Hz puts every key on its own semitone, the
// lowest C (8.1758 Hz) and the highest G (12543.85 Hz) included: k 00 00.
TEST(BulkTuningDump, EqualTemperamentAt440PutsEveryKeyOnItsSemitone) {
    const MtsMessage dump = BulkTuningDump(Named("equal-440"), "", 0);
    EXPECT_EQ(dump.clampedKeys, 0);
    for (int key = 0; key < kMidiKeyCount; ++key)
        EXPECT_EQ(Hex(Slice(dump.bytes, 22 + 3 * static_cast<std::size_t>(key), 3)),
                  Hex({static_cast<std::uint8_t>(key), 0x00, 0x00}))
            << "key " << key;
}

// Each key's three bytes, back in cents above key 0 of equal temperament.
double DumpCents(const Bytes &dump, int key) {
    const std::size_t at = 22 + 3 * static_cast<std::size_t>(key);
    return 100.0 * dump[at] + 100.0 * ((dump[at + 1] << 7) | dump[at + 2]) / 16384.0;
}

// A 19-note equal scale on a linear mapping (key 60 degree 0, key 69 at
// 440 Hz): each key lies 1200 / 19 = 63.158 cents above the one below, not
// on the octaves of the middle octave; key 72 is degree 12, 757.89 cents
// above C. Every key lies within one step of 6900 + (k - 69) x 63.158
// cents above key 0, and moved to A = 442 Hz with it, 7.85 cents higher.
TEST(BulkTuningDump, AMappingOfAnotherSizeGivesItsOwnKeys) {
    std::string scale = "19-EDO\n19\n";
    for (int degree = 1; degree <= 18; ++degree) {
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "%.6f\n", degree * 1200.0 / 19.0);
        scale += text.data();
    }
    scale += "2/1\n";
    const std::string mapping = "0\n0\n127\n60\n69\n440.0\n0\n";
    const ScalaTuning tuning = ReadScalaTuning({"19.scl", scale}, ScalaText{"19.kbm", mapping});
    for (const double pitchA : {440.0, 442.0}) {
        const ExactPitches pitches = ScaledExactPitches(tuning.exact, pitchA, 440.0, std::nullopt);
        const KeyFrequencies keys = KeyFrequenciesOf(pitches, tuning.scale, tuning.mapping);
        const Bytes dump = BulkTuningDump(keys, "", 0).bytes;
        const double shift = 1200.0 * std::log2(pitchA / 440.0);
        for (int key = 0; key < kMidiKeyCount; ++key)
            EXPECT_NEAR(DumpCents(dump, key), 6900.0 + (key - 69) * 1200.0 / 19.0 + shift, 0.0061)
                << "key " << key << " at " << pitchA;
    }
    // Without the mapping's keys, key 72 would be C's octave.
    EXPECT_NEAR(KeyFrequenciesOf(tuning.exact)[72], 2 * tuning.exact[0].hertz, 1e-9);
}

// A historical temperament's keys lie within one step of the standard
// (100/16384 = 0.0061 cents) of their pitch class's pitch from its
// published cents: Werckmeister III at 440 (C# 90.225, D 192.180, Eb
// 294.135, E 390.225, F 498.045, F# 588.270, G 696.090, G# 792.180, A
// 888.270, Bb 996.090, H 1092.180).
TEST(BulkTuningDump, WerckmeisterKeysLieWithinOneStepOfTheirPublishedCents) {
    const std::array<double, 12> cents = {0.0,     90.225,  192.180, 294.135, 390.225, 498.045,
                                          588.270, 696.090, 792.180, 888.270, 996.090, 1092.180};
    const Bytes dump = BulkTuningDump(Named("werckmeister-3-440"), "", 0).bytes;
    // A (key 69) is 6900 cents above key 0; the published cents give its C.
    const double cOfKey0 = 6900.0 - cents[9] - 5 * 1200.0;
    for (int key = 0; key < kMidiKeyCount; ++key) {
        const double expected =
            cOfKey0 + 1200.0 * (key / 12) + cents[static_cast<std::size_t>(key % 12)];
        if (expected < 0)
            continue; // below the range: clamped
        // The published cents' thousandths, and one step of the dump.
        EXPECT_NEAR(DumpCents(dump, key), expected, 0.0061 + 0.0006) << "key " << key;
    }
}

// A Scala scale's keys lie within one step of the file's cents: the
// quarter-comma meantone file, 1/1 on C and A at 440 Hz.
TEST(BulkTuningDump, ScalaKeysLieWithinOneStepOfTheFilesCents) {
    const auto path = std::filesystem::path(__FILE__).parent_path().parent_path() / "data" /
                      "theory" / "meantone-quarter.scl";
    const std::string text = testing::ReadFileText(path);
    const ScalaTuning tuning = ReadScalaTuning({"meantone-quarter.scl", text}, std::nullopt);
    std::array<double, 12> cents{};
    for (std::size_t p = 1; p < 12; ++p)
        cents[p] = static_cast<double>(tuning.scale.pitches.at(p - 1).pitch.cents);
    const Bytes dump = BulkTuningDump(tuning.exact, "", 0).bytes;
    const double cOfKey0 = 6900.0 - cents[9] - 5 * 1200.0;
    for (int key = 0; key < kMidiKeyCount; ++key) {
        const double expected =
            cOfKey0 + 1200.0 * (key / 12) + cents[static_cast<std::size_t>(key % 12)];
        if (expected >= 0) {
            EXPECT_NEAR(DumpCents(dump, key), expected, 0.0061) << "key " << key;
        }
    }
}

TEST(BulkTuningDump, LayoutOfAPresetAndItsProgram) {
    const ExactPitches table = Named("equal-440");
    const Bytes bytes = BulkTuningDump(table, "Ligesvævende stemning", 5).bytes;
    ASSERT_EQ(bytes.size(), kBulkDumpSize);
    EXPECT_EQ(Hex(Slice(bytes, 0, 6)), "F0 7E 7F 08 01 05");
    EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 22), "Ligesvaevende st");
    // Key k at 22 + 3k: A 440 at key 69, equal temperament's C at key 60,
    // and the As an octave up and three octaves up.
    EXPECT_EQ(Hex(Slice(bytes, 22 + 3 * 69, 3)), "45 00 00");
    EXPECT_EQ(Hex(Slice(bytes, 22 + 3 * 60, 3)), "3C 00 00");
    EXPECT_EQ(Hex(Slice(bytes, 22 + 3 * 81, 3)), "51 00 00");
    EXPECT_EQ(Hex(Slice(bytes, 22 + 3 * 105, 3)), "69 00 00");
    EXPECT_EQ(Hex(Slice(bytes, 22 + 3 * 9, 3)), "09 00 00"); // 13.75 Hz
    std::uint8_t checksum = 0;
    for (std::size_t i = 1; i < 406; ++i)
        checksum ^= bytes[i];
    EXPECT_EQ(bytes[406], checksum);
    EXPECT_EQ(bytes[407], 0xF7);
    for (std::size_t i = 1; i < 407; ++i)
        EXPECT_LT(bytes[i], 0x80) << "data byte " << i;
    EXPECT_THROW(BulkTuningDump(table, "", 128), std::invalid_argument);
}

TEST(BulkTuningDump, KeysOutsideTheRangeAreClampedAndCounted) {
    struct Case {
        const char *what;
        int pitchClass;
        double hertz;
        std::vector<int> clampedKeys; // the keys that go to the range's end
        const char *end;
    };
    const std::vector<Case> cases = {
        // H at 2000 Hz: 16000 Hz at key 107 and 32000 at 119.
        {"too high", 11, 2000.0, {107, 119}, "7F 7F 7E"},
        // G at 13289.7 / 32 Hz: key 127 at 13289.7 Hz, nearer 7F 7F 7F.
        {"at the top", 7, 13289.7 / 32, {127}, "7F 7F 7E"},
        {"just below the top", 7, 13289.6 / 32, {}, ""},
        // C at 261 Hz: key 0 at 8.156 Hz, below 8.1758.
        {"low", 0, 261.0, {0}, "00 00 00"},
        {"zero", 0, 0.0, {0, 12, 24, 36, 48, 60, 72, 84, 96, 108, 120}, "00 00 00"},
        {"negative", 4, -440.0, {4, 16, 28, 40, 52, 64, 76, 88, 100, 112, 124}, "00 00 00"},
    };
    for (const Case &c : cases) {
        ExactPitches pitches = Named("equal-440");
        pitches[static_cast<std::size_t>(c.pitchClass)].hertz = c.hertz;
        const MtsMessage dump = BulkTuningDump(pitches, "", 0);
        EXPECT_EQ(dump.clampedKeys, static_cast<int>(c.clampedKeys.size())) << c.what;
        for (int key : c.clampedKeys)
            EXPECT_EQ(Hex(Slice(dump.bytes, 22 + 3 * static_cast<std::size_t>(key), 3)), c.end)
                << c.what << ", key " << key;
    }
}

TEST(SingleNoteTuningChange, ListedKeysAndTheirFrequencies) {
    ExactPitches table = Filled(440.0);
    table[0].hertz = 263.2;
    table[4].hertz = 415.0;
    const std::vector<int> keys = {60, 64, 117};
    const MtsMessage message = SingleNoteTuningChange(table, keys, 3);
    EXPECT_EQ(Hex(message.bytes), "F0 7F 7F 08 02 03 03 "
                                  "3C 3C 0D 26 "
                                  "40 43 7E 30 "
                                  "75 75 00 00 " // A's 440 Hz doubled four times: key 117 itself
                                  "F7");
    EXPECT_EQ(message.clampedKeys, 0);

    table[11].hertz = 20000.0;
    const std::vector<int> high = {95};
    EXPECT_EQ(SingleNoteTuningChange(table, high, 0).clampedKeys, 1);

    const std::vector<int> none, tooMany(128, 60), outside = {60, 128}, negative = {-1};
    EXPECT_THROW(SingleNoteTuningChange(table, none, 0), std::invalid_argument);
    EXPECT_THROW(SingleNoteTuningChange(table, tooMany, 0), std::invalid_argument);
    EXPECT_THROW(SingleNoteTuningChange(table, outside, 0), std::invalid_argument);
    EXPECT_THROW(SingleNoteTuningChange(table, negative, 0), std::invalid_argument);
    EXPECT_THROW(SingleNoteTuningChange(table, keys, 0x80), std::invalid_argument);
}

ExactPitches WithMiddleOctave(const MiddleOctave &octave) {
    return ExactPitchesOfTenths(octave);
}

TEST(ScaleOctaveTuning, OffsetsFromEqualTemperamentAt440) {
    struct Case {
        const char *what;
        MiddleOctave octave;
        const char *pairs; // C to H
    };
    const std::vector<Case> cases = {
        // Ren stemning at 440: C +13.673 cents = 8192 + 1120.1 = 9312 = 48 60,
        // E -0.145 = 8180 = 3F 74, G# -13.411 = 7093 = 37 35, A 40 00, ...
        {"just", testing::kJust440,
         "48 60 44 08 4B 32 52 7C 3F 74 47 68 42 5B 4A 12 37 35 40 00 46 3E 41 31"},
        {"well-tempered", testing::kWellTempered440,
         "42 37 3F 23 41 52 42 05 3F 1E 42 11 3E 1C 43 0F 40 43 40 00 41 41 3E 3C"},
        // Near the ends: C 247.0 Hz is -99.59 cents (8192 - 8158.4 = 34 =
        // 00 22), D 311.1 Hz +99.85 cents (8192 + 8179.7 = 16372 = 7F 74).
        {"near the ends",
         {2470, 2772, 3111, 3111, 3296, 3492, 3700, 3920, 4153, 4400, 4662, 4939},
         "00 22 40 09 7F 74"}, // C# 277.2 Hz: +0.11 cents, 8201
    };
    for (const Case &c : cases) {
        const auto message = ScaleOctaveTuning(WithMiddleOctave(c.octave));
        ASSERT_TRUE(message) << c.what;
        ASSERT_EQ(message->size(), kScaleOctaveSize) << c.what;
        EXPECT_EQ(Hex(Slice(*message, 0, 8)), "F0 7F 7F 08 09 03 7F 7F") << c.what;
        const std::string pairs = c.pairs;
        EXPECT_EQ(Hex(Slice(*message, 8, (pairs.size() + 1) / 3)), pairs) << c.what;
        EXPECT_EQ(message->back(), 0xF7);
    }
}

TEST(ScaleOctaveTuning, NothingWhenAPitchClassIsOutOfItsReach) {
    const MiddleOctave equal = testing::kEqual440;
    struct Case {
        const char *what;
        int pitchClass;
        Tenths value;
    };
    const std::vector<Case> cases = {
        {"C 246.9 Hz, -100.29 cents", 0, 2469},
        {"D 311.2 Hz, +100.41 cents", 2, 3112},
        {"C# at C, -100.17 cents", 1, 2616},
        {"A at 415 Hz, -101.2 cents", 9, 4150},
        {"H at 0 Hz", 11, 0},
        {"H negative", 11, -4939},
    };
    for (const Case &c : cases) {
        MiddleOctave octave = equal;
        octave[static_cast<std::size_t>(c.pitchClass)] = c.value;
        EXPECT_FALSE(ScaleOctaveTuning(WithMiddleOctave(octave))) << c.what;
    }
}

TEST(BuildMtsFile, TheScaleOctaveMessageWhereItFitsAndTheFormLeftOut) {
    struct Case {
        const char *tuning;
        bool scaleOctave;
        // Key 0 is the middle C divided by 32, below the range's 8.1758 Hz
        // when C is below equal temperament's 261.626 Hz. At 415 C# too can
        // fall below.
        int clampedKeys;
    };
    const std::vector<Case> cases = {
        {"equal-440", true, 0},          // C 261.626 Hz: exactly key 0
        {"just-440", true, 0},           // C 263.7 Hz
        {"well-tempered-440", true, 0},  // C 262.2 Hz
        {"pythagorean-440", true, 1},    // C 260.7 Hz
        {"equal-415", false, 2},         // C 246.8, C# 261.4 Hz
        {"just-415", false, 1},          // C 248.7, C# 262.4 Hz
        {"well-tempered-415", false, 2}, // C 247.3, C# 261.2 Hz
    };
    for (const Case &c : cases) {
        const ExactPitches table = Named(c.tuning);
        const MtsExport file = BuildMtsFile(table, c.tuning);
        const Bytes dump = BulkTuningDump(table, c.tuning, 0).bytes;
        ASSERT_GE(file.bytes.size(), kBulkDumpSize) << c.tuning;
        EXPECT_EQ(Slice(file.bytes, 0, kBulkDumpSize), dump) << c.tuning;
        EXPECT_EQ(file.clampedKeys, c.clampedKeys) << c.tuning;
        if (c.scaleOctave) {
            EXPECT_EQ(file.bytes.size(), kBulkDumpSize + kScaleOctaveSize) << c.tuning;
            EXPECT_EQ(Slice(file.bytes, kBulkDumpSize, kScaleOctaveSize),
                      ScaleOctaveTuning(table).value())
                << c.tuning;
            EXPECT_TRUE(file.leftOut.empty()) << c.tuning;
        } else {
            EXPECT_EQ(file.bytes.size(), kBulkDumpSize) << c.tuning;
            EXPECT_EQ(file.leftOut, std::vector<MtsForm>{MtsForm::ScaleOctave}) << c.tuning;
        }
    }
}

TEST(BuildMtsFile, CountsTheClampedKeys) {
    ExactPitches table = Named("just-440");
    table[11].hertz = 20000.0; // H: keys 71, 83, 95, 107 and 119 above the range
    EXPECT_EQ(BuildMtsFile(table, "").clampedKeys, 5);
}

} // namespace
} // namespace harmovik
