#include "core/tuning.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace harmovik {
namespace {

using Octave = std::array<Tenths, 12>;

Octave MiddleOctave(const FreqTable& table) {
    Octave octave{};
    for (int p = 0; p < 12; ++p)
        octave[static_cast<std::size_t>(p)] = table.at(p);
    return octave;
}

// A window stand-in that keeps what a load writes to it.
struct RecordingDisplay : TuningDisplay {
    std::array<std::string, 12> boxes;
    std::string name = "unset";
    bool hasBoxes() const override { return true; }
    void setBoxText(int p, const std::string& text) override { boxes.at(static_cast<std::size_t>(p)) = text; }
    std::string boxText(int p) const override { return boxes.at(static_cast<std::size_t>(p)); }
    void setTuningName(const std::string& n) override { name = n; }
};

// --- Rounding ---------------------------------------------------------------

TEST(RoundHalfEven, SendsExactHalvesToTheEvenNeighbour) {
    const std::vector<std::pair<double, double>> cases = {
        {1468.5, 1468}, {1555.5, 1556}, {0.5, 0}, {1.5, 2}, {-0.5, -0.0}, {-1.5, -2},
        {-2.5, -2},     {2.4999, 2},    {2.5001, 3}, {-7.25, -7}, {-7.75, -8}, {0, 0},
    };
    for (auto [x, expected] : cases)
        EXPECT_EQ(RoundHalfEven(x), expected) << x;
}

// --- Octaves ----------------------------------------------------------------

TEST(DeriveOctaves, UpperOctavesDoubleExactlyAndLowerOnesRoundHalfToEven) {
    FreqTable table;
    for (int p = 0; p < 12; ++p)
        table.set(p, 2765 + 86 * p);  // odd and even values; D is 2937
    DeriveOctaves(table);
    for (int p = 0; p < 12; ++p) {
        const std::int64_t v = table.at(p);
        EXPECT_EQ(table.at(p + 12), 2 * v);
        EXPECT_EQ(table.at(p + 24), 4 * v);
        // Half and quarter, rounded half to even, in integers.
        const std::int64_t half = v / 2 + ((v % 2 != 0 && (v / 2) % 2 != 0) ? 1 : 0);
        EXPECT_EQ(table.at(p - 12), half) << v;
        EXPECT_NEAR(table.at(p - 24), static_cast<double>(v) / 4.0, 0.5) << v;
    }
    // D at 2937: 5874, 1468, 11748, 734.
    EXPECT_EQ(table.at(2 - 12), 1468);
    EXPECT_EQ(table.at(2 - 24), 734);
}

TEST(DeriveOctaves, EdgeValues) {
    struct Case {
        Tenths v, down1, down2, up1, up2;
    };
    constexpr Tenths kMax = std::numeric_limits<Tenths>::max();
    constexpr Tenths kMin = std::numeric_limits<Tenths>::min();
    const std::vector<Case> cases = {
        {2937, 1468, 734, 5874, 11748},
        {3111, 1556, 778, 6222, 12444},
        {0, 0, 0, 0, 0},
        {-5, -2, -1, -10, -20},
        {1, 0, 0, 2, 4},
        {3, 2, 1, 6, 12},
        // Doubling wraps in 32 bits, as a 32-bit integer does.
        {kMax, 1073741824, 536870912, -2, -4},
        {kMin, -1073741824, -536870912, 0, 0},
        {0x40000000, 0x20000000, 0x10000000, kMin, 0},
    };
    for (const Case& c : cases) {
        FreqTable table;
        table.set(5, c.v);
        DeriveOctaves(table);
        EXPECT_EQ(table.at(5 - 12), c.down1) << c.v;
        EXPECT_EQ(table.at(5 - 24), c.down2) << c.v;
        EXPECT_EQ(table.at(5 + 12), c.up1) << c.v;
        EXPECT_EQ(table.at(5 + 24), c.up2) << c.v;
    }
}

TEST(FreqTable, RejectsSlotsOutsideTheTable) {
    FreqTable table;
    EXPECT_EQ(table.at(-24), 0);
    EXPECT_EQ(table.at(35), 0);
    EXPECT_THROW(table.at(-25), std::out_of_range);
    EXPECT_THROW(table.at(36), std::out_of_range);
    EXPECT_THROW(table.set(36, 1), std::out_of_range);
}

// --- Tunings ----------------------------------------------------------------

struct TuningCase {
    const char* label;
    bool equal;
    Temperament temperament;
    int pitchA;
    const char* name;
    Octave expected;
};

const std::vector<TuningCase>& TuningCases() {
    static const std::vector<TuningCase> cases = {
        {"Equal440", true, Temperament::Just, 440, "Ligesvævende stemning",
         {2616, 2772, 2937, 3111, 3296, 3492, 3700, 3920, 4153, 4400, 4662, 4939}},
        {"Equal415", true, Temperament::Just, 415, "Ligesvævende stemning",
         {2468, 2614, 2770, 2934, 3109, 3294, 3490, 3697, 3917, 4150, 4397, 4658}},
        {"Just440", false, Temperament::Just, 440, "Ren stemning",
         {2637, 2782, 2967, 3165, 3296, 3517, 3709, 3956, 4121, 4400, 4689, 4945}},
        {"Just415", false, Temperament::Just, 415, "Ren stemning",
         {2488, 2623, 2798, 2985, 3109, 3317, 3499, 3731, 3887, 4150, 4423, 4665}},
        {"Pythagorean440", false, Temperament::Pythagorean, 440, "Pytagoræisk stemning",
         {2607, 2784, 2933, 3090, 3299, 3480, 3712, 3911, 4177, 4400, 4636, 4950}},
        {"Pythagorean415", false, Temperament::Pythagorean, 415, "Pytagoræisk stemning",
         {2459, 2626, 2766, 2914, 3112, 3282, 3501, 3689, 3940, 4150, 4372, 4669}},
        {"WellTempered440", false, Temperament::WellTempered, 440, "\"Wohltemperiert\" stemning",
         {2622, 2770, 2941, 3117, 3294, 3499, 3694, 3931, 4155, 4400, 4668, 4932}},
        {"WellTempered415", false, Temperament::WellTempered, 415, "\"Wohltemperiert\" stemning",
         {2473, 2613, 2774, 2939, 3107, 3300, 3484, 3708, 3919, 4150, 4403, 4651}},
    };
    return cases;
}

class TuningLoad : public ::testing::TestWithParam<TuningCase> {
protected:
    void Load(FreqTable& table, TuningDisplay& display, char separator) const {
        const TuningCase& c = GetParam();
        if (c.equal)
            LoadEqualTemperament(table, c.pitchA, display, separator);
        else
            LoadPreset(table, c.temperament, c.pitchA, display, separator);
    }
};

TEST_P(TuningLoad, FillsTheMiddleOctaveNamesItAndShowsItInTheBoxes) {
    const TuningCase& c = GetParam();
    for (char separator : {'.', ','}) {
        FreqTable table;
        // A hand edit before the load leaves no trace.
        table.set(3, 12345);
        DeriveOctaves(table);
        RecordingDisplay display;
        Load(table, display, separator);
        EXPECT_EQ(MiddleOctave(table), c.expected);
        EXPECT_EQ(table.at(9), c.pitchA * 10);
        EXPECT_EQ(display.name, c.name);
        for (int p = 0; p < 12; ++p)
            EXPECT_EQ(display.boxes[static_cast<std::size_t>(p)],
                      TenthsToText(c.expected[static_cast<std::size_t>(p)], separator));
        EXPECT_EQ(display.boxes[9], std::to_string(c.pitchA));

        FreqTable derived = table;
        DeriveOctaves(derived);
        EXPECT_EQ(derived, table) << "outer octaves not derived";

        FreqTable again = table;
        Load(again, display, separator);
        EXPECT_EQ(again, table) << "loading twice differs";
    }
}

TEST_P(TuningLoad, WithoutAWindowGivesTheSameTable) {
    FreqTable withWindow, without;
    RecordingDisplay display;
    TuningDisplay none;
    Load(withWindow, display, '.');
    Load(without, none, '.');
    EXPECT_EQ(withWindow, without);
}

INSTANTIATE_TEST_SUITE_P(AllTunings, TuningLoad, ::testing::ValuesIn(TuningCases()),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(LoadEqualTemperament, StartUpTableEnds) {
    FreqTable table;
    TuningDisplay none;
    LoadEqualTemperament(table, 440, none, '.');
    EXPECT_EQ(table.at(-24), 654);
    EXPECT_EQ(table.at(35), 19756);
}

TEST(LoadEqualTemperament, OctaveUpIsExactlyDoubleForEveryNote) {
    for (int pitch : {415, 440}) {
        FreqTable table;
        TuningDisplay none;
        LoadEqualTemperament(table, pitch, none, '.');
        for (int slot = 0; slot <= 23; ++slot)
            EXPECT_EQ(table.at(slot + 12), 2 * table.at(slot)) << slot;
    }
}

TEST(LoadEqualTemperament, RejectsImpossiblePitch) {
    FreqTable table;
    TuningDisplay none;
    EXPECT_THROW(LoadEqualTemperament(table, 0, none, '.'), std::invalid_argument);
    EXPECT_THROW(LoadPreset(table, Temperament::Just, -440, none, '.'), std::invalid_argument);
}

// --- Text conversions -------------------------------------------------------

struct TextCase {
    std::string text;  // '.' stands for the separator under test
    Tenths tenths;
};

std::string WithSeparator(std::string text, char separator) {
    for (char& c : text)
        if (c == '.')
            c = separator;
    return text;
}

TEST(TextToTenths, AcceptedTexts) {
    const std::vector<TextCase> cases = {
        {"261.64", 2616},   {"440", 4400},     {"440.0", 4400},    {"  440  ", 4400},
        {"+440", 4400},     {"-0.5", -5},      {"-.05", 0},        {".", 0},
        {"-.", 0},          {"0", 0},          {"-0", 0},          {"5.", 50},
        {".25", 2},         {".35", 4},        {"261.65", 2616},   {"261.75", 2618},
        {"261.650001", 2617}, {"261.6499999", 2616}, {"0.05", 0},  {"0.15", 2},
        {"0.0500000000000000000001", 1},       {"4.4e2", 4400},    {"4.4E+2", 4400},
        {"44000e-2", 4400}, {"1e", 10},        {"1e+", 10},        {"1E-", 10},
        {"0e999999999999", 0}, {"1e-99999999999999999999", 0},   {".e5", 0},
        {"000000000000000000000000261.6", 2616},
        {"214748364.7", 2147483647}, {"-214748364.8", -2147483647 - 1},
        {"214748364.74", 2147483647}, {"-214748364.85", -2147483647 - 1}, {"21474836.47e1", 2147483647},
        {"0.00000000000000000000000000000000001e36", 100},
    };
    for (char separator : {'.', ','})
        for (const TextCase& c : cases) {
            const std::string text = WithSeparator(c.text, separator);
            EXPECT_EQ(TextToTenths(text, separator), c.tenths) << '"' << text << '"';
        }
}

TEST(TextToTenths, RejectedTextsNameTheText) {
    const std::vector<std::string> cases = {
        "", " ", "abc", "-", "+", "e5", "E", "1..2", "1.2.3", "\t440", "440\t", "4 40",
        "440Hz", "0x10", "1e5.0", "1e--5", "++1", "+-1", "1,000.5", "1e 5", "١",
    };
    for (char separator : {'.', ','})
        for (const std::string& raw : cases) {
            const std::string text = WithSeparator(raw, separator);
            try {
                TextToTenths(text, separator);
                ADD_FAILURE() << '"' << text << "\" was accepted";
            } catch (const ConversionError& e) {
                EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid floating point value");
            }
        }
}

TEST(TextToTenths, TheOtherSeparatorIsNotANumber) {
    EXPECT_THROW(TextToTenths("261,6", '.'), ConversionError);
    EXPECT_THROW(TextToTenths("261.6", ','), ConversionError);
}

TEST(TextToTenths, OutOfRangeIsAFloatingPointError) {
    const std::vector<std::string> cases = {
        "214748364.75", "214748364.8", "-214748364.86", "-214748364.9", "1e10",
        "99999999999999999999", "1e999999999999999", "-1e20", "9223372036854775807",
    };
    for (const std::string& text : cases) {
        try {
            TextToTenths(text, '.');
            ADD_FAILURE() << '"' << text << "\" was accepted";
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), "Invalid floating point operation") << text;
        }
    }
}

