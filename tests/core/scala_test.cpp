#include "core/scala.h"

#include "core/tuning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace harmovik {
namespace {

// The just-intonation scale of twelve 5-limit ratios.
constexpr const char *kJustScale = "! just.scl\n"
                                   "Just intonation\n"
                                   "12\n"
                                   "!\n"
                                   "16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n"
                                   "2/1\n";
constexpr MiddleOctave kJustAt440 = {2640, 2816, 2970, 3168, 3300, 3520,
                                     3712, 3960, 4224, 4400, 4752, 4950};
constexpr MiddleOctave kEqualAt440 = {2616, 2772, 2937, 3111, 3296, 3492,
                                      3700, 3920, 4153, 4400, 4662, 4939};

// A linear mapping that puts key `referenceKey` at `hertz`.
std::string LinearMapping(int referenceKey, const std::string &hertz) {
    return "0\n0\n127\n60\n" + std::to_string(referenceKey) + "\n" + hertz + "\n0\n";
}

std::optional<ScalaText> Mapping(const std::optional<std::string> &text) {
    if (!text)
        return std::nullopt;
    return ScalaText{"map.kbm", *text};
}

// --- Accepted pairs ---------------------------------------------------------

struct Accepted {
    const char *name;
    std::string scale;
    std::optional<std::string> mapping;
    MiddleOctave expected;
};

void PrintTo(const Accepted &c, std::ostream *os) {
    *os << c.name;
}

class ReadScalaAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(ReadScalaAccepts, GivesTheTwelveValuesOfKeys60To71) {
    const Accepted &c = GetParam();
    const ScalaTuning tuning = ReadScalaTuning({"scale.scl", c.scale}, Mapping(c.mapping));
    EXPECT_EQ(tuning.middleOctave, c.expected);
}

// Each mapping line by line: map size, first key, last key, middle key,
// reference key, reference frequency, formal octave degree, mapping.
const Accepted kAccepted[] = {
    // A lies on exactly 440 Hz and F#'s 371.25 Hz is an exact tie that
    // rounds to the even 3712 tenths.
    {"RatiosWithoutMappingPutAOn440", kJustScale, std::nullopt, kJustAt440},
    {"CentsWithoutMappingGiveEqualTemperament",
     "12-tone equal\n 12\n 100.0\n 200.\n 300.00\n 400.0\n 500.0\n 600.0\n 700.0\n 800.0\n"
     " 900.0\n 1000.0\n 1100.0\n 1200.0\n",
     std::nullopt, kEqualAt440},
    {"BlanksTabsRemarksAndCommentsBetweenPitches",
     "Just\n\t12\tnotes\n!\n \t16/15 minor second\n!comment\n9/8\n\t6/5\t! m3\n5/4\n"
     "4/3 \n45/32\n3/2 P5\n8/5\n10/6 reduced on reading\n9/5\n15/8\n2 written as a whole "
     "number\nlines after the last pitch are ignored\n",
     std::nullopt, kJustAt440},
    {"PitchesNeedNotAscend",
     "Descending seconds\n12\n15/16\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n",
     std::nullopt,
     {2640, 2475, 2970, 3168, 3300, 3520, 3712, 3960, 4224, 4400, 4752, 4950}},
    {"LinearMappingWithReferenceOnC",
     kJustScale,
     "0\n0\n127\n60\n60\n261.6\n0\n",
     {2616, 2790, 2943, 3139, 3270, 3488, 3679, 3924, 4186, 4360, 4709, 4905}},
    {"TwelveKeyMappingAt415WithCommentsAndRemarks",
     kJustScale,
     "! a mapping\n12 entries\n0\n127\n60\n69\n415.000000 Hz\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n"
     "9\n10\n11\n",
     {2490, 2656, 2801, 2988, 3112, 3320, 3502, 3735, 3984, 4150, 4482, 4669}},
    {"SevenNotesWithRepeatedDegrees",
     "Diatonic\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n",
     "12\n0\n127\n60\n69\n440\n7\n0\n0\n1\n1\n2\n3\n3\n4\n4\n5\n5\n6\n",
     {2640, 2640, 2970, 2970, 3300, 3520, 3520, 3960, 3960, 4400, 4400, 4950}},
    {"TwentyFourNotesEveryOtherDegreeInCentsAt415",
     []() {
         std::string s = "Quarter tones\n24\n";
         for (int k = 1; k <= 24; ++k)
             s += std::to_string(50 * k) + ".0\n";
         return s;
     }(),
     "12\n0\n127\n60\n69\n415\n24\n0\n2\n4\n6\n8\n10\n12\n14\n16\n18\n20\n22\n",
     {2468, 2614, 2770, 2934, 3109, 3294, 3490, 3697, 3917, 4150, 4397, 4658}},
    {"UnmappedAndMissingEntriesOutsideCToH",
     kJustScale,
     // Keys 48 to 59 are x, keys 60 to 71 play degrees 0 to 11, the entries
     // of keys 72 to 83 are missing.
     "36\n0\n127\n48\n60\n261.6\n12\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nX\n0\n1\n2\n3\n4\n5\n"
     "6\n7\n8\n9\n10\n11\n",
     {2616, 2790, 2943, 3139, 3270, 3488, 3679, 3924, 4186, 4360, 4709, 4905}},
    {"FormalOctaveInCentsAndReferenceAnOctaveUp",
     "Cents\n12\n100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n700.0\n800.0\n900.0\n1000.0\n"
     "1100.0\n1200.000000000\n",
     "0\n0\n127\n60\n81\n880.0\n0\n", kEqualAt440},
    {"ReferenceKeyOutsideTheRetunedRange",
     kJustScale,
     "0\n60\n71\n60\n72\n523.2\n0\n",
     {2616, 2790, 2943, 3139, 3270, 3488, 3679, 3924, 4186, 4360, 4709, 4905}},
    {"LargestTermsStayExact",
     // 2147483647/1073741824 is just under 2/1; A, the reference, is 1/1.
     "Extremes\n12\n2147483647/2147483646\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n1/1\n"
     "2147483647/1073741824\n15/8\n2/1\n",
     std::nullopt,
     {4400, 4400, 4950, 5280, 5500, 5867, 6188, 6600, 7040, 4400, 8800, 8250}},
};

INSTANTIATE_TEST_SUITE_P(Scala, ReadScalaAccepts, testing::ValuesIn(kAccepted),
                         [](const auto &param) { return std::string(param.param.name); });

// --- Refused pairs ----------------------------------------------------------

struct Refused {
    const char *name;
    std::string scale;
    std::optional<std::string> mapping;
    const char *message;
};

void PrintTo(const Refused &c, std::ostream *os) {
    *os << c.name;
}

class ReadScalaRefuses : public testing::TestWithParam<Refused> {};

TEST_P(ReadScalaRefuses, WithAMessageNamingFileLineAndReason) {
    const Refused &c = GetParam();
    try {
        ReadScalaTuning({"scale.scl", c.scale}, Mapping(c.mapping));
        FAIL() << "accepted";
    } catch (const ScalaError &e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

constexpr const char *kLinear440 = "0\n0\n127\n60\n69\n440.0\n0\n";

const Refused kRefused[] = {
    {"EmptyFile", "", std::nullopt,
     "scale.scl: the file holds no description and no note count: it is not a scale"},
    {"OnlyComments", "! nothing\n!\n", std::nullopt,
     "scale.scl: the file holds no description and no note count: it is not a scale"},
    {"NoNoteCount", "A description\n", std::nullopt,
     "scale.scl: the file ends after the description: the note count is missing"},
    {"EmptyNoteCountLine", "Name\n\n12\n", std::nullopt,
     "scale.scl, line 2: the line is empty: the note count is expected here"},
    {"NoteCountNotANumber", "Name\ntwelve\n", std::nullopt,
     "scale.scl, line 2: 'twelve' is not a note count: expected a whole number such as 12"},
    {"NegativeNoteCount", "Name\n-12\n", std::nullopt,
     "scale.scl, line 2: '-12' is not a note count: expected a whole number such as 12"},
    {"NoteCountTooLarge", "Name\n99999999999\n", std::nullopt,
     "scale.scl, line 2: '99999999999' is not a note count: it is too large"},
    {"MissingPitchLines", "Name\n12\n!\n16/15\n9/8\n", std::nullopt,
     "scale.scl: the file ends after 2 of its 12 pitches"},
    {"EmptyPitchLine", "Name\n12\n16/15\n\n", std::nullopt,
     "scale.scl, line 4: the line is empty: pitch 2 of 12 is expected here"},
    {"DenominatorZero", "Name\n12\n!\n!\n16/15\n9/8\n5/0\n", std::nullopt,
     "scale.scl, line 7: '5/0' is not a pitch: the denominator is zero"},
    {"NumeratorZero", "Name\n12\n0/5\n", std::nullopt,
     "scale.scl, line 3: '0/5' is not a pitch: a ratio must be above zero"},
    {"NegativeRatio", "Name\n12\n-5/4\n", std::nullopt,
     "scale.scl, line 3: '-5/4' is not a pitch: a ratio must be above zero (only cents, "
     "written with a period, may be negative)"},
    {"NumeratorTooLarge", "Name\n12\n2147483648/2\n", std::nullopt,
     "scale.scl, line 3: '2147483648/2' is not a pitch: the numerator is larger than "
     "2147483647"},
    {"DenominatorTooLarge", "Name\n12\n3/2147483648\n", std::nullopt,
     "scale.scl, line 3: '3/2147483648' is not a pitch: the denominator is larger than "
     "2147483647"},
    {"TwoSlashes", "Name\n12\n3/2/1\n", std::nullopt,
     "scale.scl, line 3: '3/2/1' is not a pitch: a ratio has one slash, such as 5/4"},
    {"NotANumber", "Name\n12\nfifth\n", std::nullopt,
     "scale.scl, line 3: 'fifth' is not a pitch: expected a ratio such as 5/4, a whole number "
     "such as 2, or cents such as 386.3"},
    {"SlashWithoutDenominator", "Name\n12\n3/\n", std::nullopt,
     "scale.scl, line 3: '3/' is not a pitch: expected a ratio such as 5/4, a whole number "
     "such as 2, or cents such as 386.3"},
    {"CentsWithTwoPeriods", "Name\n12\n1.2.3\n", std::nullopt,
     "scale.scl, line 3: '1.2.3' is not a pitch: cents are digits with one period, such as "
     "701.955"},
    {"CentsWithExponent", "Name\n12\n1.2e3\n", std::nullopt,
     "scale.scl, line 3: '1.2e3' is not a pitch: cents are digits with one period, such as "
     "701.955"},
    {"LonePeriod", "Name\n12\n.\n", std::nullopt,
     "scale.scl, line 3: '.' is not a pitch: cents are digits with one period, such as "
     "701.955"},
    {"CentsTooLarge", "Name\n1\n" + std::string(400, '9') + ".0\n", "0\n0\n127\n60\n60\n1\n0\n",
     "scale.scl, line 3: '9999999999999999999999999999999999999999...' is not a pitch: the "
     "number of cents is too large"},
    {"ElevenNotesWithoutMapping", "Name\n11\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n2/1\n", std::nullopt,
     "scale.scl, line 2: the scale has 11 notes: without a keyboard mapping (.kbm) it needs "
     "exactly 12"},
    {"NoNotesWithMapping", "Name\n0\n", kLinear440,
     "scale.scl, line 2: the scale has no notes besides 1/1, so it has no octave to repeat at"},
    {"PeriodNotAnOctave", "Tritave\n12\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n!\n3/1\n", std::nullopt,
     "scale.scl, line 15: the scale repeats at 3/1, not at the octave 2/1 (1200 cents): the "
     "outer octaves are derived by doubling"},
    {"PeriodReducesTo21ButCentsJustOff", "Name\n12\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1199.999999\n",
     std::nullopt,
     "scale.scl, line 14: the scale repeats at 1199.999999 cents, not at the octave 2/1 (1200 "
     "cents): the outer octaves are derived by doubling"},
    {"FormalOctaveOfMappingNotAnOctave", kJustScale,
     "12\n0\n127\n60\n69\n440\n7\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n",
     "map.kbm, line 7: the formal octave, degree 7 of the scale, is 3/2, not the octave 2/1 "
     "(1200 cents): the outer octaves are derived by doubling"},
    {"FirstKeyAboveC", kJustScale, "0\n61\n127\n60\n69\n440\n0\n",
     "map.kbm, line 2: the mapping retunes keys from 61 on, but keys 60 to 71 (C to H) must all "
     "be retuned"},
    {"LastKeyBelowH", kJustScale, "0\n0\n70\n60\n69\n440\n0\n",
     "map.kbm, line 3: the mapping retunes keys up to 70 only, but keys 60 to 71 (C to H) must "
     "all be retuned"},
    {"KeyOfTheMiddleOctaveUnmapped", kJustScale,
     "12\n0\n127\n60\n69\n440\n12\n0\n1\n2\n3\nx\n5\n6\n7\n8\n9\n10\n11\n",
     "map.kbm, line 12: key 64 (E) is unmapped (x), but keys 60 to 71 (C to H) must all be "
     "mapped"},
    {"MappingEndsBeforeH", kJustScale,
     "12\n0\n127\n60\n69\n440\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n",
     "map.kbm: key 70 (A#/Bb) is unmapped: the mapping ends before its entry, but keys 60 to 71 "
     "(C to H) must all be mapped"},
    {"ReferenceKeyUnmapped", kJustScale,
     "24\n0\n127\n60\n72\n440\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n",
     "map.kbm, line 5: the reference key 72 is unmapped, so the mapping gives no key its "
     "frequency"},
    {"MappingEmpty", kJustScale, "",
     "map.kbm: the file ends before the map size: it is not a "
     "complete keyboard mapping"},
    {"MappingHeaderCutShort", kJustScale, "0\n0\n127\n60\n69\n",
     "map.kbm: the file ends before the reference frequency: it is not a complete keyboard "
     "mapping"},
    {"MappingEmptyHeaderLine", kJustScale, "0\n0\n\n60\n69\n440\n0\n",
     "map.kbm, line 3: the line is empty: the last key is expected here"},
    {"NegativeMapSize", kJustScale, "-1\n0\n127\n60\n69\n440\n0\n",
     "map.kbm, line 1: '-1' is not a map size: it must lie between 0 and 2147483647"},
    {"KeyBeyondMidi", kJustScale, "0\n0\n128\n60\n69\n440\n0\n",
     "map.kbm, line 3: '128' is not a last key: it must lie between 0 and 127"},
    {"MiddleKeyNotANumber", kJustScale, "0\n0\n127\nC4\n69\n440\n0\n",
     "map.kbm, line 4: 'C4' is not a middle key: expected a whole number"},
    {"ReferenceFrequencyZero", kJustScale, "0\n0\n127\n60\n69\n0.0\n0\n",
     "map.kbm, line 6: '0.0' is not a reference frequency: it must be above 0 Hz and finite"},
    {"ReferenceFrequencyNegative", kJustScale, "0\n0\n127\n60\n69\n-440\n0\n",
     "map.kbm, line 6: '-440' is not a reference frequency: it must be above 0 Hz and finite"},
    {"ReferenceFrequencyWithComma", kJustScale, "0\n0\n127\n60\n69\n440,0\n0\n",
     "map.kbm, line 6: '440,0' is not a reference frequency: expected hertz such as 440.0"},
    {"MappingEntryNotADegree", kJustScale, "12\n0\n127\n60\n69\n440\n12\n0\n1\n-\n",
     "map.kbm, line 10: '-' is not a scale degree or x: expected a whole number"},
    {"MappingEntryEmpty", kJustScale, "12\n0\n127\n60\n69\n440\n12\n0\n\n",
     "map.kbm, line 9: the line is empty: a degree or x is expected here"},
    {"FrequencyAboveTheTable", kJustScale, LinearMapping(69, "214748364.7"),
     "map.kbm: key 70 (A#/Bb) would sound at 231928233.9 Hz: a frequency must lie between 0.1 Hz "
     "and 214748364.7 Hz"},
    {"FrequencyBelowATenth", kJustScale, LinearMapping(69, "0.08"),
     "map.kbm: key 60 (C) would sound at 0.048 Hz: a frequency must lie between 0.1 Hz and "
     "214748364.7 Hz"},
    {"FrequencyBeyondDoubleRange", "Far\n12\n1\n1\n1\n1\n1\n1\n1\n1\n-4000000.0\n1\n1\n2/1\n",
     std::nullopt,
     "scale.scl: key 60 (C) would sound at inf Hz: a frequency must lie between 0.1 Hz and "
     "214748364.7 Hz"},
};

INSTANTIATE_TEST_SUITE_P(Scala, ReadScalaRefuses, testing::ValuesIn(kRefused),
                         [](const auto &param) { return std::string(param.param.name); });

TEST(ReadScalaRefuses, TextsLongerThanOneMebibyte) {
    const std::string big(kMaxScalaFileSize + 1, '!');
    const ScalaText scale{"scale.scl", kJustScale};
    for (const auto &[s, m, file] :
         {std::tuple{ScalaText{"big.scl", big}, std::optional<ScalaText>{}, "big.scl"},
          std::tuple{scale, std::optional<ScalaText>{ScalaText{"big.kbm", big}}, "big.kbm"}}) {
        try {
            ReadScalaTuning(s, m);
            ADD_FAILURE() << file << " accepted";
        } catch (const ScalaError &e) {
            EXPECT_EQ(std::string(e.what()), std::string(file) +
                                                 ": the file is larger than 1 MiB (1048577 "
                                                 "bytes): it is not a scale or keyboard mapping");
            EXPECT_EQ(e.line(), 0);
            EXPECT_EQ(e.fileName(), file);
        }
    }
    // Exactly 1 MiB is still read.
    std::string fits = kJustScale;
    fits += std::string(kMaxScalaFileSize - fits.size(), '\n');
    EXPECT_EQ(ReadScalaTuning({"fits.scl", fits}, std::nullopt).middleOctave, kJustAt440);
}

TEST(ReadScalaRefuses, KeepsFileLineAndReasonApart) {
    try {
        ReadScalaTuning({"meantone.scl", "x\n12\n5/0\n"}, std::nullopt);
        FAIL() << "accepted";
    } catch (const ScalaError &e) {
        EXPECT_EQ(e.fileName(), "meantone.scl");
        EXPECT_EQ(e.line(), 3);
        EXPECT_EQ(e.reason(), "'5/0' is not a pitch: the denominator is zero");
    }
}

TEST(ReadScalaRefuses, QuotesUnreadableBytesReadably) {
    try {
        ReadScalaTuning({"s.scl", std::string("x\n12\n\xE9t\x01\xff\n", 10)}, std::nullopt);
        FAIL() << "accepted";
    } catch (const ScalaError &e) {
        EXPECT_EQ(e.reason(), "'\xC3\xA9t?\xC3\xBF' is not a pitch: expected a ratio such as "
                              "5/4, a whole number such as 2, or cents such as 386.3");
    }
}

// --- The worked example and the name -----------------------------------------

TEST(ReadScala, QuarterCommaMeantoneWithoutMapping) {
    const char *meantone = "! meantone.scl\n"
                           "Quarter-comma meantone\n"
                           "12\n"
                           "76.049\n193.15686\n310.26471\n5/4\n503.42157\n579.47057\n"
                           "696.57843\n772.62743\n889.73529\n1006.84314\n1082.89214\n2/1\n";
    const ScalaTuning tuning = ReadScalaTuning({"meantone.scl", meantone}, std::nullopt);
    EXPECT_EQ(tuning.middleOctave, (MiddleOctave{2632, 2750, 2942, 3148, 3290, 3520, 3678, 3935,
                                                 4112, 4400, 4708, 4919}));
    EXPECT_EQ(tuning.name, "Quarter-comma meantone");
}

struct NameCase {
    const char *name;
    std::string descriptionLine;
    const char *fileName;
    const char *expected;
};

void PrintTo(const NameCase &c, std::ostream *os) {
    *os << c.name;
}

class ReadScalaName : public testing::TestWithParam<NameCase> {};

TEST_P(ReadScalaName, IsTheDescriptionInUtf8OrTheBaseName) {
    const NameCase &c = GetParam();
    const std::string text = "! comment\n" + c.descriptionLine + "\n12\n" +
                             std::string(kJustScale)
                                 .substr(std::string("! just.scl\nJust "
                                                     "intonation\n12\n")
                                             .size());
    EXPECT_EQ(ReadScalaTuning({c.fileName, text}, std::nullopt).name, c.expected);
}

const NameCase kNames[] = {
    {"TrimmedDescription", " \tWerckmeister III  ", "w3.scl", "Werckmeister III"},
    {"EmptyGivesBaseName", "", "kirnberger.scl", "kirnberger"},
    {"BlanksGiveBaseName", "  \t ", "my.tuning.scl", "my.tuning"},
    {"BaseNameWithoutExtension", "", "noextension", "noextension"},
    {"Utf8Kept", "Tr\xC3\xA6stende \xE2\x80\x93 \xC3\xB8", "x.scl",
     "Tr\xC3\xA6stende \xE2\x80\x93 \xC3\xB8"},
    {"Latin1Converted", "Tr\xE6stende \xF8re", "x.scl", "Tr\xC3\xA6stende \xC3\xB8re"},
    {"WindowsQuotesConverted", "\x93Wohltemperiert\x94", "x.scl",
     "\xE2\x80\x9CWohltemperiert\xE2\x80\x9D"},
    {"OverlongUtf8IsNotUtf8", "\xC0\xAF", "x.scl", "\xC3\x80\xC2\xAF"},
    {"ControlsBecomeBlanks",
     std::string("a\tb\x01"
                 "c\0d",
                 7),
     "x.scl", "a b c d"},
};

INSTANTIATE_TEST_SUITE_P(Scala, ReadScalaName, testing::ValuesIn(kNames),
                         [](const auto &param) { return std::string(param.param.name); });

// --- Cents ------------------------------------------------------------------

TEST(CentsFromEqualTemperament, JustIntonationAt440) {
    const MiddleOctave just = {2637, 2782, 2967, 3165, 3296, 3517,
                               3709, 3956, 4121, 4400, 4689, 4945};
    const double expected[12] = {13.67, 6.34,  17.80,  29.64, -0.14, 12.21,
                                 4.23,  15.85, -13.41, 0.00,  10.13, 2.16};
    for (int p = 0; p < 12; ++p) {
        const std::optional<double> cents = CentsFromEqualTemperament(just, p);
        ASSERT_TRUE(cents) << p;
        EXPECT_NEAR(*cents, expected[p], 0.006) << p;
    }
}

TEST(CentsFromEqualTemperament, IsMeasuredFromTheTablesOwnA) {
    // C an octave below A lies a minor third (300 cents) below the C of
    // equal temperament, whatever A is; A itself is always 0.
    for (const Tenths a : {4000, 4150, 8000}) {
        MiddleOctave octave{};
        octave[9] = a;
        octave[0] = a / 2;
        EXPECT_NEAR(*CentsFromEqualTemperament(octave, 0), -300.0, 1e-9) << a;
        EXPECT_EQ(*CentsFromEqualTemperament(octave, 9), 0.0) << a;
    }
}

TEST(CentsFromEqualTemperament, NothingWithoutPositiveFrequenciesOrForOtherPitchClasses) {
    MiddleOctave octave = kEqualAt440;
    EXPECT_FALSE(CentsFromEqualTemperament(octave, -1));
    EXPECT_FALSE(CentsFromEqualTemperament(octave, 12));
    octave[4] = 0;
    EXPECT_FALSE(CentsFromEqualTemperament(octave, 4));
    EXPECT_TRUE(CentsFromEqualTemperament(octave, 5));
    octave[9] = -4400;
    EXPECT_FALSE(CentsFromEqualTemperament(octave, 5));
    EXPECT_FALSE(CentsFromEqualTemperament(octave, 9));
}

// --- Files ------------------------------------------------------------------

const std::filesystem::path kData =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "scala";

ScalaText ReadFixture(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {path.filename().string(),
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

// What only files show: line ends, encodings, a missing last line end.
TEST(ReadScalaFiles, EveryGoodFixtureGivesItsTableAndName) {
    struct Expected {
        const char *scale;
        const char *mapping; // nullptr: none
        MiddleOctave octave;
        const char *name;
    };
    const MiddleOctave justOnC = {2616, 2790, 2943, 3139, 3270, 3488,
                                  3679, 3924, 4186, 4360, 4709, 4905};
    const Expected expected[] = {
        {"dos-line-ends.scl", nullptr, kJustAt440, "Just intonation, DOS line ends"},
        {"dos-line-ends.scl", "dos-line-ends.kbm", justOnC, "Just intonation, DOS line ends"},
        {"latin1-description.scl", nullptr, kJustAt440,
         "Renstemt skala fra K\xC3\xB8"
         "benhavn, \xC3\xA6\xC3\xB8\xC3\xA5"},
        {"no-final-newline.scl", nullptr, kEqualAt440, "no-final-newline"},
        {"utf8-with-byte-order-mark.scl", nullptr, kJustAt440,
         "Ren stemning \xE2\x80\x93 \xC3\xA6\xC3\xB8\xC3\xA5"},
    };
    std::vector<std::string> covered;
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.scale);
        std::optional<ScalaText> mapping;
        if (e.mapping != nullptr) {
            mapping = ReadFixture(kData / "good" / e.mapping);
            covered.emplace_back(e.mapping);
        }
        const ScalaTuning tuning = ReadScalaTuning(ReadFixture(kData / "good" / e.scale), mapping);
        EXPECT_EQ(tuning.middleOctave, e.octave);
        EXPECT_EQ(tuning.name, e.name);
        covered.emplace_back(e.scale);
    }
    for (const auto &entry : std::filesystem::directory_iterator(kData / "good"))
        EXPECT_NE(std::find(covered.begin(), covered.end(), entry.path().filename().string()),
                  covered.end())
            << entry.path() << " has no expectation here";
}

// A scale is read alone, a mapping beside a good scale; every one is refused
// with a message that starts with its own name.
TEST(ReadScalaFiles, EveryBadFixtureIsRefused) {
    const ScalaText goodScale = ReadFixture(kData / "good" / "dos-line-ends.scl");
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(kData / "bad")) {
        const ScalaText bad = ReadFixture(entry.path());
        SCOPED_TRACE(bad.fileName);
        ++files;
        try {
            if (entry.path().extension() == ".kbm")
                ReadScalaTuning(goodScale, bad);
            else
                ReadScalaTuning(bad, std::nullopt);
            ADD_FAILURE() << "accepted";
        } catch (const ScalaError &e) {
            EXPECT_EQ(e.fileName(), bad.fileName);
            EXPECT_EQ(std::string(e.what()).rfind(bad.fileName + ":", 0) == 0 ||
                          std::string(e.what()).rfind(bad.fileName + ", line ", 0) == 0,
                      true)
                << e.what();
        }
    }
    EXPECT_GT(files, 0);
}

// --- Writing ----------------------------------------------------------------

ScalaTuning RoundTrip(const MiddleOctave &octave, const std::string &description) {
    const ScalaPair pair = WriteScalaTuning(octave, description);
    return ReadScalaTuning({"written.scl", pair.scale}, ScalaText{"written.kbm", pair.mapping});
}

MiddleOctave MiddleOf(const FreqTable &table) {
    MiddleOctave octave{};
    for (int p = 0; p < 12; ++p)
        octave[static_cast<std::size_t>(p)] = table.at(p);
    return octave;
}

TEST(WriteScalaTuning, EveryBuiltInTuningReadsBackExactly) {
    TuningDisplay noWindow;
    for (const int pitch : {440, 415}) {
        FreqTable table;
        LoadEqualTemperament(table, pitch, noWindow, '.');
        EXPECT_EQ(RoundTrip(MiddleOf(table), kEqualTemperamentName).middleOctave, MiddleOf(table))
            << pitch;
        for (const Temperament t :
             {Temperament::Just, Temperament::Pythagorean, Temperament::WellTempered}) {
            LoadPreset(table, t, pitch, noWindow, '.');
            const ScalaTuning back = RoundTrip(MiddleOf(table), TemperamentName(t));
            EXPECT_EQ(back.middleOctave, MiddleOf(table)) << TemperamentName(t) << " " << pitch;
            EXPECT_EQ(back.name, TemperamentName(t));
        }
    }
}

// Every positive 32-bit value is written and read back exactly, however
// large the ratio's terms get.
TEST(WriteScalaTuning, HandEditedTablesReadBackExactly) {
    const MiddleOctave tables[] = {
        {1, 7, 2147483647, 2, 3, 5, 11, 13, 17, 19, 23, 29},
        {2147483647, 1, 2147483646, 7, 1073741824, 3, 2147483647, 9, 4400, 11, 12, 13},
        {2147483646, 2147483647, 2147483645, 2147483643, 2147483629, 2147483587, 2147483579,
         2147483563, 2147483549, 2147483543, 2147483497, 2147483489},
        {4400, 4400, 4400, 4400, 4400, 4400, 4400, 4400, 4400, 4400, 4400, 4400},
        {4939, 4662, 4400, 4153, 3920, 3700, 3492, 3296, 3111, 2937, 2772, 2616},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    };
    for (const MiddleOctave &table : tables) {
        const ScalaTuning back = RoundTrip(table, "Hand-edited");
        EXPECT_EQ(back.middleOctave, table) << table[0] << " " << table[1];
    }
}

TEST(WriteScalaTuning, WritesStandardRatiosAndALinearTwelveKeyMapping) {
    const ScalaPair pair = WriteScalaTuning(kJustAt440, "Just");
    EXPECT_EQ(pair.scale, "! Twelve notes as exact ratios to C; the keyboard mapping beside this "
                          "file tunes C.\n"
                          "Just\n 12\n!\n 16/15\n 9/8\n 6/5\n 5/4\n 4/3\n 232/165\n 3/2\n 8/5\n"
                          " 5/3\n 9/5\n 15/8\n 2/1\n");
    EXPECT_EQ(pair.mapping, "! Keys 60 to 71 play the twelve notes of the scale, key 60 (C) at "
                            "264.0 Hz.\n"
                            "! Map size\n12\n"
                            "! First and last key retuned\n0\n127\n"
                            "! Key that plays degree 0\n60\n"
                            "! Key whose frequency is given, and that frequency in Hz\n60\n264.0\n"
                            "! Degree of the formal octave\n12\n"
                            "! Degrees of the twelve keys from the key of degree 0 on\n"
                            "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n");
}

TEST(WriteScalaTuning, DescriptionBecomesOneLineThatReadsBackAsTheName) {
    const struct {
        const char *given;
        const char *readBack;
    } cases[] = {
        {"Two\nlines\r\nhere", "Two lines  here"},
        {"! not a comment", "! not a comment"},
        {"Tr\xC3\xA6stende", "Tr\xC3\xA6stende"},
        {"", "written"}, // the file's base name
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundTrip(kJustAt440, c.given).name, c.readBack) << c.given;
}

TEST(WriteScalaTuning, RefusesZeroAndNegativeFrequenciesNamingTheNote) {
    const struct {
        int pitchClass;
        Tenths value;
        const char *message;
    } cases[] = {
        {0, 0, "C is 0 Hz: a Scala scale needs positive frequencies"},
        {1, 0, "C#/Db is 0 Hz: a Scala scale needs positive frequencies"},
        {11, -5, "H is -0.5 Hz: a Scala scale needs positive frequencies"},
        {9, -2147483647 - 1, "A is -214748364.8 Hz: a Scala scale needs positive frequencies"},
    };
    for (const auto &c : cases) {
        MiddleOctave octave = kJustAt440;
        octave[static_cast<std::size_t>(c.pitchClass)] = c.value;
        try {
            WriteScalaTuning(octave, "x");
            ADD_FAILURE() << c.message;
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace
} // namespace harmovik
