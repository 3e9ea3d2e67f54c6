// Writing a tuning as a Scala pair: exact ratios with their cents and
// nearest 5-limit ratio, a file's own lines when it is unchanged, and the
// save of both files with the scale put back when the mapping fails.
#include "core/builtin_tunings.h"
#include "core/concert_pitch.h"
#include "core/scala_writer.h"
#include "core/temperaments.h"

#include "core/file_io.h"
#include "core/tuning.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"
#include "support/tunings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace harmovik {
namespace {

using testing::kFiveLimit440;
using testing::kFiveLimitScala;
using testing::ReadFileText;
using testing::WriteFileText;

// The pitch lines of a written scale: those after the note count's comment.
std::vector<std::string> PitchLines(const std::string &scale) {
    std::istringstream in(scale);
    std::vector<std::string> lines;
    std::string line;
    int items = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '!')
            continue;
        if (++items > 2)
            lines.push_back(line);
    }
    return lines;
}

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
    for (const int pitch : {440, 415}) {
        FreqTable table;
        table = TableFromMiddleOctave(EqualTemperamentOctave(pitch));
        EXPECT_EQ(RoundTrip(MiddleOf(table), kEqualTemperamentName).middleOctave, MiddleOf(table))
            << pitch;
        for (const Temperament t :
             {Temperament::Just, Temperament::Pythagorean, Temperament::WellTempered}) {
            table = TableFromMiddleOctave(PresetOctave(t, pitch));
            const ScalaTuning back = RoundTrip(MiddleOf(table), TemperamentName(t));
            EXPECT_EQ(back.middleOctave, MiddleOf(table)) << TemperamentName(t) << " " << pitch;
            EXPECT_EQ(back.name, TemperamentName(t));
        }
    }
}

// ---- From the exact pitches --------------------------------------------------

ScalaTuning ExactRoundTrip(const MiddleOctave &octave, const ExactPitches &exact) {
    const ScalaPair pair = WriteScalaTuning(octave, exact, "Written");
    return ReadScalaTuning({"written.scl", pair.scale}, ScalaText{"written.kbm", pair.mapping});
}

// Equal temperament is written in cents, each semitone 100.00000, and its C
// (261.625565301 Hz at A = 440 Hz, as published to nine decimals) tunes it.
TEST(WriteScalaTuningExactly, EqualTemperamentInCentsWithCsNineDecimals) {
    const NamedTuning equal = FindNamedTuning("equal-440").value();
    const ScalaPair pair = WriteScalaTuning(equal.middleOctave, equal.exact, "Lige");
    const std::vector<std::string> lines = PitchLines(pair.scale);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], " 100.00000");
    EXPECT_EQ(lines[3], " 400.00000");
    EXPECT_EQ(lines[6], " 700.00000");
    EXPECT_EQ(lines[10], " 1100.00000");
    EXPECT_EQ(lines[11], " 2/1 ! 1200.00 cents");
    EXPECT_NE(pair.mapping.find("\n60\n261.625565301\n"), std::string::npos) << pair.mapping;
}

// The ratio-defined tunings keep their ratios: the 5-limit scale's own
// 45/32 where the tenths' ratio was 232/165; the pure-fifth tuning, whose C
// (440 x 16/27) has no nine-decimal form, is tuned by its A.
TEST(WriteScalaTuningExactly, RatioDefinedTuningsKeepTheirRatios) {
    const NamedTuning just = FindNamedTuning("just-5-limit-440").value();
    const std::vector<std::string> justLines =
        PitchLines(WriteScalaTuning(just.middleOctave, just.exact, "Ren").scale);
    ASSERT_EQ(justLines.size(), 12u);
    EXPECT_EQ(justLines[0], " 16/15 ! 111.73 cents");
    EXPECT_EQ(justLines[5], " 45/32 ! 590.22 cents");
    EXPECT_EQ(justLines[10], " 15/8 ! 1088.27 cents");

    const NamedTuning pure = FindNamedTuning("pythagorean-pure-415").value();
    const ScalaPair pair = WriteScalaTuning(pure.middleOctave, pure.exact, "Pyt");
    EXPECT_EQ(PitchLines(pair.scale)[3].substr(0, 7), " 81/64 ");
    EXPECT_NE(pair.mapping.find("\n69\n415.000000000\n"), std::string::npos) << pair.mapping;
    // E is exactly 311.25 Hz, halfway between two tenths: it reads back to
    // the same even 3112.
    EXPECT_EQ(ExactRoundTrip(pure.middleOctave, pure.exact).middleOctave[4], 3112);
}

