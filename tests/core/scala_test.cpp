// Reading Scala scales and keyboard mappings: the twelve values of the
// middle octave, the reasons a file is refused for, the values read, and
// the tuning of every key.
#include "core/scala_reader.h"

#include "core/text.h"
#include "core/tuning.h"
#include "support/file_bytes.h"
#include "support/tunings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace harmovik {
namespace {

using testing::kEqual440;
using testing::kFiveLimit440;
using testing::kFiveLimitScala;
using testing::kJust440;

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

class ReadScalaAccepts : public ::testing::TestWithParam<Accepted> {};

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
    {"RatiosWithoutMappingPutAOn440", kFiveLimitScala, std::nullopt, kFiveLimit440},
    {"CentsWithoutMappingGiveEqualTemperament",
     "12-tone equal\n 12\n 100.0\n 200.\n 300.00\n 400.0\n 500.0\n 600.0\n 700.0\n 800.0\n"
     " 900.0\n 1000.0\n 1100.0\n 1200.0\n",
     std::nullopt, kEqual440},
    {"BlanksTabsRemarksAndCommentsBetweenPitches",
     "Just\n\t12\tnotes\n!\n \t16/15 minor second\n!comment\n9/8\n\t6/5\t! m3\n5/4\n"
     "4/3 \n45/32\n3/2 P5\n8/5\n10/6 reduced on reading\n9/5\n15/8\n2 written as a whole "
     "number\nlines after the last pitch are ignored\n",
     std::nullopt, kFiveLimit440},
    {"PitchesNeedNotAscend",
     "Descending seconds\n12\n15/16\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n",
     std::nullopt,
     {2640, 2475, 2970, 3168, 3300, 3520, 3712, 3960, 4224, 4400, 4752, 4950}},
    {"LinearMappingWithReferenceOnC",
     kFiveLimitScala,
     "0\n0\n127\n60\n60\n261.6\n0\n",
     {2616, 2790, 2943, 3139, 3270, 3488, 3679, 3924, 4186, 4360, 4709, 4905}},
    {"TwelveKeyMappingAt415WithCommentsAndRemarks",
     kFiveLimitScala,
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
     kFiveLimitScala,
     // Keys 48 to 59 are x, keys 60 to 71 play degrees 0 to 11, the entries
     // of keys 72 to 83 are missing.
     "36\n0\n127\n48\n60\n261.6\n12\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nX\n0\n1\n2\n3\n4\n5\n"
     "6\n7\n8\n9\n10\n11\n",
     {2616, 2790, 2943, 3139, 3270, 3488, 3679, 3924, 4186, 4360, 4709, 4905}},
    {"FormalOctaveInCentsAndReferenceAnOctaveUp",
     "Cents\n12\n100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n700.0\n800.0\n900.0\n1000.0\n"
     "1100.0\n1200.000000000\n",
     "0\n0\n127\n60\n81\n880.0\n0\n", kEqual440},
    {"ReferenceKeyOutsideTheRetunedRange",
     kFiveLimitScala,
     "0\n60\n71\n60\n72\n523.2\n0\n",
     {2616, 2790, 2943, 3139, 3270, 3488, 3679, 3924, 4186, 4360, 4709, 4905}},
    {"BlankLinesAmongPitchesAreSkipped",
     "Just\n12\n16/15\n\n9/8\n \t\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n\n2/1\n",
     std::nullopt, kFiveLimit440},
    {"RemarksGluedToTheValues",
     "Just\n12\n16/15!C#\n9/8D\n6/5\n5/4\n4/3\n45/32\n701.955!G\n8/5\n5/3\n9/5\n15/8\n"
     "2/1!Low_C3=131.4\n",
     std::nullopt, kFiveLimit440},
    {"TermsBeyond32BitsAreExact",
     // 8589934592/4294967296 is 2/1 and 12884901888/8589934592 is 3/2.
     "Large terms\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n12884901888/8589934592\n8/5\n5/3\n"
     "9/5\n15/8\n8589934592/4294967296\n",
     std::nullopt, kFiveLimit440},
    // H on the highest tenths whose octave two up, four times as high, still
    // fits 32 bits; every other note an exact fraction of it.
    {"MiddleOctaveUpToTheHighestItsOctavesAllow",
     kFiveLimitScala,
     LinearMapping(71, "53687091.1"),
     {286331153, 305419896, 322122547, 343597383, 357913941, 381774870, 402653183, 429496729,
      458129844, 477218588, 515396075, 536870911}},
    {"LargestTermsStayExact",
     // 2147483647/1073741824 is just under 2/1; A, the reference, is 1/1.
     "Extremes\n12\n2147483647/2147483646\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n1/1\n"
     "2147483647/1073741824\n15/8\n2/1\n",
     std::nullopt,
     {4400, 4400, 4950, 5280, 5500, 5867, 6188, 6600, 7040, 4400, 8800, 8250}},
};

INSTANTIATE_TEST_SUITE_P(Scala, ReadScalaAccepts, ::testing::ValuesIn(kAccepted),
                         [](const auto &param) { return std::string(param.param.name); });

