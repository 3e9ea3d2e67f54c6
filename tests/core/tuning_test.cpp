#include "core/tuning.h"

#include "support/tunings.h"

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

// The text with the point replaced by `separator`.
std::string WithSeparator(std::string text, char separator) {
    for (char &c : text)
        if (c == '.')
            c = separator;
    return text;
}

// --- Rounding ---------------------------------------------------------------

TEST(RoundHalfEven, SendsExactHalvesToTheEvenNeighbour) {
    const std::vector<std::pair<double, double>> cases = {
        {1468.5, 1468}, {1555.5, 1556}, {0.5, 0},    {1.5, 2},    {-0.5, -0.0}, {-1.5, -2},
        {-2.5, -2},     {2.4999, 2},    {2.5001, 3}, {-7.25, -7}, {-7.75, -8},  {0, 0},
    };
    for (auto [x, expected] : cases)
        EXPECT_EQ(RoundHalfEven(x), expected) << x;
}

// --- Octaves ----------------------------------------------------------------

TEST(DeriveOctaves, EqualTemperamentAt440GivesTheWholeTable) {
    // Worked by hand from the middle octave: the octaves above are 2v and 4v;
    // the ones below v/2 and v/4 rounded half to even (D 2937 / 2 = 1468.5 ->
    // 1468, D#/Eb 3111 / 2 = 1555.5 -> 1556, A#/Bb 4662 / 4 = 1165.5 -> 1166).
    const std::array<Octave, 5> octaves = {{
        {654, 693, 734, 778, 824, 873, 925, 980, 1038, 1100, 1166, 1235},
        {1308, 1386, 1468, 1556, 1648, 1746, 1850, 1960, 2076, 2200, 2331, 2470},
        {2616, 2772, 2937, 3111, 3296, 3492, 3700, 3920, 4153, 4400, 4662, 4939},
        {5232, 5544, 5874, 6222, 6592, 6984, 7400, 7840, 8306, 8800, 9324, 9878},
        {10464, 11088, 11748, 12444, 13184, 13968, 14800, 15680, 16612, 17600, 18648, 19756},
    }};
    FreqTable table;
    for (int p = 0; p < 12; ++p)
        table.set(p, octaves[2][static_cast<std::size_t>(p)]);
    // Stale outer values, as a hand edit of the middle octave leaves them.
    table.set(-24, 1);
    table.set(-1, 2);
    table.set(23, 3);
    table.set(35, 4);
    DeriveOctaves(table);
    for (int o = -2; o <= 2; ++o) {
        Octave actual{};
        for (int p = 0; p < 12; ++p)
            actual[static_cast<std::size_t>(p)] = table.at(12 * o + p);
        EXPECT_EQ(actual, octaves[static_cast<std::size_t>(o + 2)]) << "octave " << o;
    }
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
    for (const Case &c : cases) {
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
    EXPECT_THROW(table.set(-25, 1), std::out_of_range);
    EXPECT_THROW(table.set(36, 1), std::out_of_range);
}

// --- Tunings ----------------------------------------------------------------

struct TuningCase {
    const char *label;
    bool equal;
    Temperament temperament;
    int pitchA;
    const char *name;
    Octave expected;
    // What the twelve boxes show, '.' standing for the separator.
    std::array<const char *, 12> boxes;
    // Slot -24 (C two octaves down, C / 4 rounded half to even) and slot 35
    // (H two octaves up, 4 * H), worked by hand from `expected`.
    Tenths lowestC, highestH;
};

void PrintTo(const TuningCase &c, std::ostream *out) {
    *out << c.label;
}

const std::vector<TuningCase> &TuningCases() {
    static const std::vector<TuningCase> cases = {
        {"Equal440",
         true,
         Temperament::Just,
         440,
         "Ligesvævende stemning",
         {2616, 2772, 2937, 3111, 3296, 3492, 3700, 3920, 4153, 4400, 4662, 4939},
         {"261.6", "277.2", "293.7", "311.1", "329.6", "349.2", "370", "392", "415.3", "440",
          "466.2", "493.9"},
         654,
         19756},
        {"Equal415",
         true,
         Temperament::Just,
         415,
         "Ligesvævende stemning",
         {2468, 2614, 2770, 2934, 3109, 3294, 3490, 3697, 3917, 4150, 4397, 4658},
         {"246.8", "261.4", "277", "293.4", "310.9", "329.4", "349", "369.7", "391.7", "415",
          "439.7", "465.8"},
         617,
         18632},
        {"Just440",
         false,
         Temperament::Just,
         440,
         "Ren stemning",
         {2637, 2782, 2967, 3165, 3296, 3517, 3709, 3956, 4121, 4400, 4689, 4945},
         {"263.7", "278.2", "296.7", "316.5", "329.6", "351.7", "370.9", "395.6", "412.1", "440",
          "468.9", "494.5"},
         659,
         19780},
        {"Just415",
         false,
         Temperament::Just,
         415,
         "Ren stemning",
         {2488, 2623, 2798, 2985, 3109, 3317, 3499, 3731, 3887, 4150, 4423, 4665},
         {"248.8", "262.3", "279.8", "298.5", "310.9", "331.7", "349.9", "373.1", "388.7", "415",
          "442.3", "466.5"},
         622,
         18660},
        {"Pythagorean440",
         false,
         Temperament::Pythagorean,
         440,
         "Pytagoræisk stemning",
         testing::kPythagorean440,
         {"260.7", "278.4", "293.3", "309", "329.9", "348", "371.2", "391.1", "417.7", "440",
          "463.6", "495"},
         652,
         19800},
        {"Pythagorean415",
         false,
         Temperament::Pythagorean,
         415,
         "Pytagoræisk stemning",
         testing::kPythagorean415,
         {"245.9", "262.6", "276.6", "291.4", "311.2", "328.2", "350.1", "368.9", "394", "415",
          "437.2", "466.9"},
         615,
         18676},
        {"WellTempered440",
         false,
         Temperament::WellTempered,
         440,
         "\"Wohltemperiert\" stemning",
         testing::kWellTempered440,
         {"262.2", "277", "294.1", "311.7", "329.4", "349.9", "369.4", "393.1", "415.5", "440",
          "466.8", "493.2"},
         656,
         19728},
        {"WellTempered415",
         false,
         Temperament::WellTempered,
         415,
         "\"Wohltemperiert\" stemning",
         testing::kWellTempered415,
         {"247.3", "261.3", "277.4", "293.9", "310.7", "330", "348.4", "370.8", "391.9", "415",
          "440.3", "465.1"},
         618,
         18604},
    };
    return cases;
}

class TuningLoad : public ::testing::TestWithParam<TuningCase> {
protected:
    MiddleOctave Octave() const {
        const TuningCase &c = GetParam();
        return c.equal ? EqualTemperamentOctave(c.pitchA) : PresetOctave(c.temperament, c.pitchA);
    }
    std::string Name() const {
        const TuningCase &c = GetParam();
        return c.equal ? kEqualTemperamentName : TemperamentName(c.temperament);
    }
};

TEST_P(TuningLoad, FillsTheMiddleOctaveNamesItAndShowsAsTheBoxesShowIt) {
    const TuningCase &c = GetParam();
    // A hand edit of C and H before the load: the load must replace them and
    // the octaves derived from them.
    FreqTable table;
    table.set(0, 12345);
    table.set(11, 12345);
    DeriveOctaves(table);
    table.setMiddleOctave(Octave());
    DeriveOctaves(table);
    EXPECT_EQ(table.middleOctave(), c.expected);
    EXPECT_EQ(table.at(-24), c.lowestC);
    EXPECT_EQ(table.at(35), c.highestH);
    EXPECT_EQ(Name(), c.name);
    for (char separator : {'.', ','})
        for (std::size_t p = 0; p < 12; ++p)
            EXPECT_EQ(TenthsToText(c.expected[p], separator), WithSeparator(c.boxes[p], separator))
                << "box " << p << " with " << separator;
}

TEST_P(TuningLoad, TheValueReturningLoadGivesTheSameOctave) {
    const TuningCase &c = GetParam();
    const MiddleOctave octave =
        c.equal ? EqualTemperamentOctave(c.pitchA) : PresetOctave(c.temperament, c.pitchA);
    EXPECT_EQ(octave, c.expected);
}

INSTANTIATE_TEST_SUITE_P(AllTunings, TuningLoad, ::testing::ValuesIn(TuningCases()),
                         [](const auto &param) { return std::string(param.param.label); });

TEST(EqualTemperamentOctave, RejectsImpossiblePitch) {
    EXPECT_THROW(PresetOctave(Temperament::Just, -440), std::invalid_argument);
    EXPECT_THROW(EqualTemperamentOctave(0), std::invalid_argument);
    EXPECT_THROW(PresetOctave(Temperament::Pythagorean, 100001), std::invalid_argument);
}

// --- Text conversions -------------------------------------------------------

struct TextCase {
    std::string text; // '.' stands for the separator under test
    Tenths tenths;
};

TEST(TextToTenths, AcceptedTexts) {
    const std::vector<TextCase> cases = {
        {"261.64", 2616},
        {"440", 4400},
        {"440.0", 4400},
        {"  440  ", 4400},
        {"+440", 4400},
        {"-0.5", -5},
        {"-.05", 0},
        {".", 0},
        {"-.", 0},
        {"0", 0},
        {"-0", 0},
        {"5.", 50},
        {".25", 2},
        {".35", 4},
        {"261.65", 2616},
        {"261.75", 2618},
        {"261.650001", 2617},
        {"261.6499999", 2616},
        {"0.05", 0},
        {"0.15", 2},
        {"0.0500000000000000000001", 1},
        {"4.4e2", 4400},
        {"4.4E+2", 4400},
        {"44000e-2", 4400},
        {"1e", 10},
        {"1e+", 10},
        {"1E-", 10},
        {"0e999999999999", 0},
        {"1e-99999999999999999999", 0},
        {".e5", 0},
        {"000000000000000000000000261.6", 2616},
        {"214748364.7", 2147483647},
        {"-214748364.8", -2147483647 - 1},
        {"214748364.74", 2147483647},
        {"-214748364.85", -2147483647 - 1},
        {"21474836.47e1", 2147483647},
        {"0.00000000000000000000000000000000001e36", 100},
    };
    for (char separator : {'.', ','})
        for (const TextCase &c : cases) {
            const std::string text = WithSeparator(c.text, separator);
            EXPECT_EQ(TextToTenths(text, separator), c.tenths) << '"' << text << '"';
        }
}

TEST(TextToTenths, RejectedTextsNameTheText) {
    const std::vector<std::string> cases = {
        "",      " ",     "abc",   "-",     "+",       "e5",    "E",
        "1..2",  "1.2.3", "\t440", "440\t", "4 40",    "440Hz", "0x10",
        "1e5.0", "1e--5", "++1",   "+-1",   "1,000.5", "1e 5",  "١",
    };
    for (char separator : {'.', ','})
        for (const std::string &raw : cases) {
            const std::string text = WithSeparator(raw, separator);
            try {
                TextToTenths(text, separator);
                ADD_FAILURE() << '"' << text << "\" was accepted";
            } catch (const ConversionError &e) {
                EXPECT_EQ(std::string(e.what()),
                          "'" + text + "' is not a valid floating point value");
            }
        }
}

TEST(TextToTenths, TheOtherSeparatorIsNotANumber) {
    EXPECT_THROW(TextToTenths("261,6", '.'), ConversionError);
    EXPECT_THROW(TextToTenths("261.6", ','), ConversionError);
}

TEST(TextToTenths, OutOfRangeIsAFloatingPointError) {
    const std::vector<std::string> cases = {
        "214748364.75",         "214748364.8",       "-214748364.86", "-214748364.9",        "1e10",
        "99999999999999999999", "1e999999999999999", "-1e20",         "9223372036854775807",
    };
    for (const std::string &text : cases) {
        try {
            TextToTenths(text, '.');
            ADD_FAILURE() << '"' << text << "\" was accepted";
        } catch (const ConversionError &e) {
            EXPECT_STREQ(e.what(), "Invalid floating point operation") << text;
        }
    }
}

TEST(TenthsToText, Formats) {
    const std::vector<std::pair<Tenths, std::string>> cases = {
        {4400, "440"},
        {2616, "261.6"},
        {-5, "-0.5"},
        {0, "0"},
        {10, "1"},
        {-10, "-1"},
        {1, "0.1"},
        {2147483647, "214748364.7"},
        {-2147483647 - 1, "-214748364.8"},
    };
    for (auto [value, text] : cases) {
        EXPECT_EQ(TenthsToText(value, '.'), text);
        EXPECT_EQ(TenthsToText(value, ','), WithSeparator(text, ','));
    }
}

TEST(TenthsToText, RoundTripsThroughTheTextOverTheWhole32BitRange) {
    std::vector<Tenths> values = {std::numeric_limits<Tenths>::min(),
                                  std::numeric_limits<Tenths>::max(),
                                  0,
                                  1,
                                  -1,
                                  9,
                                  -9,
                                  10,
                                  -10};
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