// Every tuning by name reads back to the same tenths and to its exact
// pitches within 0.0001 cent; E of werckmeister-3-415 among them, 311.25 Hz,
// exactly halfway between two tenths, which its cents above an irrational C
// can only approach (the table rounds it to the even 3112).
TEST(WriteScalaTuningExactly, EveryNamedTuningReadsBackToItsTenthsAndPitches) {
    for (const TuningListEntry &entry : TuningList()) {
        const NamedTuning tuning = FindNamedTuning(entry.name).value();
        const ScalaPair pair = WriteScalaTuning(tuning.middleOctave, tuning.exact, "Written");
        const ScalaTuning back =
            ReadScalaTuning({"written.scl", pair.scale}, ScalaText{"written.kbm", pair.mapping});
        EXPECT_EQ(back.middleOctave, tuning.middleOctave) << entry.name;
        for (std::size_t p = 0; p < 12; ++p)
            EXPECT_NEAR(1200.0 * std::log2(back.exact[p].hertz / tuning.exact[p].hertz), 0.0,
                        0.0001)
                << entry.name << ", pitch class " << p;
        if (entry.name == "werckmeister-3-415") {
            EXPECT_EQ(tuning.middleOctave[4], 3112);
            EXPECT_NE(pair.scale.find("cents elsewhere"), std::string::npos)
                << "written from its exact pitches";
        }
    }
}

// Moved to 442 or 431.3 Hz, the table's own rescaling can leave a note a
// tenth from its exact pitch rounded (equal temperament's C# at 442: the
// table's 278.4 Hz, the exact 278.46): the file gives back the boxes'
// tenths all the same, and exact pitches within the tenths' two roundings
// (0.05 Hz moved by the pitch, and 0.05 Hz again).
TEST(WriteScalaTuningExactly, AConcertPitchReadsBackToTheBoxesTenths) {
    for (const TuningListEntry &entry : TuningList()) {
        const NamedTuning tuning = FindNamedTuning(entry.name).value();
        for (const Tenths pitch : {Tenths{4420}, Tenths{4313}}) {
            const MiddleOctave octave = RescaleToConcertPitch(tuning.middleOctave, pitch);
            const ExactPitches exact =
                ConcertPitchExactPitches(tuning.middleOctave, tuning.exact, pitch);
            const ScalaTuning back = ExactRoundTrip(octave, exact);
            EXPECT_EQ(back.middleOctave, octave) << entry.name << " at " << pitch;
            for (std::size_t p = 0; p < 12; ++p)
                EXPECT_NEAR(back.exact[p].hertz, exact[p].hertz, 0.11)
                    << entry.name << " at " << pitch << ", pitch class " << p;
        }
    }
}