TEST(TenthsToText, Formats) {
    const std::vector<std::pair<Tenths, std::string>> cases = {
        {4400, "440"}, {2616, "261.6"}, {-5, "-0.5"}, {0, "0"}, {10, "1"}, {-10, "-1"},
        {1, "0.1"},    {2147483647, "214748364.7"}, {-2147483647 - 1, "-214748364.8"},
    };
    for (auto [value, text] : cases) {
        EXPECT_EQ(TenthsToText(value, '.'), text);
        EXPECT_EQ(TenthsToText(value, ','), WithSeparator(text, ','));
    }
}

TEST(TenthsToText, RoundTripsThroughTheTextOverTheWhole32BitRange) {
    std::vector<Tenths> values = {std::numeric_limits<Tenths>::min(), std::numeric_limits<Tenths>::max(),
                                  0, 1, -1, 9, -9, 10, -10};
    for (std::int64_t v = -2000; v <= 2000; ++v)
        values.push_back(static_cast<Tenths>(v));
    std::mt19937 random(20261222);
    std::uniform_int_distribution<Tenths> any(std::numeric_limits<Tenths>::min(),
                                              std::numeric_limits<Tenths>::max());
    for (int k = 0; k < 200000; ++k)
        values.push_back(any(random));
    for (char separator : {'.', ','})
        for (Tenths v : values)
            ASSERT_EQ(TextToTenths(TenthsToText(v, separator), separator), v) << v;
}

