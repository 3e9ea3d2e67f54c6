#include "core/mts.h"

#include "core/builtin_tunings.h"
#include "support/file_bytes.h"
#include "support/tunings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace harmovik {
namespace {

using harmovik::testing::Bytes;
using harmovik::testing::Hex;

FreqTable Filled(Tenths value) {
    FreqTable table;
    for (int s = FreqTable::kLowestSlot; s <= FreqTable::kHighestSlot; ++s)
        table.set(s, value);
    return table;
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

TEST(KeyFrequency, TableSlotsAndExactOctavesBeyond) {
    FreqTable table; // every slot 1000 + its number, so a value names its slot
    for (int s = FreqTable::kLowestSlot; s <= FreqTable::kHighestSlot; ++s)
        table.set(s, 1000 + s);
    struct Case {
        int key;
        double hertz;
    };
    const std::vector<Case> cases = {
        {60, 100.0},      {36, 97.6},       {95, 103.5},      {35, 98.7 / 2},
        {24, 97.6 / 2},   {0, 97.6 / 8},    {11, 98.7 / 8},   {96, 102.4 * 2},
        {107, 103.5 * 2}, {108, 102.4 * 4}, {127, 103.1 * 8},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(KeyFrequency(table, c.key), c.hertz) << "key " << c.key;
    EXPECT_THROW(KeyFrequency(table, -1), std::out_of_range);
    EXPECT_THROW(KeyFrequency(table, 128), std::out_of_range);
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

// Every slot 440 Hz but C of the middle octave at 263.2 Hz: keys 36..95 are
// 45 00 00 but key 60 (3C 0D 26), and the octaves beyond are the As of
// equal temperament, 55 Hz (key 33 = 0x21) for keys 0..11 up to 3520 Hz
// (key 105 = 0x69) for keys 120..127.
TEST(BulkTuningDump, HandWorkedDump) {
    FreqTable table = Filled(4400);
    table.set(0, 2632);
    Bytes expected = {0xF0, 0x7E, 0x7F, 0x08, 0x01, 0x00};
    const std::string name = "Proeve          ";
    expected.insert(expected.end(), name.begin(), name.end());
    auto keys = [&](int count, std::uint8_t xx, std::uint8_t yy = 0, std::uint8_t zz = 0) {
        for (int k = 0; k < count; ++k)
            expected.insert(expected.end(), {xx, yy, zz});
    };
    keys(12, 0x21); // 0..11: 55 Hz
    keys(12, 0x2D); // 12..23: 110 Hz
    keys(12, 0x39); // 24..35: 220 Hz
    keys(24, 0x45); // 36..59: the table's 440 Hz
    keys(1, 0x3C, 0x0D, 0x26);
    keys(35, 0x45); // 61..95
    keys(12, 0x51); // 96..107: 880 Hz
    keys(12, 0x5D); // 108..119: 1760 Hz
    keys(8, 0x69);  // 120..127: 3520 Hz
    // Checksum, by hand: 7E^7F^08^01^00 = 08; the name's "Proeve" gives 3B
    // (its ten blanks cancel); every key byte that occurs an even number of
    // times cancels, leaving 45 (59 times), 3C, 0D and 26: 52. 08^3B^52 = 61.
    expected.insert(expected.end(), {0x61, 0xF7});
    ASSERT_EQ(expected.size(), 408u);

    const MtsMessage dump = BulkTuningDump(table, "Prøve", 0);
    EXPECT_EQ(Hex(dump.bytes), Hex(expected));
    EXPECT_EQ(dump.clampedKeys, 0);
}

TEST(BulkTuningDump, LayoutOfAPresetAndItsProgram) {
    const FreqTable table = BuiltinTuningTable("equal-440").value();
    const Bytes bytes = BulkTuningDump(table, "Ligesvævende stemning", 5).bytes;
    ASSERT_EQ(bytes.size(), kBulkDumpSize);
    EXPECT_EQ(Hex(Slice(bytes, 0, 6)), "F0 7E 7F 08 01 05");
    EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 22), "Ligesvaevende st");
    // Key k at 22 + 3k: A 440 at key 69, the table's C 261.6 Hz at key 60,
    // and the As an octave up and three octaves up (the latter beyond the
    // table, doubled).
    EXPECT_EQ(Hex(Slice(bytes, 22 + 3 * 69, 3)), "45 00 00");
    EXPECT_EQ(Hex(Slice(bytes, 22 + 3 * 60, 3)), "3B 7F 64");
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
        int slot;
        Tenths value;
        std::vector<int> clampedKeys; // the keys that go to the range's end
        const char *end;
    };
    const std::vector<Case> cases = {
        // 20000 Hz at slot 35: key 95, and its doublings at 107 and 119.
        {"too high", 35, 200000, {95, 107, 119}, "7F 7F 7E"},
        // 13289.7 Hz lies nearer 7F 7F 7F; at slot 23 no key above 95 is
        // its octave.
        {"at the top", 23, 132897, {83}, "7F 7F 7E"},
        {"just below the top", 23, 132896, {}, ""},
        // 8.2 Hz at slot -24 fits; its halvings at keys 24, 12 and 0 do not.
        {"low", -24, 82, {24, 12, 0}, "00 00 00"},
        {"zero", -24, 0, {36, 24, 12, 0}, "00 00 00"},
        {"negative", -13, -4400, {47, 35, 23, 11}, "00 00 00"},
    };
    for (const Case &c : cases) {
        FreqTable table = Filled(4400);
        table.set(c.slot, c.value);
        const MtsMessage dump = BulkTuningDump(table, "", 0);
        EXPECT_EQ(dump.clampedKeys, static_cast<int>(c.clampedKeys.size())) << c.what;
        for (int key : c.clampedKeys)
            EXPECT_EQ(Hex(Slice(dump.bytes, 22 + 3 * static_cast<std::size_t>(key), 3)), c.end)
                << c.what << ", key " << key;
    }
}

TEST(SingleNoteTuningChange, ListedKeysAndTheirFrequencies) {
    FreqTable table = Filled(4400);
    table.set(0, 2632);
    table.set(4, 4150);
    const std::vector<int> keys = {60, 64, 117};
    const MtsMessage message = SingleNoteTuningChange(table, keys, 3);
    EXPECT_EQ(Hex(message.bytes), "F0 7F 7F 08 02 03 03 "
                                  "3C 3C 0D 26 "
                                  "40 43 7E 30 "
                                  "75 5D 00 00 " // slot 33's 440 Hz doubled twice
                                  "F7");
    EXPECT_EQ(message.clampedKeys, 0);

    table.set(35, 200000);
    const std::vector<int> high = {95};
    EXPECT_EQ(SingleNoteTuningChange(table, high, 0).clampedKeys, 1);

    const std::vector<int> none, tooMany(128, 60), outside = {60, 128}, negative = {-1};
    EXPECT_THROW(SingleNoteTuningChange(table, none, 0), std::invalid_argument);
    EXPECT_THROW(SingleNoteTuningChange(table, tooMany, 0), std::invalid_argument);
    EXPECT_THROW(SingleNoteTuningChange(table, outside, 0), std::invalid_argument);
    EXPECT_THROW(SingleNoteTuningChange(table, negative, 0), std::invalid_argument);
    EXPECT_THROW(SingleNoteTuningChange(table, keys, 0x80), std::invalid_argument);
}

FreqTable WithMiddleOctave(const MiddleOctave &octave) {
    FreqTable table;
    table.setMiddleOctave(octave);
    DeriveOctaves(table);
    return table;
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
        {"well-tempered",
         {2622, 2770, 2941, 3117, 3294, 3499, 3694, 3931, 4155, 4400, 4668, 4932},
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
        // Key 0 is the table's lowest C divided by 8: at 440 its 65.4 Hz
        // (654 tenths, a quarter of 261.6 rounded) gives 8.175 Hz, just below
        // the range's 8.1758; Ren stemning's 65.9 Hz fits. At 415 C# too can
        // fall below.
        int clampedKeys;
    };
    const std::vector<Case> cases = {
        {"equal-440", true, 1},          // C 65.4 Hz
        {"just-440", true, 0},           // C 65.9 Hz
        {"well-tempered-440", true, 0},  // C 65.6 Hz
        {"pythagorean-440", true, 1},    // C 65.2 Hz
        {"equal-415", false, 2},         // C 61.7, C# 65.4 Hz
        {"just-415", false, 1},          // C 62.2, C# 65.6 Hz
        {"well-tempered-415", false, 2}, // C 61.8, C# 65.3 Hz
    };
    for (const Case &c : cases) {
        const FreqTable table = BuiltinTuningTable(c.tuning).value();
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
    FreqTable table = BuiltinTuningTable("just-440").value();
    table.set(35, 200000); // 20000 Hz, and its two doublings
    EXPECT_EQ(BuildMtsFile(table, "").clampedKeys, 3);
}

} // namespace
} // namespace harmovik