// Every positive value a file may give a middle-octave note (up to
// 536870911 tenths, whose octave two up still fits 32 bits) is written and
// read back exactly, however large the ratio's terms get.
TEST(WriteScalaTuning, HandEditedTablesReadBackExactly) {
    const MiddleOctave tables[] = {
        {1, 7, 536870911, 2, 3, 5, 11, 13, 17, 19, 23, 29},
        {536870911, 1, 536870910, 7, 268435456, 3, 536870911, 9, 4400, 11, 12, 13},
        {536870910, 536870911, 536870909, 536870907, 536870893, 536870851, 536870843, 536870827,
         536870813, 536870807, 536870761, 536870753},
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
    const ScalaPair pair = WriteScalaTuning(kFiveLimit440, "Just");
    // A ratio that is 5-limit itself needs no hint; 232/165 gets one.
    EXPECT_EQ(pair.scale, "! Twelve notes as exact ratios to C; the keyboard mapping beside this "
                          "file tunes C.\n"
                          "Just\n 12\n!\n"
                          " 16/15 ! 111.73 cents\n"
                          " 9/8 ! 203.91 cents\n"
                          " 6/5 ! 315.64 cents\n"
                          " 5/4 ! 386.31 cents\n"
                          " 4/3 ! 498.04 cents\n"
                          " 232/165 ! 589.99 cents, 45/32 -0.23\n"
                          " 3/2 ! 701.96 cents\n"
                          " 8/5 ! 813.69 cents\n"
                          " 5/3 ! 884.36 cents\n"
                          " 9/5 ! 1017.60 cents\n"
                          " 15/8 ! 1088.27 cents\n"
                          " 2/1 ! 1200.00 cents\n");
    EXPECT_EQ(pair.mapping, "! Keys 60 to 71 play the twelve notes of the scale, key 60 (C) at "
                            "264.000000000 Hz.\n"
                            "! Map size\n12\n"
                            "! First and last key retuned\n0\n127\n"
                            "! Key that plays degree 0\n60\n"
                            "! Key whose frequency is given, and that frequency in Hz\n60\n"
                            "264.000000000\n"
                            "! Degree of the formal octave\n12\n"
                            "! Degrees of the twelve keys from the key of degree 0 on\n"
                            "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n");
}

// The pitch lines of the built-in tunings: "Ren" at 440 is near the 5-limit
// ratios of just intonation everywhere but A, which lies 1.97 cents above
// 5/3; equal temperament and the well-tempered table are near none.
TEST(WriteScalaTuning, NamesTheNearestFiveLimitRatioOfEachPitch) {
    FreqTable table;
    table = TableFromMiddleOctave(PresetOctave(Temperament::Just, 440));
    const std::vector<std::string> ren = PitchLines(WriteScalaTuning(MiddleOf(table), "Ren").scale);
    EXPECT_EQ(ren, (std::vector<std::string>{
                       " 2782/2637 ! 92.67 cents, 135/128 +0.49",
                       " 989/879 ! 204.13 cents, 9/8 +0.22",
                       " 1055/879 ! 315.97 cents, 6/5 +0.33",
                       " 3296/2637 ! 386.18 cents, 5/4 -0.13",
                       " 3517/2637 ! 498.54 cents, 4/3 +0.49",
                       " 3709/2637 ! 590.56 cents, 45/32 +0.34",
                       " 3956/2637 ! 702.17 cents, 3/2 +0.22",
                       " 4121/2637 ! 772.92 cents, 25/16 +0.29",
                       " 4400/2637 ! 886.33 cents",
                       " 521/293 ! 996.46 cents, 16/9 +0.37",
                       " 4945/2637 ! 1088.49 cents, 15/8 +0.22",
                       " 2/1 ! 1200.00 cents",
                   }));
    for (const int pitch : {440, 415}) {
        table = TableFromMiddleOctave(EqualTemperamentOctave(pitch));
        for (const std::string &line : PitchLines(WriteScalaTuning(MiddleOf(table), "").scale))
            EXPECT_EQ(line.find(','), std::string::npos) << pitch << line;
        table = TableFromMiddleOctave(PresetOctave(Temperament::WellTempered, pitch));
        for (const std::string &line : PitchLines(WriteScalaTuning(MiddleOf(table), "").scale))
            EXPECT_EQ(line.find(','), std::string::npos) << pitch << line;
    }
}

TEST(NearestFiveLimitRatio, WithinSevenTenthsOfACent) {
    const struct {
        long double cents;
        std::optional<ScalaRatio> ratio;
        double distance;
    } cases[] = {
        {386.0L, ScalaRatio{5, 4}, -0.3137},
        {702.6L, ScalaRatio{3, 2}, 0.6450},
        {701.2L, std::nullopt, 0}, // 0.755 below 3/2
        {0.0L, ScalaRatio{1, 1}, 0},
        {-386.0L, ScalaRatio{4, 5}, 0.3137},
        {2400.5L, ScalaRatio{4, 1}, 0.5},
        {21.5L, ScalaRatio{81, 80}, -0.0063}, // the syntonic comma
        {611.0L, std::nullopt, 0},            // 0.73 below 729/512
        {611.5L, ScalaRatio{729, 512}, -0.2300},
        {12000.0L, std::nullopt, 0}, // beyond 729/1
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<double>(c.cents));
        const std::optional<FiveLimitNeighbour> near = NearestFiveLimitRatio(c.cents);
        ASSERT_EQ(near.has_value(), c.ratio.has_value());
        if (!near)
            continue;
        EXPECT_EQ(near->ratio, *c.ratio);
        EXPECT_NEAR(near->distanceCents, c.distance, 1e-3);
    }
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
        EXPECT_EQ(RoundTrip(kFiveLimit440, c.given).name, c.readBack) << c.given;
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
        MiddleOctave octave = kFiveLimit440;
        octave[static_cast<std::size_t>(c.pitchClass)] = c.value;
        try {
            WriteScalaTuning(octave, "x");
            ADD_FAILURE() << c.message;
        } catch (const ScalaError &e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.reason(), ScalaReason::NoteNotPositive);
            EXPECT_EQ(e.problem().key, 60 + c.pitchClass);
            EXPECT_EQ(e.problem().tenths, c.value);
        }
    }
}

// --- A file's own lines ---------------------------------------------------