// --- Decimal separator of the locale ---------------------------------------

struct SeparatorCase {
    const char *what;
    char32_t localePoint;
    char used;
};

void PrintTo(const SeparatorCase &c, std::ostream *os) {
    *os << c.what;
}

class UsableDecimalSeparatorTest : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(UsableDecimalSeparatorTest, KeepsAnUnambiguousAsciiPointElseThePoint) {
    EXPECT_EQ(UsableDecimalSeparator(GetParam().localePoint), GetParam().used);
}

INSTANTIATE_TEST_SUITE_P(
    LocalePoints, UsableDecimalSeparatorTest,
    ::testing::Values(SeparatorCase{"point", U'.', '.'}, SeparatorCase{"comma", U',', ','},
                      SeparatorCase{"apostrophe", U'\'', '\''}, SeparatorCase{"slash", U'/', '/'},
                      SeparatorCase{"tilde", U'~', '~'},
                      SeparatorCase{"arabic_decimal_separator", U'\u066B', '.'},
                      SeparatorCase{"fullwidth_comma", U'\uFF0C', '.'},
                      SeparatorCase{"latin1_middle_dot", U'\u00B7', '.'},
                      SeparatorCase{"digit_zero", U'0', '.'},
                      SeparatorCase{"digit_nine", U'9', '.'}, SeparatorCase{"plus", U'+', '.'},
                      SeparatorCase{"minus", U'-', '.'}, SeparatorCase{"small_e", U'e', '.'},
                      SeparatorCase{"capital_E", U'E', '.'}, SeparatorCase{"blank", U' ', '.'},
                      SeparatorCase{"tab", U'\t', '.'}, SeparatorCase{"nul", U'\0', '.'},
                      SeparatorCase{"delete", U'\x7f', '.'},
                      SeparatorCase{"beyond_unicode", char32_t{0x110000}, '.'}),
    [](const ::testing::TestParamInfo<SeparatorCase> &row) { return std::string(row.param.what); });

TEST(UsableDecimalSeparator, TheConversionsReadAndWriteWithTheUsableForm) {
    // A separator that would be part of a number is replaced by the point.
    EXPECT_EQ(TenthsToText(2616, 'e'), "261.6");
    EXPECT_EQ(TextToTenths("261.6", 'e'), 2616);
    EXPECT_EQ(TenthsToText(2616, '\t'), "261.6");
    EXPECT_EQ(TextToTenths("261.6", static_cast<char>(0xc2)), 2616);
    EXPECT_EQ(TextToTenths("261,6", ','), 2616);
}

} // namespace
} // namespace harmovik