// --- Refused pairs ----------------------------------------------------------

struct Refused {
    const char *name;
    std::string scale;
    std::optional<std::string> mapping;
    ScalaReason reason;
    int line;
    ScalaItem item;
    const char *found; // the file's text the message quotes
    const char *message;
};

void PrintTo(const Refused &c, std::ostream *os) {
    *os << c.name;
}

class ReadScalaRefuses : public ::testing::TestWithParam<Refused> {};

// The reason and its values, and the English message the command line
// prints, which is built from them alone.
TEST_P(ReadScalaRefuses, WithTheReasonItsValuesAndTheMessage) {
    const Refused &c = GetParam();
    try {
        ReadScalaTuning({"scale.scl", c.scale}, Mapping(c.mapping));
        FAIL() << "accepted";
    } catch (const ScalaError &e) {
        EXPECT_EQ(e.reason(), c.reason);
        EXPECT_EQ(e.line(), c.line);
        EXPECT_EQ(e.problem().item, c.item);
        EXPECT_EQ(e.problem().found, c.found);
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

constexpr const char *kLinear440 = "0\n0\n127\n60\n69\n440.0\n0\n";

const Refused kRefused[] = {
    {"EmptyFile", "", std::nullopt, ScalaReason::NoDescription, 0, ScalaItem::None, "",
     "scale.scl: the file holds no description and no note count: it is not a scale"},
    {"OnlyComments", "! nothing\n!\n", std::nullopt, ScalaReason::NoDescription, 0, ScalaItem::None,
     "", "scale.scl: the file holds no description and no note count: it is not a scale"},
    {"NoNoteCount", "A description\n", std::nullopt, ScalaReason::NoNoteCount, 0, ScalaItem::None,
     "", "scale.scl: the file ends after the description: the note count is missing"},
    {"EmptyNoteCountLine", "Name\n\n12\n", std::nullopt, ScalaReason::EmptyLine, 2,
     ScalaItem::NoteCount, "",
     "scale.scl, line 2: the line is empty: the note count is expected here"},
    {"NoteCountNotANumber", "Name\ntwelve\n", std::nullopt, ScalaReason::NotAWholeNumber, 2,
     ScalaItem::NoteCount, "twelve",
     "scale.scl, line 2: 'twelve' is not a note count: expected a whole number such as 12"},
    {"NegativeNoteCount", "Name\n-12\n", std::nullopt, ScalaReason::NotAWholeNumber, 2,
     ScalaItem::NoteCount, "-12",
     "scale.scl, line 2: '-12' is not a note count: expected a whole number such as 12"},
    {"NoteCountTooLarge", "Name\n99999999999\n", std::nullopt, ScalaReason::NoteCountTooLarge, 2,
     ScalaItem::None, "99999999999",
     "scale.scl, line 2: '99999999999' is not a note count: it is too large"},
    {"MissingPitchLines", "Name\n12\n!\n16/15\n9/8\n", std::nullopt, ScalaReason::PitchesMissing, 0,
     ScalaItem::None, "", "scale.scl: the file ends after 2 of its 12 pitches"},
    // A blank line among the pitches is skipped, so a file that ends with
    // blank lines before its last pitch still lacks it.
    {"BlankLinesInsteadOfTheLastPitches", "Name\n12\n16/15\n\n \n\t\n", std::nullopt,
     ScalaReason::PitchesMissing, 0, ScalaItem::None, "",
     "scale.scl: the file ends after 1 of its 12 pitches"},
    {"DenominatorZero", "Name\n12\n!\n!\n16/15\n9/8\n5/0\n", std::nullopt,
     ScalaReason::ZeroDenominator, 7, ScalaItem::None, "5/0",
     "scale.scl, line 7: '5/0' is not a pitch: the denominator is zero"},
    {"LongDenominatorOfZeros", "Name\n12\n5/00000000000000000000000000!x\n", std::nullopt,
     ScalaReason::ZeroDenominator, 3, ScalaItem::None, "5/00000000000000000000000000",
     "scale.scl, line 3: '5/00000000000000000000000000' is not a pitch: the denominator is zero"},
    {"NumeratorZero", "Name\n12\n0/5\n", std::nullopt, ScalaReason::ZeroRatio, 3, ScalaItem::None,
     "0/5", "scale.scl, line 3: '0/5' is not a pitch: a ratio must be above zero"},
    {"NegativeRatio", "Name\n12\n-5/4 E\n", std::nullopt, ScalaReason::NegativeRatio, 3,
     ScalaItem::None, "-5/4",
     "scale.scl, line 3: '-5/4' is not a pitch: a ratio must be above zero (only cents, "
     "written with a period, may be negative)"},
    {"NotANumber", "Name\n12\nfifth\n", std::nullopt, ScalaReason::NotAPitch, 3, ScalaItem::None,
     "fifth",
     "scale.scl, line 3: 'fifth' is not a pitch: expected a ratio such as 5/4, a whole number "
     "such as 2, or cents such as 386.3"},
    {"LonePeriod", "Name\n12\n. cents\n", std::nullopt, ScalaReason::NotAPitch, 3, ScalaItem::None,
     ".",
     "scale.scl, line 3: '.' is not a pitch: expected a ratio such as 5/4, a whole number such "
     "as 2, or cents such as 386.3"},
    {"SignedRatio", "Name\n12\n+5/4\n", std::nullopt, ScalaReason::NotAPitch, 3, ScalaItem::None,
     "+5/4",
     "scale.scl, line 3: '+5/4' is not a pitch: expected a ratio such as 5/4, a whole number "
     "such as 2, or cents such as 386.3"},
    {"CentsTooLarge", "Name\n1\n" + std::string(400, '9') + ".0\n", "0\n0\n127\n60\n60\n1\n0\n",
     ScalaReason::CentsTooLarge, 3, ScalaItem::None, "9999999999999999999999999999999999999999...",
     "scale.scl, line 3: '9999999999999999999999999999999999999999...' is not a pitch: the "
     "number of cents is too large"},
    {"ElevenNotesWithoutMapping", "Name\n11\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n2/1\n", std::nullopt,
     ScalaReason::NeedsTwelveNotes, 2, ScalaItem::None, "",
     "scale.scl, line 2: the scale has 11 notes: without a keyboard mapping (.kbm) it needs "
     "exactly 12"},
    // One is one note, and one pitch.
    {"OneNoteWithoutMapping", "Name\n1\n2/1\n", std::nullopt, ScalaReason::NeedsTwelveNotes, 2,
     ScalaItem::None, "",
     "scale.scl, line 2: the scale has 1 note: without a keyboard mapping (.kbm) it needs "
     "exactly 12"},
    {"TheOnlyPitchMissing", "Name\n1\n", std::nullopt, ScalaReason::PitchesMissing, 0,
     ScalaItem::None, "", "scale.scl: the file ends after 0 of its 1 pitch"},
    {"NoNotesWithMapping", "Name\n0\n", kLinear440, ScalaReason::NoNotes, 2, ScalaItem::None, "",
     "scale.scl, line 2: the scale has no notes besides 1/1, so it has no octave to repeat at"},
    {"PeriodNotAnOctave", "Tritave\n12\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n!\n3/1\n", std::nullopt,
     ScalaReason::PeriodNotOctave, 15, ScalaItem::None, "",
     "scale.scl, line 15: the scale repeats at 3/1, not at the octave 2/1 (1200 cents): the "
     "outer octaves are derived by doubling"},
    {"PeriodReducesTo21ButCentsJustOff", "Name\n12\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1199.999999\n",
     std::nullopt, ScalaReason::PeriodNotOctave, 14, ScalaItem::None, "",
     "scale.scl, line 14: the scale repeats at 1199.999999 cents, not at the octave 2/1 (1200 "
     "cents): the outer octaves are derived by doubling"},
    {"FormalOctaveOfMappingNotAnOctave", kFiveLimitScala,
     "12\n0\n127\n60\n69\n440\n7\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n",
     ScalaReason::FormalOctaveNotOctave, 7, ScalaItem::None, "",
     "map.kbm, line 7: the formal octave, degree 7 of the scale, is 3/2, not the octave 2/1 "
     "(1200 cents): the outer octaves are derived by doubling"},
    {"FirstKeyAboveC", kFiveLimitScala, "0\n61\n127\n60\n69\n440\n0\n",
     ScalaReason::FirstKeyTooHigh, 2, ScalaItem::None, "",
     "map.kbm, line 2: the mapping retunes keys from 61 on, but keys 60 to 71 (C to H) must all "
     "be retuned"},
    {"LastKeyBelowH", kFiveLimitScala, "0\n0\n70\n60\n69\n440\n0\n", ScalaReason::LastKeyTooLow, 3,
     ScalaItem::None, "",
     "map.kbm, line 3: the mapping retunes keys up to 70 only, but keys 60 to 71 (C to H) must "
     "all be retuned"},
    {"KeyOfTheMiddleOctaveUnmapped", kFiveLimitScala,
     "12\n0\n127\n60\n69\n440\n12\n0\n1\n2\n3\nx\n5\n6\n7\n8\n9\n10\n11\n",
     ScalaReason::KeyUnmapped, 12, ScalaItem::None, "",
     "map.kbm, line 12: key 64 (E) is unmapped (x), but keys 60 to 71 (C to H) must all be "
     "mapped"},
    {"MappingEndsBeforeH", kFiveLimitScala,
     "12\n0\n127\n60\n69\n440\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n", ScalaReason::KeyMissing, 0,
     ScalaItem::None, "",
     "map.kbm: key 70 (A#/Bb) is unmapped: the mapping ends before its entry, but keys 60 to 71 "
     "(C to H) must all be mapped"},
    {"ReferenceKeyUnmapped", kFiveLimitScala,
     "24\n0\n127\n60\n72\n440\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n",
     ScalaReason::ReferenceKeyUnmapped, 5, ScalaItem::None, "",
     "map.kbm, line 5: the reference key 72 is unmapped, so the mapping gives no key its "
     "frequency"},
    {"MappingEmpty", kFiveLimitScala, "", ScalaReason::MappingEndsEarly, 0, ScalaItem::MapSize, "",
     "map.kbm: the file ends before the map size: it is not a complete keyboard mapping"},
    {"MappingHeaderCutShort", kFiveLimitScala, "0\n0\n127\n60\n69\n", ScalaReason::MappingEndsEarly,
     0, ScalaItem::ReferenceFrequency, "",
     "map.kbm: the file ends before the reference frequency: it is not a complete keyboard "
     "mapping"},
    {"MappingEmptyHeaderLine", kFiveLimitScala, "0\n0\n\n60\n69\n440\n0\n", ScalaReason::EmptyLine,
     3, ScalaItem::LastKey, "",
     "map.kbm, line 3: the line is empty: the last key is expected here"},
    {"NegativeMapSize", kFiveLimitScala, "-1\n0\n127\n60\n69\n440\n0\n", ScalaReason::OutOfRange, 1,
     ScalaItem::MapSize, "-1",
     "map.kbm, line 1: '-1' is not a map size: it must lie between 0 and 2147483647"},
    {"KeyBeyondMidi", kFiveLimitScala, "0\n0\n128\n60\n69\n440\n0\n", ScalaReason::OutOfRange, 3,
     ScalaItem::LastKey, "128",
     "map.kbm, line 3: '128' is not a last key: it must lie between 0 and 127"},
    {"MiddleKeyNotANumber", kFiveLimitScala, "0\n0\n127\nC4\n69\n440\n0\n",
     ScalaReason::NotAWholeNumber, 4, ScalaItem::MiddleKey, "C4",
     "map.kbm, line 4: 'C4' is not a middle key: expected a whole number"},
    {"ReferenceFrequencyZero", kFiveLimitScala, "0\n0\n127\n60\n69\n0.0\n0\n",
     ScalaReason::FrequencyNotPositive, 6, ScalaItem::None, "0.0",
     "map.kbm, line 6: '0.0' is not a reference frequency: it must be above 0 Hz and finite"},
    {"ReferenceFrequencyNegative", kFiveLimitScala, "0\n0\n127\n60\n69\n-440\n0\n",
     ScalaReason::FrequencyNotPositive, 6, ScalaItem::None, "-440",
     "map.kbm, line 6: '-440' is not a reference frequency: it must be above 0 Hz and finite"},
    {"ReferenceFrequencyWithComma", kFiveLimitScala, "0\n0\n127\n60\n69\n440,0\n0\n",
     ScalaReason::NotAFrequency, 6, ScalaItem::None, "440,0",
     "map.kbm, line 6: '440,0' is not a reference frequency: expected hertz such as 440.0"},
    {"MappingEntryNotADegree", kFiveLimitScala, "12\n0\n127\n60\n69\n440\n12\n0\n1\n-\n",
     ScalaReason::NotAWholeNumber, 10, ScalaItem::MappingEntry, "-",
     "map.kbm, line 10: '-' is not a scale degree or x: expected a whole number"},
    {"MappingEntryEmpty", kFiveLimitScala, "12\n0\n127\n60\n69\n440\n12\n0\n\n",
     ScalaReason::EmptyLine, 9, ScalaItem::MappingEntry, "",
     "map.kbm, line 9: the line is empty: a degree or x is expected here"},
    // Four times a middle-octave note, its octave two up, must fit the table's
    // 32 bits: 536870911 tenths do (MiddleOctaveUpToTheHighestItsOctavesAllow).
    {"FrequencyAboveTheTable", kFiveLimitScala, LinearMapping(71, "53687091.2"),
     ScalaReason::FrequencyOutOfRange, 0, ScalaItem::None, "",
     "map.kbm: key 71 (H) would sound at 53687091.2 Hz: a frequency must lie between 0.1 Hz "
     "and 53687091.1 Hz"},
    {"FrequencyBelowATenth", kFiveLimitScala, LinearMapping(69, "0.08"),
     ScalaReason::FrequencyOutOfRange, 0, ScalaItem::None, "",
     "map.kbm: key 60 (C) would sound at 0.048 Hz: a frequency must lie between 0.1 Hz and "
     "53687091.1 Hz"},
    {"FrequencyBeyondDoubleRange", "Far\n12\n1\n1\n1\n1\n1\n1\n1\n1\n-4000000.0\n1\n1\n2/1\n",
     std::nullopt, ScalaReason::FrequencyOutOfRange, 0, ScalaItem::None, "",
     "scale.scl: key 60 (C) would sound at inf Hz: a frequency must lie between 0.1 Hz and "
     "53687091.1 Hz"},
    // Terms of any length are read; only the frequency they give is refused.
    {"TermsGiveAFrequencyBeyondTheTable",
     "Far\n12\n16/15\n10000000000000000000000000/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n"
     "15/8\n2/1\n",
     std::nullopt, ScalaReason::FrequencyOutOfRange, 0, ScalaItem::None, "",
     "scale.scl: key 62 (D) would sound at 3.3e+26 Hz: a frequency must lie between 0.1 Hz and "
     "53687091.1 Hz"},
    {"NulByte", std::string("Name\n12\n16/15\0\n", 14), std::nullopt, ScalaReason::NotText, 0,
     ScalaItem::None, "",
     "scale.scl: the file is not a text file: it holds NUL bytes (binary data, or UTF-16 "
     "without a byte order mark)"},
    {"NulCharacterInUtf16", std::string("\xFF\xFEN\0\n\0\0\0", 8), std::nullopt,
     ScalaReason::NotText, 0, ScalaItem::None, "",
     "scale.scl: the file is not a text file: it holds NUL bytes (binary data, or UTF-16 "
     "without a byte order mark)"},
};

INSTANTIATE_TEST_SUITE_P(Scala, ReadScalaRefuses, ::testing::ValuesIn(kRefused),
                         [](const auto &param) { return std::string(param.param.name); });

TEST(ReadScalaRefuses, TextsLongerThanOneMebibyte) {
    const std::string big(kMaxScalaFileSize + 1, '!');
    const ScalaText scale{"scale.scl", kFiveLimitScala};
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
            EXPECT_EQ(e.reason(), ScalaReason::FileTooLarge);
            EXPECT_EQ(e.problem().bytes, 1048577);
            EXPECT_EQ(e.line(), 0);
            EXPECT_EQ(e.fileName(), file);
        }
    }
    // Exactly 1 MiB is still read.
    std::string fits = kFiveLimitScala;
    fits += std::string(kMaxScalaFileSize - fits.size(), '\n');
    EXPECT_EQ(ReadScalaTuning({"fits.scl", fits}, std::nullopt).middleOctave, kFiveLimit440);
}

