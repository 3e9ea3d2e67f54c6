// --tuning-guide against beat rates worked out by hand, and the plan's rules
// for every tuning the program knows by name, in both temperament octaves.
#include "app/command_line.h"
#include "core/temperaments.h"
#include "support/case_names.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace harmovik {
namespace {

// Starts at -1, a value that neither the checks for 0 nor those for 2 accept, so a run whose
// status was never set cannot pass.
struct GuideRun {
    int status = -1;
    std::string out, err;
};

// Calls the command in this process, not as a child program, and collects both streams as strings.
// The caller gives only the options that follow --tuning-guide.
GuideRun Guide(std::vector<std::string> more) {
    std::vector<std::string> args = {"harmovik", "--tuning-guide"};
    args.insert(args.end(), more.begin(), more.end());
    // These pointers borrow the text of the strings in args, so args must be complete before this
    // loop and must stay unchanged until the command returns.
    std::vector<const char *> argv;
    for (const std::string &arg : args)
        argv.push_back(arg.c_str());
    std::ostringstream out, err;
    GuideRun run;
    run.status = RunDisplayFreeCommand(static_cast<int>(argv.size()), argv.data(), out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

using Fields = std::map<std::string, std::string>;

// The CSV's rows as header name to field.
std::vector<Fields> Rows(const std::string &csv) {
    // Splits at every comma and knows nothing of quoting, so it suits only a CSV whose fields hold
    // no commas. The first line supplies the keys for the rows after it.
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> header;
    std::istringstream names(line);
    for (std::string name; std::getline(names, name, ',');)
        header.push_back(name);
    std::vector<Fields> rows;
    while (std::getline(lines, line)) {
        std::istringstream values(line);
        Fields row;
        // Counts the header names used so far. It stops at header.size(), so a surplus value lands
        // under "extra" instead of reading past the header. A short row leaves it too low: 12
        // values under 13 names fail the check below. std::getline yields no value after a
        // trailing comma, so an empty last field counts as missing too.
        std::size_t i = 0;
        for (std::string value; std::getline(values, value, ',');)
            row[i < header.size() ? header[i++] : "extra"] = value;
        EXPECT_EQ(i, header.size()) << line;
        rows.push_back(row);
    }
    return rows;
}

// Joins the two columns into the form the expected tables use: "F#/Gb" and "3" give "F#/Gb3". A
// missing column makes at() throw, which fails the test instead of comparing an empty string.
std::string Note(const Fields &row) {
    return row.at("note") + row.at("octave");
}
std::string Reference(const Fields &row) {
    return row.at("reference") + row.at("reference_octave");
}

// The other tests look fields up by these names, so renaming a column here means changing their
// at() calls as well.
TEST(TuningGuideMode, CsvHeader) {
    const GuideRun run = Guide({"--format", "csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              "kind,step,note,octave,reference,reference_octave,interval,note_hz,reference_hz,"
              "cents,deviation_cents,beats_hz,quality");
}

// Beats worked out by hand from the notes' frequencies at A = 440 (equal
// temperament 440 * 2^(k/12); Werckmeister III from its ratios to C):
// F3-A3 |5 * 174.614 - 4 * 220| = 6.93, C4-E4 |5 * 261.626 - 4 * 329.628| =
// 10.38, F3-C4 |3 * 174.614 - 2 * 261.626| = 0.59, A3-E4 |3 * 220 - 2 *
// 329.628| = 0.74, A3-D4 |4 * 220 - 3 * 293.665| = 0.99, H3-E4 |4 * 246.942
// - 3 * 329.628| = 1.12; at 415 F3-A3 6.54; Werckmeister III F3-A3 1.99,
// C4-E4 2.98.
struct HandCase {
    std::string name;
    std::string tuning;
    std::vector<std::string> options;
    // The pair is matched without regard to which note is tuned from the other. The beats are
    // compared as text, so they need exactly two decimals.
    std::string lower, upper, interval, beats;
};

class TuningGuideByHand : public ::testing::TestWithParam<HandCase> {};

TEST_P(TuningGuideByHand, BeatsAsWorkedOut) {
    const HandCase &c = GetParam();
    std::vector<std::string> args = {"--tuning", c.tuning, "--format", "csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const GuideRun run = Guide(args);
    ASSERT_EQ(run.status, 0) << run.err;
    int found = 0;
    for (const Fields &row : Rows(run.out)) {
        // A set ignores direction: F3 tuned from C4 matches the case written as F3, C4. The
        // interval must agree as well.
        const std::set<std::string> pair = {Note(row), Reference(row)};
        if (pair == std::set<std::string>{c.lower, c.upper} && row.at("interval") == c.interval) {
            EXPECT_EQ(row.at("beats_hz"), c.beats) << c.lower << "-" << c.upper;
            ++found;
        }
    }
    // Exactly one row may match, be it a step or a check. Without this count, a guide that left
    // the pair out would pass with nothing compared.
    EXPECT_EQ(found, 1) << run.out;
}

// The equal-415 case and the equal-440 case with --pitch 415 expect the same 6.54, since beats
// scale with the pitch: 6.93 * 415 / 440 = 6.54.
INSTANTIATE_TEST_SUITE_P(
    Guide, TuningGuideByHand,
    ::testing::Values(
        HandCase{"equal_F3_A3", "equal-440", {}, "F3", "A3", "major-third", "6.93"},
        HandCase{"equal_C4_E4", "equal-440", {}, "C4", "E4", "major-third", "10.38"},
        HandCase{"equal_F3_C4", "equal-440", {}, "F3", "C4", "fifth", "0.59"},
        HandCase{"equal_A3_E4", "equal-440", {}, "A3", "E4", "fifth", "0.74"},
        HandCase{"equal_A3_D4", "equal-440", {}, "A3", "D4", "fourth", "0.99"},
        HandCase{"equal_H3_E4", "equal-440", {}, "H3", "E4", "fourth", "1.12"},
        HandCase{"equal_415_F3_A3", "equal-415", {}, "F3", "A3", "major-third", "6.54"},
        HandCase{"equal_pitch_415_F3_A3",
                 "equal-440",
                 {"--pitch", "415"},
                 "F3",
                 "A3",
                 "major-third",
                 "6.54"},
        HandCase{"werckmeister_F3_A3", "werckmeister-3-440", {}, "F3", "A3", "major-third", "1.99"},
        HandCase{"werckmeister_C4_E4", "werckmeister-3-440", {}, "C4", "E4", "major-third", "2.98"},
        HandCase{"equal_C4_octave_C4_E4",
                 "equal-440",
                 {"--bearing", "C4"},
                 "C4",
                 "E4",
                 "major-third",
                 "10.38"},
        // C4-C5: A4-E4 a fourth, |4 * 329.628 - 3 * 440| = 1.49.
        HandCase{"equal_C4_octave_E4_A4",
                 "equal-440",
                 {"--bearing", "C4"},
                 "E4",
                 "A4",
                 "fourth",
                 "1.49"}),
    testing::CaseName<HandCase>);

// --- The plan's rules, for every tuning -------------------------------------

struct Order {
    // Parallel lists: one index describes one step. In kF3Order index 8 is D4 from A3 by a fourth,
    // where the chain returns to A3 after A#/Bb3 and goes the other way round the circle.
    std::vector<std::string> notes, references, intervals;
};

// The fixed order, as the manual documents it.
const Order kF3Order = {
    {"A3", "E4", "H3", "F#/Gb3", "C#/Db4", "G#/Ab3", "D#/Eb4", "A#/Bb3", "D4", "G3", "C4", "F3",
     "F4"},
    {"A4", "A3", "E4", "H3", "F#/Gb3", "C#/Db4", "G#/Ab3", "D#/Eb4", "A3", "D4", "G3", "C4", "F3"},
    {"octave", "fifth", "fourth", "fourth", "fifth", "fourth", "fifth", "fourth", "fourth", "fifth",
     "fourth", "fifth", "octave"}};
// A4 lies inside this octave, so no opening octave down to A3 is needed and the list has 12 steps,
// against 13 from F3. The closing octave is C5 from C4.
const Order kC4Order = {
    {"E4", "H4", "F#/Gb4", "C#/Db4", "G#/Ab4", "D#/Eb4", "A#/Bb4", "D4", "G4", "C4", "F4", "C5"},
    {"A4", "E4", "H4", "F#/Gb4", "C#/Db4", "G#/Ab4", "D#/Eb4", "A4", "D4", "G4", "C4", "C4"},
    {"fourth", "fifth", "fourth", "fourth", "fifth", "fourth", "fifth", "fifth", "fourth", "fifth",
     "fourth", "octave"}};

struct RulesCase {
    std::string name;
    std::string tuning;
    std::string bearing;
};

// Built from the program's own list, so a tuning added there is tested without a change here. The
// bearing suffix keeps the two cases of one tuning apart, as GoogleTest requires distinct names.
std::vector<RulesCase> RulesCases() {
    std::vector<RulesCase> cases;
    for (const TuningListEntry &entry : TuningList())
        for (const std::string bearing : {"F3", "C4"})
            cases.push_back({testing::TestNameOf(entry.name) + "_" + bearing, entry.name, bearing});
    return cases;
}

class TuningGuideRules : public ::testing::TestWithParam<RulesCase> {};

// Replays the guide row by row as a tuner would, keeping the set of notes already tuned, then
// compares the collected steps with the fixed order.
TEST_P(TuningGuideRules, EveryNoteOnceAgainstOneTunedBeforeInTheFixedOrder) {
    const RulesCase &c = GetParam();
    const GuideRun run = Guide({"--tuning", c.tuning, "--bearing", c.bearing, "--format", "csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Fields> rows = Rows(run.out);
    const Order &order = c.bearing == "F3" ? kF3Order : kC4Order;
    // Relies on each listed name ending in a whole-number pitch after its last hyphen:
    // "werckmeister-3-440" gives "440.000". Searching from the front would stop at the hyphen
    // before the 3.
    const std::string pitch = c.tuning.substr(c.tuning.rfind('-') + 1) + ".000";

    // A4 is the given pitch from which the first step is tuned, so it counts as tuned before any
    // row is read.
    std::set<std::string> tuned = {"A4"};
    std::set<std::string> pitchClasses = {"A"};
    std::vector<std::string> notes, references, intervals;
    // Must stop the test here, because front() on an empty vector is undefined.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().at("kind"), "step");
    EXPECT_EQ(Reference(rows.front()), "A4");
    EXPECT_EQ(rows.front().at("reference_hz"), pitch);
    for (const Fields &row : rows) {
        const double deviation = std::stod(row.at("deviation_cents"));
        // Recomputes the word from the printed deviation, with a strict limit: 0.00 is pure, 0.01
        // is already wide and -0.01 narrow.
        const std::string quality = std::abs(deviation) < 0.01 ? "pure"
                                    : deviation > 0.0          ? "wide"
                                                               : "narrow";
        EXPECT_EQ(row.at("quality"), quality) << Note(row) << "-" << Reference(row);
        EXPECT_TRUE(tuned.contains(Reference(row))) << Note(row) << " from " << Reference(row);
        if (row.at("kind") == "check") {
            // A check carries the number of the step it follows: after three steps its number is
            // 3, while the next step is 4. It must also concern the note just tuned, so notes must
            // not be empty by now.
            EXPECT_EQ(row.at("step"), std::to_string(notes.size()));
            EXPECT_EQ(Note(row), notes.back());
            const std::set<std::string> checks = {"major-third", "minor-third", "major-sixth"};
            EXPECT_TRUE(checks.contains(row.at("interval"))) << row.at("interval");
            // A check tunes nothing, so it must not reach the lists or the duplicate test below.
            continue;
        }
        ASSERT_EQ(row.at("kind"), "step");
        EXPECT_EQ(row.at("step"), std::to_string(notes.size() + 1));
        EXPECT_FALSE(tuned.contains(Note(row))) << Note(row) << " tuned twice";
        notes.push_back(Note(row));
        references.push_back(Reference(row));
        intervals.push_back(row.at("interval"));
        tuned.insert(Note(row));
        pitchClasses.insert(row.at("note"));
        if (row.at("interval") == "octave") {
            EXPECT_EQ(row.at("quality"), "pure");
            EXPECT_EQ(row.at("beats_hz"), "0.00");
        }
    }
    // Names are collected without their octave, so F3 and F4 count once. From C4 the steps bring
    // only 11 names, and the A entered at the start makes the twelfth.
    EXPECT_EQ(pitchClasses.size(), 12u);
    EXPECT_EQ(notes, order.notes);
    EXPECT_EQ(references, order.references);
    EXPECT_EQ(intervals, order.intervals);
}

INSTANTIATE_TEST_SUITE_P(Guide, TuningGuideRules, ::testing::ValuesIn(RulesCases()),
                         testing::CaseName<RulesCase>);

// --- Text, and what is refused ----------------------------------------------

TEST(TuningGuideMode, TextNamesTheTuningItsPitchAndTheOctave) {
    const GuideRun run =
        Guide({"--tuning", "werckmeister-3-440", "--pitch", "415", "--bearing", "C4"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              "Tuning by ear: Werckmeister III (1691) (A = 415 Hz), A4 = 415.000 Hz, temperament "
              "octave C4-C5");
    // The leading line break ties the match to the start of a row, so this is step 1, the E4 that
    // opens kC4Order.
    EXPECT_NE(run.out.find("\n1     E4 "), std::string::npos) << run.out;
    EXPECT_TRUE(run.out.ends_with("\nThen the octaves outward from the temperament octave, each "
                                  "pure.\n"))
        << run.out;
}

// A PDF text string: UTF-16 big-endian after a byte order mark, with
// parentheses escaped.
std::string PdfText(std::u16string_view text) {
    // The escape goes between the two bytes of a parenthesis: '(' becomes 00 5C 28, while 'W' is
    // plain 00 57.
    std::string encoded = "\xfe\xff";
    for (const char16_t c : text) {
        encoded += static_cast<char>(c >> 8);
        if (c == u'(' || c == u')')
            encoded += '\\';
        encoded += static_cast<char>(c & 0xFF);
    }
    return encoded;
}

TEST(TuningGuideMode, PdfIsAnA4SheetTitledWithTheTuning) {
    const testing::ScratchFolder work("harmovik-guide-");
    struct Case {
        // The output path must come last, because the test reads the file back from args.back().
        std::vector<std::string> args;
        std::u16string title;
    };
    // The two cases ask for a PDF in different ways: the first only by the .pdf ending of its
    // output, the second by --format pdf with an ending that says nothing.
    for (const Case &c :
         {Case{{"--tuning", "werckmeister-3-440", "--output", (work.path() / "w.pdf").string()},
               u"Werckmeister III (1691)"},
          Case{{"--tuning", "equal-415", "--bearing", "C4", "--format", "pdf", "--output",
                (work.path() / "e.sheet").string()},
               u"Ligesv\u00e6vende stemning"}}) {
        const GuideRun run = Guide(c.args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        const std::string pdf = testing::ReadFileText(c.args.back());
        EXPECT_TRUE(pdf.starts_with("%PDF-1.")) << pdf.substr(0, 16);
        EXPECT_NE(pdf.rfind("%%EOF"), std::string::npos);
        // One page of A4: 595 by 842 points.
        EXPECT_NE(pdf.find("/MediaBox [0 0 595.000000 842.000000]"), std::string::npos);
        // Looks for a second page object by searching on from just past the first. The line break
        // in the pattern keeps the page tree's "/Type /Pages" from matching.
        EXPECT_EQ(pdf.find("/Type /Page\n", pdf.find("/Type /Page\n") + 1), std::string::npos);
        EXPECT_NE(pdf.find("/Title (" + PdfText(c.title) + ")"), std::string::npos);
    }
}

// Covers a real note that is not an offered octave, a lower-case name and an empty value. Writing
// --bearing= joins the value to the option, so even the empty one arrives as its value.
TEST(TuningGuideMode, RefusesAnotherOctave) {
    for (const std::string bearing : {"A4", "f4", ""}) {
        const GuideRun run = Guide({"--bearing=" + bearing});
        EXPECT_EQ(run.status, 2) << bearing;
        // One line break in the error text means one line of message, without a usage text after
        // it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

} // namespace
} // namespace harmovik