TEST(WriteScalaTuning, AnUnchangedScaleKeepsItsOwnLines) {
    const std::string scale = "! five.scl\nFive-limit\n12\n16/15\n9/8 D\n6/5\n5/4!E\n4/3\n45/32\n"
                              "3/2\n\n8/5\n5/3\n9/5\n15/8\n2/1!Low_C3=131.4\n";
    const ScalaTuning read = ReadScalaTuning({"five.scl", scale}, std::nullopt);
    const ScalaPair pair = WriteScalaTuning(read.middleOctave, read.name, read.scale, read.mapping);
    EXPECT_EQ(
        PitchLines(pair.scale),
        (std::vector<std::string>{" 16/15", " 9/8 D", " 6/5", " 5/4!E", " 4/3", " 45/32", " 3/2",
                                  " 8/5", " 5/3", " 9/5", " 15/8", " 2/1!Low_C3=131.4"}));
    const ScalaTuning back =
        ReadScalaTuning({"back.scl", pair.scale}, ScalaText{"back.kbm", pair.mapping});
    EXPECT_EQ(back.middleOctave, read.middleOctave);
    EXPECT_EQ(back.name, "Five-limit");
    // The scale came alone: the mapping says what that meant.
    const KeyboardMapping mapping = ReadKeyboardMapping({"back.kbm", pair.mapping});
    EXPECT_EQ(mapping.size, 0);
    EXPECT_EQ(mapping.middleKey, 60);
    EXPECT_EQ(mapping.referenceKey, 69);
    EXPECT_EQ(mapping.frequency.text, "440.0");
}

TEST(WriteScalaTuning, AnUnchangedMappingKeepsItsValues) {
    const std::string kbm = "! seven.kbm\n12\n0\n127\n60\n69\n415.000000\n7\n0\n0\n1\n1\n2\n3\n"
                            "3\n4\n4\n5\n5\n6\n";
    const ScalaTuning read =
        ReadScalaTuning({"diatonic.scl", "Diatonic\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n"},
                        ScalaText{"seven.kbm", kbm});
    const ScalaPair pair = WriteScalaTuning(read.middleOctave, read.name, read.scale, read.mapping);
    EXPECT_EQ(PitchLines(pair.scale).size(), 7u);
    const KeyboardMapping mapping = ReadKeyboardMapping({"back.kbm", pair.mapping});
    EXPECT_EQ(mapping.size, 12);
    EXPECT_EQ(mapping.frequency.text, "415.000000");
    EXPECT_EQ(mapping.formalOctaveDegree, 7);
    EXPECT_EQ(mapping.degrees, read.mapping->degrees);
    EXPECT_EQ(
        ReadScalaTuning({"back.scl", pair.scale}, ScalaText{"back.kbm", pair.mapping}).middleOctave,
        read.middleOctave);
}

TEST(WriteScalaTuning, AChangedTuningIsWrittenAsExactRatios) {
    const ScalaTuning read = ReadScalaTuning({"just.scl", kFiveLimitScala}, std::nullopt);
    MiddleOctave changed = read.middleOctave;
    changed[11] = 5000;
    const ScalaPair pair = WriteScalaTuning(changed, read.name, read.scale, read.mapping);
    EXPECT_EQ(pair.scale, WriteScalaTuning(changed, read.name).scale);
    EXPECT_EQ(PitchLines(pair.scale)[5], " 232/165 ! 589.99 cents, 45/32 -0.23");
}

// --- Saving both files ------------------------------------------------------

class SaveScalaPairTest : public ::testing::Test {
protected:
    const testing::ScratchFolder scratch_{"harmovik-scala-save-"};
    const std::filesystem::path &folder_ = scratch_.path();
    const ScalaPair pair_ = WriteScalaTuning(kFiveLimit440, "Just");
};

TEST_F(SaveScalaPairTest, WritesBothFiles) {
    WriteFileText(folder_ / "mine.scl", "old scale");
    WriteFileText(folder_ / "mine.kbm", "old mapping");
    SaveScalaPair(folder_ / "mine.scl", folder_ / "mine.kbm", pair_);
    EXPECT_EQ(ReadFileText(folder_ / "mine.scl"), pair_.scale);
    EXPECT_EQ(ReadFileText(folder_ / "mine.kbm"), pair_.mapping);
}

// A folder where the mapping should go cannot be replaced by a file.
TEST_F(SaveScalaPairTest, PutsTheOldScaleBackWhenTheMappingFails) {
    const std::string old = std::string("! old\nOld\n12\n\xE9\0\n", 17);
    WriteFileText(folder_ / "mine.scl", old);
    std::filesystem::create_directory(folder_ / "mine.kbm");
    EXPECT_THROW(SaveScalaPair(folder_ / "mine.scl", folder_ / "mine.kbm", pair_), FileError);
    EXPECT_EQ(ReadFileText(folder_ / "mine.scl"), old);
    EXPECT_TRUE(std::filesystem::is_directory(folder_ / "mine.kbm"));
}

TEST_F(SaveScalaPairTest, RemovesANewScaleWhenTheMappingFails) {
    std::filesystem::create_directory(folder_ / "new.kbm");
    EXPECT_THROW(SaveScalaPair(folder_ / "new.scl", folder_ / "new.kbm", pair_), FileError);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "new.scl"));
}

} // namespace
} // namespace harmovik