TEST(ReadScalaRefuses, KeepsFileLineAndReasonApart) {
    try {
        ReadScalaTuning({"meantone.scl", "x\n12\n5/0\n"}, std::nullopt);
        FAIL() << "accepted";
    } catch (const ScalaError &e) {
        EXPECT_EQ(e.fileName(), "meantone.scl");
        EXPECT_EQ(e.line(), 3);
        EXPECT_EQ(e.englishReason(), "'5/0' is not a pitch: the denominator is zero");
    }
}

TEST(ReadScalaRefuses, QuotesUnreadableBytesReadably) {
    try {
        ReadScalaTuning({"s.scl", std::string("x\n12\n\xE9t\x01\xff\n", 10)}, std::nullopt);
        FAIL() << "accepted";
    } catch (const ScalaError &e) {
        EXPECT_EQ(e.englishReason(),
                  "'\xC3\xA9t?\xC3\xBF' is not a pitch: expected a ratio such as "
                  "5/4, a whole number such as 2, or cents such as 386.3");
    }
}

// The numbers a message speaks of, each in its own field, the others left
// at zero.
TEST(ReadScalaRefuses, GivesTheNumbersItsReasonSpeaksOf) {
    struct Numbers {
        std::int64_t pitchesRead = 0, noteCount = 0, lowest = 0, highest = 0, key = 0, degree = 0;
        double hertz = 0;
        std::optional<ScalaRatio> ratio = std::nullopt;
        double cents = 0;
    };
    const struct {
        const char *name;
        std::string scale;
        std::optional<std::string> mapping;
        Numbers expected;
    } cases[] = {
        {"pitches missing",
         "Name\n12\n16/15\n9/8\n",
         std::nullopt,
         {.pitchesRead = 2, .noteCount = 12}},
        {"seven notes alone", "Name\n7\n1\n2\n3\n4\n5\n6\n2\n", std::nullopt, {.noteCount = 7}},
        {"map size out of range",
         kFiveLimitScala,
         "-1\n0\n127\n60\n69\n440\n0\n",
         {.lowest = 0, .highest = 2147483647}},
        {"mapping entry out of range",
         kFiveLimitScala,
         "12\n0\n127\n60\n69\n440\n12\n0\n-2147483648\n",
         {.lowest = -2147483647, .highest = 2147483647}},
        {"E unmapped",
         kFiveLimitScala,
         "12\n0\n127\n60\n69\n440\n12\n0\n1\n2\n3\nx\n5\n6\n7\n8\n9\n10\n11\n",
         {.key = 64}},
        {"first key", kFiveLimitScala, "0\n61\n127\n60\n69\n440\n0\n", {.key = 61}},
        {"formal octave a fifth",
         kFiveLimitScala,
         "12\n0\n127\n60\n69\n440\n7\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n",
         {.degree = 7, .ratio = ScalaRatio{3, 2}, .cents = 701.955000865}},
        {"period in cents",
         "Name\n12\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1199.5\n",
         std::nullopt,
         {.cents = 1199.5}},
        {"A# too high",
         kFiveLimitScala,
         LinearMapping(69, "53687091.1"),
         {.key = 70, .hertz = 57982058.388}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadScalaTuning({"scale.scl", c.scale}, Mapping(c.mapping));
            ADD_FAILURE() << "accepted";
        } catch (const ScalaError &e) {
            const ScalaProblem &p = e.problem();
            EXPECT_EQ(p.pitchesRead, c.expected.pitchesRead);
            EXPECT_EQ(p.noteCount, c.expected.noteCount);
            EXPECT_EQ(p.lowest, c.expected.lowest);
            EXPECT_EQ(p.highest, c.expected.highest);
            EXPECT_EQ(p.key, c.expected.key);
            EXPECT_EQ(p.degree, c.expected.degree);
            EXPECT_NEAR(p.hertz, c.expected.hertz, 1e-3);
            EXPECT_EQ(p.pitch.ratio, c.expected.ratio);
            EXPECT_NEAR(static_cast<double>(p.pitch.cents), c.expected.cents, 1e-9);
        }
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

class ReadScalaName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ReadScalaName, IsTheDescriptionInUtf8OrTheBaseName) {
    const NameCase &c = GetParam();
    // The scale's lines after its note count, under another description.
    const std::string scale = kFiveLimitScala;
    const std::string text =
        "! comment\n" + c.descriptionLine + "\n12\n" + scale.substr(scale.find("\n12\n") + 4);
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
     "a\tb\x01"
     "c\x7f"
     "d",
     "x.scl", "a b c d"},
};

INSTANTIATE_TEST_SUITE_P(Scala, ReadScalaName, ::testing::ValuesIn(kNames),
                         [](const auto &param) { return std::string(param.param.name); });

// --- Cents ------------------------------------------------------------------

TEST(CentsFromEqualTemperament, JustIntonationAt440) {
    const double expected[12] = {13.67, 6.34,  17.80,  29.64, -0.14, 12.21,
                                 4.23,  15.85, -13.41, 0.00,  10.13, 2.16};
    for (int p = 0; p < 12; ++p) {
        const std::optional<double> cents = CentsFromEqualTemperament(kJust440, p);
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
    MiddleOctave octave = kEqual440;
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
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    return {path.filename().string(), testing::ReadFileText(path)};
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
        {"dos-line-ends.scl", nullptr, kFiveLimit440, "Just intonation, DOS line ends"},
        {"dos-line-ends.scl", "dos-line-ends.kbm", justOnC, "Just intonation, DOS line ends"},
        {"old-mac-line-ends.scl", nullptr, kFiveLimit440, "Just"},
        {"latin1-description.scl", nullptr, kFiveLimit440,
         "Renstemt skala fra K\xC3\xB8"
         "benhavn, \xC3\xA6\xC3\xB8\xC3\xA5"},
        {"no-final-newline.scl", nullptr, kEqual440, "no-final-newline"},
        {"utf8-with-byte-order-mark.scl", nullptr, kFiveLimit440,
         "Ren stemning \xE2\x80\x93 \xC3\xA6\xC3\xB8\xC3\xA5"},
        {"utf16-le-with-byte-order-mark.scl", nullptr, kFiveLimit440, "Just"},
        // U+1D11E, the G clef, is a surrogate pair in UTF-16.
        {"utf16-be-with-byte-order-mark.scl", nullptr, kFiveLimit440,
         "Ren stemning \xE2\x80\x93 \xC3\xA6\xC3\xB8\xC3\xA5 \xF0\x9D\x84\x9E"},
        {"glued-remarks.scl", nullptr, kFiveLimit440,
         "Just intonation, remarks glued to the values"},
        {"terms-beyond-64-bits.scl", nullptr, kFiveLimit440,
         "Just intonation, terms beyond 64 bits"},
        {"blank-lines-among-pitches.scl", nullptr, kFiveLimit440,
         "Just intonation, blank lines among the pitches"},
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

// A scale is read alone, a mapping beside a good scale; each is refused for
// its own reason, so that a fixture refused for another one fails.
TEST(ReadScalaFiles, EveryBadFixtureIsRefusedForItsReason) {
    const struct {
        const char *file;
        ScalaReason reason;
        int line;
    } expected[] = {
        {"binary.scl", ScalaReason::NotText, 0},
        {"utf16-without-byte-order-mark.scl", ScalaReason::NotText, 0},
        {"black-keys-unmapped.kbm", ScalaReason::KeyUnmapped, 10},
        {"cut-short.kbm", ScalaReason::MappingEndsEarly, 0},
        {"cut-short.scl", ScalaReason::PitchesMissing, 0},
        {"cut-short-after-blank-lines.scl", ScalaReason::PitchesMissing, 0},
        {"mapping-instead-of-scale.scl", ScalaReason::NeedsTwelveNotes, 3},
        {"scale-instead-of-mapping.kbm", ScalaReason::NotAWholeNumber, 2},
        {"seven-notes.scl", ScalaReason::NeedsTwelveNotes, 2},
        {"term-beyond-the-table.scl", ScalaReason::FrequencyOutOfRange, 0},
    };
    const ScalaText goodScale = ReadFixture(kData / "good" / "dos-line-ends.scl");
    std::vector<std::string> covered;
    for (const auto &e : expected) {
        SCOPED_TRACE(e.file);
        covered.emplace_back(e.file);
        const ScalaText bad = ReadFixture(kData / "bad" / e.file);
        try {
            if (std::filesystem::path(e.file).extension() == ".kbm")
                ReadScalaTuning(goodScale, bad);
            else
                ReadScalaTuning(bad, std::nullopt);
            ADD_FAILURE() << "accepted";
        } catch (const ScalaError &error) {
            EXPECT_EQ(error.reason(), e.reason) << error.what();
            EXPECT_EQ(error.line(), e.line) << error.what();
            EXPECT_EQ(error.fileName(), bad.fileName);
        }
    }
    for (const auto &entry : std::filesystem::directory_iterator(kData / "bad"))
        EXPECT_NE(std::find(covered.begin(), covered.end(), entry.path().filename().string()),
                  covered.end())
            << entry.path() << " has no expected reason here";
}

// --- The values read ---------------------------------------------------------

// A pitch line's value is the longest number at its start; what follows is
// kept as the line's remark.
TEST(ReadScale, TakesTheLongestValueAtTheLineStart) {
    const struct {
        const char *line;
        const char *value;
        const char *remark;
        std::optional<ScalaRatio> ratio;
        double cents;
    } cases[] = {
        {"2/1!Low_C3=131.4", "2/1", "!Low_C3=131.4", ScalaRatio{2, 1}, 1200.0},
        {"2957/2048!Gb", "2957/2048", "!Gb", ScalaRatio{2957, 2048}, 635.902233744389},
        {"1091.!", "1091.", "!", std::nullopt, 1091.0},
        {"\t 5/4 E  ", "5/4", " E", ScalaRatio{5, 4}, 386.3137138648348},
        {"100.0 cents", "100.0", " cents", std::nullopt, 100.0},
        {"-5.0", "-5.0", "", std::nullopt, -5.0},
        {"+.5", "+.5", "", std::nullopt, 0.5},
        {"3/2/1", "3/2", "/1", ScalaRatio{3, 2}, 701.9550008653874},
        {"7/", "7", "/", ScalaRatio{7, 1}, 3368.825906469125},
        {"1.2.3", "1.2", ".3", std::nullopt, 1.2},
        {"1.2e3", "1.2", "e3", std::nullopt, 1.2},
        {"5/4.0", "5/4", ".0", ScalaRatio{5, 4}, 386.3137138648348},
        {"10/20", "10/20", "", ScalaRatio{1, 2}, -1200.0},
        {"254754959781491/249729352508160", "254754959781491/249729352508160", "",
         ScalaRatio{254754959781491, 249729352508160}, 34.49379908679141},
        // 3^41 / 2^64: both terms beyond 64 bits.
        {"36472996377170786403/18446744073709551616", "36472996377170786403/18446744073709551616",
         "", std::nullopt, 1180.155035480884},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const Scale scale = ReadScale({"one.scl", std::string("One\n1\n") + c.line + "\n"});
        ASSERT_EQ(scale.pitches.size(), 1u);
        const ScalePitchLine &pitch = scale.pitches[0];
        EXPECT_EQ(pitch.value, c.value);
        EXPECT_EQ(pitch.remark, c.remark);
        EXPECT_EQ(pitch.line, 3);
        EXPECT_EQ(pitch.pitch.ratio, c.ratio);
        EXPECT_NEAR(static_cast<double>(pitch.pitch.cents), c.cents, 1e-9);
    }
}

TEST(ReadKeyboardMapping, KeepsEveryValueAndItsLine) {
    const KeyboardMapping mapping = ReadKeyboardMapping(
        {"seven.kbm",
         "! seven.kbm\n12\n48\n84\n60\n69\n440.000 Hz\n7\n0\nx\n1\nx\n2\n3\n!\nx\n4\n"});
    EXPECT_EQ(mapping.fileName, "seven.kbm");
    EXPECT_EQ(mapping.size, 12);
    EXPECT_EQ(mapping.firstKey, 48);
    EXPECT_EQ(mapping.lastKey, 84);
    EXPECT_EQ(mapping.middleKey, 60);
    EXPECT_EQ(mapping.referenceKey, 69);
    EXPECT_EQ(mapping.frequency.text, "440.000");
    EXPECT_EQ(mapping.frequency.exact, (ScalaRatio{440, 1}));
    EXPECT_EQ(mapping.formalOctaveDegree, 7);
    const std::vector<std::optional<std::int64_t>> degrees = {0, std::nullopt, 1, std::nullopt, 2,
                                                              3, std::nullopt, 4};
    EXPECT_EQ(mapping.degrees, degrees);
    EXPECT_EQ(mapping.lines.frequency, 7);
    EXPECT_EQ(mapping.lines.degrees, (std::vector<int>{9, 10, 11, 12, 13, 14, 16, 17}));
}

// --- Every key ------------------------------------------------------------------

// The format's own rules for any key: no doubling, the period or the formal
// octave repeats the scale, x and keys outside the retuned range give nothing.
TEST(KeyboardTuning, AnswersEveryMidiKey) {
    std::string equal = "Equal\n12\n";
    for (int k = 1; k <= 12; ++k)
        equal += std::to_string(100 * k) + ".0\n";
    const KeyboardTuning twelve(ReadScale({"equal.scl", equal}), DefaultKeyboardMapping());
    // MIDI's own table: key 0 is 8.1758 Hz, key 127 12543.854 Hz.
    EXPECT_NEAR(*twelve.hertz(0), 8.175798915643707, 1e-9);
    EXPECT_NEAR(*twelve.hertz(127), 12543.853951415975, 1e-6);
    EXPECT_EQ(twelve.hertz(69), 440.0);
    EXPECT_EQ(twelve.degreeOfKey(0), -60);
    EXPECT_EQ(twelve.hertz(-1), std::nullopt);
    EXPECT_EQ(twelve.hertz(128), std::nullopt);
    EXPECT_EQ(twelve.tenths(0), 82);

    // The white keys play a diatonic scale that repeats every seven degrees.
    const KeyboardTuning white(
        ReadScale({"diatonic.scl", "Diatonic\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n"}),
        ReadKeyboardMapping({"white.kbm",
                             "12\n48\n84\n60\n69\n440\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\n"
                             "x\n6\n"}));
    const struct {
        std::int64_t key;
        std::optional<std::int64_t> degree;
        std::optional<Tenths> tenths;
    } keys[] = {
        {60, 0, 2640},
        {62, 1, 2970},
        {69, 5, 4400},
        {71, 6, 4950},
        {72, 7, 5280},
        {59, -1, 2475},
        {48, -7, 1320},
        {84, 14, 10560},
        {61, std::nullopt, std::nullopt},
        {70, std::nullopt, std::nullopt},
        {47, -8, std::nullopt}, // mapped, but below the first key retuned
        {85, std::nullopt, std::nullopt},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(white.degreeOfKey(k.key), k.degree);
        EXPECT_EQ(white.tenths(k.key), k.tenths);
        EXPECT_EQ(white.hertz(k.key).has_value(), k.tenths.has_value());
    }
    EXPECT_EQ(white.hertz(59), 247.5);

    // A scale repeating at 3/1 triples from key to key.
    const KeyboardTuning tritaves(ReadScale({"tritave.scl", "Tritave\n1\n3/1\n"}),
                                  ReadKeyboardMapping({"t.kbm", "0\n0\n127\n60\n60\n100\n0\n"}));
    EXPECT_EQ(tritaves.hertz(62), 900.0);
    EXPECT_NEAR(*tritaves.hertz(59), 100.0 / 3.0, 1e-12);
    EXPECT_EQ(tritaves.tenths(59), 333);
}

TEST(KeyboardTuning, RefusesAScaleOfNoNotesAndAnUnmappedReferenceKey) {
    try {
        KeyboardTuning(ReadScale({"none.scl", "None\n0\n"}), DefaultKeyboardMapping());
        ADD_FAILURE() << "accepted";
    } catch (const ScalaError &e) {
        EXPECT_EQ(e.reason(), ScalaReason::NoNotes);
        EXPECT_EQ(e.fileName(), "none.scl");
    }
    try {
        KeyboardTuning(ReadScale({"just.scl", kFiveLimitScala}),
                       ReadKeyboardMapping({"x.kbm", "2\n0\n127\n60\n61\n440\n12\n0\nx\n"}));
        ADD_FAILURE() << "accepted";
    } catch (const ScalaError &e) {
        EXPECT_EQ(e.reason(), ScalaReason::ReferenceKeyUnmapped);
        EXPECT_EQ(e.problem().key, 61);
        EXPECT_EQ(e.fileName(), "x.kbm");
        EXPECT_EQ(e.line(), 5);
    }
}

// What a save needs to write the file as it was: both values kept.
TEST(ReadScalaTuning, KeepsTheScaleAndMappingItRead) {
    const ScalaTuning alone = ReadScalaTuning({"just.scl", kFiveLimitScala}, std::nullopt);
    EXPECT_EQ(alone.scale.pitches.size(), 12u);
    EXPECT_EQ(alone.scale.pitches[5].value, "45/32");
    EXPECT_FALSE(alone.mapping);
    const ScalaTuning both = ReadScalaTuning({"just.scl", kFiveLimitScala},
                                             ScalaText{"c.kbm", LinearMapping(60, "261.6")});
    ASSERT_TRUE(both.mapping);
    EXPECT_EQ(both.mapping->frequency.text, "261.6");
    EXPECT_EQ(both.mapping->referenceKey, 60);
}
} // namespace
} // namespace harmovik
