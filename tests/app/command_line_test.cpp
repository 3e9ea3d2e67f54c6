// The display-free modes through the command line's own streams: the
// arguments as a shell passes them, what is printed, the exit status and
// every file left in a working folder of the test's own.
#include "app/command_line.h"
#include "core/builtin_tunings.h"
#include "core/midi_file.h"
#include "core/mts.h"
#include "core/phrases.h"
#include "core/scala.h"
#include "core/temperaments.h"
#include "core/tone.h"
#include "core/wav.h"
#include "support/case_names.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"
#include "support/tunings.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace harmovik {
namespace {

namespace fs = std::filesystem;
using harmovik::testing::Bytes;
using harmovik::testing::Hex;
using harmovik::testing::ReadFileBytes;
using harmovik::testing::ReadFileText;
using harmovik::testing::WriteFileText;
using Args = std::vector<std::string>;
using harmovik::testing::CaseName;

// The arguments as a shell passes them: the program's name first.
std::vector<const char *> Argv(const Args &args) {
    std::vector<const char *> argv = {"harmovik"};
    for (const std::string &arg : args)
        argv.push_back(arg.c_str());
    return argv;
}

// `args`, then `more`.
Args Then(Args args, const Args &more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The cases of a table are named for what they show (CaseName); GoogleTest's
// messages show that name rather than the case's bytes.
template <typename Case>
requires requires(const Case &c) {
    c.name;
}
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

struct CommandRun {
    int status = -1;
    std::string out, err;
};

// Each test runs in a fresh working folder, so it sees every file a mode
// leaves there.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(work_.path());
    }
    void TearDown() override { fs::current_path(previous_); }

    static CommandRun run(const Args &args) {
        const std::vector<const char *> argv = Argv(args);
        std::ostringstream out, err;
        const int status =
            RunDisplayFreeCommand(static_cast<int>(argv.size()), argv.data(), out, err);
        return {status, out.str(), err.str()};
    }

    std::set<std::string> files() const { return work_.names(); }

    const testing::ScratchFolder work_{"harmovik-cli-"};
    fs::path previous_;
};

FreqTable Builtin(std::string_view name) {
    const auto table = BuiltinTuningTable(name);
    if (!table)
        throw std::invalid_argument("no built-in tuning " + std::string(name));
    return *table;
}

ExactPitches Exact(std::string_view name) {
    const auto tuning = FindNamedTuning(name);
    if (!tuning)
        throw std::invalid_argument("no tuning " + std::string(name));
    return tuning->exact;
}

Bytes Wav(Phrase (*phrase)(const PhraseSettings &), PhraseSettings settings, const FreqTable &table,
          int keyOffset) {
    return WavFile(RenderPhrase(phrase(settings), table, keyOffset));
}

Bytes AsBytes(const std::string &text) {
    return {text.begin(), text.end()};
}

// Which command lines go to a display-free mode rather than to the window.
TEST(IsDisplayFreeCommand, AModeAnywhereInTheArguments) {
    struct Case {
        Args args;
        bool displayFree;
    };
    for (const Case &c :
         {Case{{"--render", "triad"}, true}, Case{{"a.scl", "--render=scale"}, true},
          Case{{"--help", "--render"}, true}, Case{{}, false}, Case{{"a.scl", "a.kbm"}, false},
          Case{{"--help"}, false}, Case{{"--renders"}, false}, Case{{"-render"}, false},
          Case{{"-platform", "offscreen"}, false}, Case{{"--help-all"}, false},
          Case{{"--version"}, false},
          // An option only a mode takes: refused there, with the modes.
          Case{{"--pitch", "442"}, true}, Case{{"a.scl", "--key=D"}, true},
          Case{{"--output", "x.wav"}, true}}) {
        const std::vector<const char *> argv = Argv(c.args);
        EXPECT_EQ(IsDisplayFreeCommand(static_cast<int>(argv.size()), argv.data()), c.displayFree)
            << ::testing::PrintToString(c.args);
    }
}

// --- Writing -------------------------------------------------------------

struct WrittenCase {
    const char *name;
    Args args; // besides --output out.wav
    Phrase (*phrase)(const PhraseSettings &);
    PhraseSettings settings;
    const char *tuning;
    int keyOffset;       // the bar's: H -1 and A#/Bb -2 below C, the others above
    std::size_t samples; // from the chords' lengths, by hand
};

class CommandLineWrites : public CommandLineTest,
                          public ::testing::WithParamInterface<WrittenCase> {};

TEST_P(CommandLineWrites, ThePhraseAsTheCoreRendersIt) {
    const WrittenCase &c = GetParam();
    const CommandRun result = run(Then({"--output", "out.wav"}, c.args));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(files(), std::set<std::string>{"out.wav"});

    const Bytes file = ReadFileBytes("out.wav");
    const auto image = ParseWavImage(file);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->data.size(), c.samples);
    EXPECT_TRUE(file == Wav(c.phrase, c.settings, Builtin(c.tuning), c.keyOffset));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineWrites,
    ::testing::Values(
        WrittenCase{"CadenceByDefault",
                    {"--render", "cadence"},
                    CadencePhrase,
                    {60, 50},
                    "equal-440",
                    0,
                    100045},
        WrittenCase{"TriadJust415InH",
                    {"--render", "triad", "--tuning", "just-415", "--key", "H"},
                    TriadPhrase,
                    {60, 50},
                    "just-415",
                    -1,
                    27562},
        WrittenCase{"CadenceInBbJoinedForm",
                    {"--render=cadence", "--tuning=well-tempered-415", "--key=A#/Bb",
                     "--volume=127", "--length=100"},
                    CadencePhrase,
                    {127, 100},
                    "well-tempered-415",
                    -2,
                    200098},
        WrittenCase{"ScaleSilentAndShortestInFsharp",
                    {"--length", "1", "--volume", "0", "--render", "scale", "--key", "F#/Gb"},
                    ScalePhrase,
                    {0, 1},
                    "equal-440",
                    6,
                    990},
        WrittenCase{"TriadOddSampleCount",
                    {"--render", "triad", "--length", "1", "--tuning", "pythagorean-440"},
                    TriadPhrase,
                    {60, 1},
                    "pythagorean-440",
                    0,
                    551},
        WrittenCase{"LengthZeroHasNoSamples",
                    {"--render", "cadence", "--length", "0"},
                    CadencePhrase,
                    {60, 0},
                    "equal-440",
                    0,
                    0},
        WrittenCase{"PitchOfTheTuningItselfChangesNothing",
                    {"--render", "triad", "--tuning", "just-415", "--pitch", "415.0"},
                    TriadPhrase,
                    {60, 50},
                    "just-415",
                    0,
                    27562}),
    CaseName<WrittenCase>);

// Keys as musicians write them reach the same transposition as the bar.
struct WrittenKeyCase {
    const char *name;
    const char *key;
    int keyOffset;
};

class CommandLineKeys : public CommandLineTest,
                        public ::testing::WithParamInterface<WrittenKeyCase> {};

TEST_P(CommandLineKeys, TransposeAsTheBarDoes) {
    const CommandRun result =
        run({"--render", "triad", "--length", "2", "--key", GetParam().key, "--output", "-"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(AsBytes(result.out) ==
                Wav(TriadPhrase, {60, 2}, Builtin("equal-440"), GetParam().keyOffset));
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, CommandLineKeys,
    ::testing::Values(WrittenKeyCase{"Bb", "Bb", -2}, WrittenKeyCase{"lowerCaseFlat", "bb", -2},
                      WrittenKeyCase{"FlatSign", "B\u266D", -2},
                      WrittenKeyCase{"DisplayFormLowerCase", "a#/bb", -2},
                      WrittenKeyCase{"lowerCaseH", "h", -1}, WrittenKeyCase{"Db", "Db", 1},
                      WrittenKeyCase{"SharpSign", "F\u266F", 6}, WrittenKeyCase{"G", "g", 7},
                      WrittenKeyCase{"DanishFis", "fis", 6},
                      WrittenKeyCase{"DanishEsInCapitals", "ES", 3},
                      WrittenKeyCase{"DanishAis", "Ais", -2}),
    CaseName<WrittenKeyCase>);

// The suffix .mid, in any case, or --format chooses a MIDI file; --format
// wins over the suffix, and standard output takes WAV unless it says mid.
struct FormatCase {
    const char *name;
    Args args;        // besides --render triad --key D
    const char *file; // where the output goes; null: standard output
    bool midi;
};

class CommandLineFormats : public CommandLineTest,
                           public ::testing::WithParamInterface<FormatCase> {};

TEST_P(CommandLineFormats, FollowTheSuffixUnlessOneIsNamed) {
    const FormatCase &c = GetParam();
    const CommandRun result = run(Then({"--render", "triad", "--key", "D"}, c.args));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const Bytes written = c.file ? ReadFileBytes(c.file) : AsBytes(result.out);
    const Phrase triad = TriadPhrase({60, 50});
    const FreqTable table = Builtin("equal-440");
    const Bytes expected = c.midi ? PhraseAsMidiFile(triad, Exact("equal-440"), 2)
                                  : WavFile(RenderPhrase(triad, table, 2));
    EXPECT_TRUE(written == expected);
    const std::string magic(written.begin(),
                            written.begin() + std::min<std::size_t>(4, written.size()));
    EXPECT_EQ(magic, c.midi ? "MThd" : "RIFF");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineFormats,
    ::testing::Values(
        FormatCase{"MidSuffix", {"--output", "t.mid"}, "t.mid", true},
        FormatCase{"MidSuffixUpperCase", {"--output", "T.MID"}, "T.MID", true},
        FormatCase{"WavSuffix", {"--output", "t.wav"}, "t.wav", false},
        FormatCase{"OtherSuffixAsFormatSays",
                   {"--format", "wav", "--output", "t.midi.bak"},
                   "t.midi.bak",
                   false},
        FormatCase{"AnySuffixAsFormatSays", {"--format=mid", "--output", "a.flac"}, "a.flac", true},
        FormatCase{
            "FormatWinsOverTheSuffix", {"--format", "wav", "--output", "t.mid"}, "t.mid", false},
        FormatCase{"MidiToStandardOutput", {"--format=mid", "--output", "-"}, nullptr, true},
        FormatCase{"WavToStandardOutput", {"--output", "-"}, nullptr, false}),
    CaseName<FormatCase>);

// A mapping that puts A at 1 Hz leaves the triad's three keys (C 0.6 Hz,
// E 0.8 Hz, G 0.9 Hz) below the standard's 8.1758 Hz: the MIDI file sets
// them to its lowest and says so, as --export-mts does. A WAV file has no
// such limit.
TEST_F(CommandLineTest, AMidiFileTellsTheKeysSetToTheStandardsEnds) {
    WriteFileText("five-limit.scl", testing::kFiveLimitScala);
    WriteFileText("low.kbm", "0\n0\n127\n60\n69\n1.0\n0\n");
    const Args low = {"--render", "triad", "--scale", "five-limit.scl", "--mapping", "low.kbm"};
    CommandRun result = run(Then(low, {"--output", "low.mid"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "harmovik: 3 keys lie beyond the range of the MIDI Tuning Standard "
                          "(8.1758 to 13289.7 Hz) and were set to its ends\n");
    EXPECT_TRUE(files().contains("low.mid"));
    result = run(Then(low, {"--output", "low.wav"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    result = run({"--render", "triad", "--output", "equal.mid"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

// The .syx file of a tuning, and what the program says about it.
struct MtsCase {
    const char *name;
    Args args; // besides --export-mts --output t.syx
    const char *tuning;
    const char *title;     // the name the file carries
    std::size_t size;      // 408: the bulk dump; 441: and the 33-byte Scale/Octave message
    const char *nameBytes; // bytes 6 to 21, by hand
    std::string err;
};

class CommandLineExportsMts : public CommandLineTest,
                              public ::testing::WithParamInterface<MtsCase> {};

TEST_P(CommandLineExportsMts, TheTuningForASynthesizer) {
    const MtsCase &c = GetParam();
    const CommandRun result = run(Then({"--export-mts", "--output", "t.syx"}, c.args));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    const Bytes file = ReadFileBytes("t.syx");
    EXPECT_EQ(file.size(), c.size);
    EXPECT_TRUE(file == BuildMtsFile(Exact(c.tuning), c.title).bytes);
    ASSERT_GE(file.size(), 22u);
    EXPECT_EQ(std::string(file.begin() + 6, file.begin() + 22), c.nameBytes);
}

const std::string kLowestKeyClamped = "harmovik: 1 key lies beyond the range of the MIDI Tuning "
                                      "Standard (8.1758 to 13289.7 Hz) and was set to its end\n";
const std::string kScaleOctaveLeftOut =
    "harmovik: the Scale/Octave Tuning message is left out: a note lies more than 100 cents "
    "from equal temperament at A = 440 Hz\n";

// Key 0 is the middle C over 32: equal temperament's 261.626 / 32 = 8.1758
// Hz is exactly the standard's lowest key, 248.7 / 32 = 7.77 Hz in just
// intonation at 415 lies below it; 262.2 / 32 = 8.19 Hz in the
// well-tempered tuning is above it.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineExportsMts,
                         ::testing::Values(MtsCase{"EqualTemperament",
                                                   {},
                                                   "equal-440",
                                                   "Ligesvævende stemning",
                                                   441,
                                                   "Ligesvaevende st",
                                                   ""},
                                           MtsCase{"At415TheScaleOctaveMessageIsLeftOut",
                                                   {"--tuning", "just-415"},
                                                   "just-415",
                                                   "Ren stemning",
                                                   408,
                                                   "Ren stemning    ",
                                                   kLowestKeyClamped + kScaleOctaveLeftOut},
                                           MtsCase{"WellTemperedNothingToSay",
                                                   {"--tuning=well-tempered-440"},
                                                   "well-tempered-440",
                                                   "\"Wohltemperiert\" stemning",
                                                   441,
                                                   "\"Wohltemperiert\"",
                                                   ""}),
                         CaseName<MtsCase>);

// The names --tuning takes for the window's eight tunings.
const std::vector<std::string> kWindowTuningNames = {
    "equal-440",       "equal-415",       "just-440",          "just-415",
    "pythagorean-440", "pythagorean-415", "well-tempered-440", "well-tempered-415"};

// Every name --tuning takes, one a line, the name first and then the title
// with the concert pitch: the window's eight, then the eleven historical
// temperaments at 440 and 415 (the names as the library's table gives them),
// to standard output or to --output.
TEST_F(CommandLineTest, ListTuningsPrintsEveryNameWithItsTitle) {
    const Args names = Then(kWindowTuningNames,
                            {"meantone-quarter-440", "meantone-quarter-415", "meantone-sixth-440",
                             "meantone-sixth-415",   "werckmeister-3-440",   "werckmeister-3-415",
                             "kirnberger-2-440",     "kirnberger-2-415",     "kirnberger-3-440",
                             "kirnberger-3-415",     "vallotti-440",         "vallotti-415",
                             "young-1799-440",       "young-1799-415",       "kellner-440",
                             "kellner-415",          "lehman-440",           "lehman-415",
                             "pythagorean-pure-440", "pythagorean-pure-415", "just-5-limit-440",
                             "just-5-limit-415"});
    // The titles in a column after the longest name and two blanks.
    const std::map<std::string, std::string> titles = {
        {"equal-440", "Ligesvævende stemning, A = 440 Hz"},
        {"equal-415", "Ligesvævende stemning, A = 415 Hz"},
        {"just-440", "Ren stemning, A = 440 Hz"},
        {"pythagorean-415", "Pytagoræisk stemning, A = 415 Hz"},
        {"well-tempered-440", "\"Wohltemperiert\" stemning, A = 440 Hz"},
        {"meantone-quarter-440", "Middeltone, 1/4 komma, A = 440 Hz"},
        {"werckmeister-3-415", "Werckmeister III (1691), A = 415 Hz"},
        {"kirnberger-3-440", "Kirnberger III (1779), A = 440 Hz"}};
    CommandRun result = run({"--list-tunings"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(files().empty());
    std::istringstream lines(result.out);
    std::string line;
    std::size_t count = 0;
    for (; std::getline(lines, line); ++count) {
        ASSERT_LT(count, names.size()) << line;
        const std::string &name = names[count];
        EXPECT_EQ(line.substr(0, name.size() + 1), name + " ") << line;
        EXPECT_GT(line.size(), 22u) << line;
        EXPECT_EQ(line.find_first_not_of(' ', name.size()), 22u) << line;
        if (const auto title = titles.find(name); title != titles.end()) {
            EXPECT_EQ(line.substr(22), title->second);
        }
    }
    EXPECT_EQ(count, 30u);

    const std::string printed = result.out;
    result = run({"--list-tunings", "--output=tunings.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFileText("tunings.txt"), printed);
}

TEST_F(CommandLineTest, DashWritesTheSameFileToStandardOutput) {
    const CommandRun result = run({"--render", "triad", "--key", "G", "--output", "-"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(AsBytes(result.out) == Wav(TriadPhrase, {60, 50}, Builtin("equal-440"), 7));
    EXPECT_TRUE(files().empty());
}

TEST_F(CommandLineTest, AnExistingFileIsReplacedWhole) {
    WriteFileText("out.wav", std::string(300000, 'x'));
    const CommandRun result = run({"--render", "triad", "--length", "1", "--output", "out.wav"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(ReadFileBytes("out.wav") == Wav(TriadPhrase, {60, 1}, Builtin("equal-440"), 0));
    EXPECT_EQ(files(), std::set<std::string>{"out.wav"});
}

TEST_F(CommandLineTest, HelpListsEveryModeOptionTuningPhraseAndKey) {
    for (const Args &args :
         {Args{"--render", "--help"}, Args{"--render", "triad", "--output", "out.wav", "--help"},
          Args{"--help", "--render=nonsense"}, Args{"-h", "--render"}}) {
        const CommandRun result = run(args);
        EXPECT_EQ(result.status, 0) << args.back();
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, HelpText());
    }
    const std::string help = HelpText();
    for (const char *word : {"--render",
                             "--output",
                             "--tuning",
                             "--scale",
                             "--mapping",
                             "--pitch",
                             "--key",
                             "--volume",
                             "--length",
                             "--help",
                             "0-127",
                             "0-100",
                             "(default 60)",
                             "(default 50)",
                             "100.0",
                             "1000.0",
                             "scale ",
                             "triad ",
                             "cadence ",
                             " C C# Db D D# Eb E F F# Gb G G# Ab A A# Bb H,",
                             " F#/Gb ",
                             " D#/Eb ",
                             " C#/Db ",
                             " H ",
                             " A#/Bb ",
                             " G#/Ab ",
                             " G\n",
                             "write H or Bb",
                             "SCALE.scl",
                             "MAPPING.kbm",
                             "--help-all",
                             "--version",
                             " cis des dis es fis ges gis as ais;"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // One text: one usage, and each of the help's own options listed once.
    const auto count = [&](const std::string &text) {
        std::size_t n = 0;
        for (std::size_t at = help.find(text); at != std::string::npos;
             at = help.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Usage:"), 1u);
    for (const char *entry : {"\n  --help, -h ", "\n  --help-all ", "\n  --version, -v "})
        EXPECT_EQ(count(entry), 1u) << entry;
    // --help-all is the same text with the toolkit's options after it.
    const std::string all = HelpAllText();
    EXPECT_EQ(all.substr(0, help.size()), help);
    for (const char *word : {"\n  -platform NAME ", "\n  -style STYLE ", "\n  -reverse "})
        EXPECT_NE(all.find(word, help.size()), std::string::npos) << word;
    for (const std::string &name : kWindowTuningNames)
        EXPECT_NE(help.find(name), std::string::npos) << name;
    // A new phrase is in the help by its row: a line with its id, then its summary.
    for (const PhraseKind &kind : kPhraseKinds) {
        const std::size_t at = help.find(std::string(kind.summary));
        ASSERT_NE(at, std::string::npos) << kind.id;
        const std::size_t lineStart = help.rfind('\n', at) + 1;
        const std::string line = help.substr(lineStart, at - lineStart);
        EXPECT_EQ(line.find_first_not_of(' '), line.find(std::string(kind.id) + ' ')) << line;
    }
    EXPECT_TRUE(files().empty()) << "help writes no file";
}

// A stream that takes nothing, as a full disk or a closed pipe.
class RefusingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char *, std::streamsize) override { return 0; }
};

TEST(PrintText, AFailedWriteEndsWithStatusOneAndOneLine) {
    RefusingBuffer refusing;
    std::ostream full(&refusing);
    std::ostringstream err;
    EXPECT_EQ(PrintText(full, err, VersionText("1.2"), "the version"), 1);
    EXPECT_EQ(err.str(), "harmovik: standard output: the version could not be written\n");

    std::ostringstream out, quiet;
    EXPECT_EQ(PrintText(out, quiet, VersionText("1.2"), "the version"), 0);
    EXPECT_EQ(out.str(), "harmovik 1.2\n");
    EXPECT_EQ(quiet.str(), "");
}

TEST(RunDisplayFreeCommand, HelpThatCannotBeWrittenEndsWithStatusOne) {
    RefusingBuffer refusing;
    std::ostream full(&refusing);
    std::ostringstream err;
    const Args args = {"--render", "--help"};
    const std::vector<const char *> argv = Argv(args);
    EXPECT_EQ(RunDisplayFreeCommand(static_cast<int>(argv.size()), argv.data(), full, err), 1);
    EXPECT_EQ(err.str(), "harmovik: standard output: the help could not be written\n");
}

// The manual page is written by hand; every option of every mode, the
// tuning options and every phrase must be in it.
TEST(ManualPage, NamesEveryModeOptionAndPhrase) {
    const std::string page = ReadFileText(HARMOVIK_MANUAL_PAGE);
    ASSERT_FALSE(page.empty()) << HARMOVIK_MANUAL_PAGE;
    const auto roff = [](std::string_view option) { // "--key" as the page spells it
        std::string text;
        for (const char c : option)
            text += c == '-' ? std::string("\\-") : std::string(1, c);
        return text;
    };
    std::vector<std::string> names = {roff("--output"), roff("--tuning"), roff("--scale"),
                                      roff("--mapping"), roff("--pitch")};
    for (const cli::Mode &mode : cli::Modes()) {
        names.push_back(".B " + roff(mode.option));
        for (const cli::ModeOption &option : mode.options)
            names.push_back(".BI " + roff(option.name) + " \" " + roff(option.value) + "\"");
    }
    for (const std::string &name : names)
        EXPECT_NE(page.find(name), std::string::npos) << name;
    // The option's entry lists the phrases: .BR \-\-render " " scale | triad | ...
    const std::size_t entry = page.find(".BR " + roff("--render") + " \" \" ");
    ASSERT_NE(entry, std::string::npos);
    const std::string line = page.substr(entry, page.find('\n', entry) - entry) + " ";
    for (const PhraseKind &kind : kPhraseKinds)
        EXPECT_NE(line.find(" " + std::string(kind.id) + " "), std::string::npos) << kind.id;
}

// --- The tone of a WAV file ------------------------------------------------

// soft is the window's own tone, byte for byte the file without --timbre;
// full is the core's eight-partial clip of the same chords.
TEST_F(CommandLineTest, TimbreChoosesTheVoicesOfTheWavFile) {
    const Phrase triad = TriadPhrase({60, 5});
    const FreqTable table = Builtin("just-440");
    const Args common = {"--render", "triad", "--length", "5", "--tuning", "just-440"};
    struct Case {
        Args timbre;
        Bytes expected;
    };
    const Bytes soft = WavFile(RenderPhrase(triad, table, 0));
    const Bytes full = WavFile(RenderPhrase(triad, table, 0, Timbre::Full));
    ASSERT_FALSE(soft == full);
    for (const Case &c :
         {Case{{}, soft}, Case{{"--timbre", "soft"}, soft}, Case{{"--timbre=full"}, full}}) {
        const CommandRun result = run(Then(Then(common, c.timbre), {"--output", "-"}));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(AsBytes(result.out) == c.expected) << ::testing::PrintToString(c.timbre);
    }
}

// --- The library's tunings by name ---------------------------------------

TEST_F(CommandLineTest, AHistoricalTuningRendersAndExportsByName) {
    const std::optional<NamedTuning> werckmeister = FindNamedTuning("werckmeister-3-415");
    ASSERT_TRUE(werckmeister.has_value());
    EXPECT_EQ(werckmeister->middleOctave[9], 4150);
    const FreqTable table = TableFromMiddleOctave(werckmeister->middleOctave);

    CommandRun result = run({"--render", "cadence", "--tuning", "werckmeister-3-415", "--output",
                             "-", "--length", "3"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(AsBytes(result.out) == Wav(CadencePhrase, {60, 3}, table, 0));

    // The synthesizer file carries the title: "Werckmeister III (1691)".
    result = run({"--export-mts", "--tuning=werckmeister-3-415", "--output", "w.syx"});
    EXPECT_EQ(result.status, 0) << result.err;
    const Bytes file = ReadFileBytes("w.syx");
    ASSERT_GE(file.size(), 22u);
    EXPECT_EQ(std::string(file.begin() + 6, file.begin() + 22), "Werckmeister III");
}

// --- The fifths and thirds ------------------------------------------------

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Rows from the published frequencies of equal temperament (at A = 440: C4
// 261.626, G4 391.995, H4 493.883, F#5 739.989, E4 329.628, C5 523.251;
// at A = 442: D4 295.000, E5 662.252 Hz) and its sizes of 700, 400 and
// 300 cents, less the pure 701.955, 386.314 or 315.641, with the beats
// |3 lower - 2 upper| (fifth), |5 lower - 4 upper|, |6 lower - 5 upper|.
struct IntervalRowsCase {
    const char *name;
    Args args; // besides --intervals --format csv
    std::vector<std::string> rows;
};

class IntervalRows : public CommandLineTest,
                     public ::testing::WithParamInterface<IntervalRowsCase> {};

TEST_P(IntervalRows, AreTheHandWorkedValues) {
    const CommandRun result = run(Then({"--intervals", "--format", "csv"}, GetParam().args));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 37u);
    EXPECT_EQ(lines[0], "kind,lower,upper,lower_hz,upper_hz,cents,deviation_cents,beats_hz");
    for (const std::string &row : GetParam().rows)
        EXPECT_NE(std::find(lines.begin(), lines.end(), row), lines.end()) << row;
}

INSTANTIATE_TEST_SUITE_P(Cases, IntervalRows,
                         ::testing::Values(
                             // |784.878 - 783.990| = 0.89; |1308.13 - 1318.51| = 10.38;
                             // |2640 - 2616.26| = 23.74; |1481.65 - 1479.98| = 1.67.
                             IntervalRowsCase{
                                 "Equal440",
                                 {},
                                 {"fifth,C,G,261.626,391.995,700.000,-1.955,0.89",
                                  "fifth,H,F#/Gb,493.883,739.989,700.000,-1.955,1.67",
                                  "major-third,C,E,261.626,329.628,400.000,13.686,10.38",
                                  "minor-third,A,C,440.000,523.251,300.000,-15.641,23.74"}},
                             // At 442: |885.000 - 884| = 1.00; |1326 - 1324.504| = 1.50.
                             IntervalRowsCase{"PitchMovesTheTuning",
                                              {"--tuning", "equal-440", "--pitch", "442"},
                                              {"fifth,D,A,295.000,442.000,700.000,-1.955,1.00",
                                               "fifth,A,E,442.000,662.252,700.000,-1.955,1.50"}}),
                         CaseName<IntervalRowsCase>);

// Werckmeister III narrows C-G, G-D, D-A and H-F# by a quarter of the
// Pythagorean comma, 23.460 / 4 = 5.865 cents, and leaves the other fifths
// pure: the CSV gives them to its thousandth of a cent.
TEST_F(CommandLineTest, IntervalsOfAHistoricalTemperament) {
    const CommandRun result =
        run({"--intervals", "--tuning", "werckmeister-3-440", "--output", "w.csv"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    std::map<std::string, double> fifths; // "C-G" -> deviation
    for (const std::string &line : Lines(ReadFileText("w.csv"))) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 8u) << line;
        if (fields[0] == "fifth")
            fifths[fields[1] + "-" + fields[2]] = std::stod(fields[6]);
    }
    ASSERT_EQ(fifths.size(), 12u);
    for (const char *tempered : {"C-G", "G-D", "D-A", "H-F#/Gb"})
        EXPECT_NEAR(fifths.at(tempered), -5.865, 0.0005) << tempered;
    for (const char *pure : {"A-E", "E-H", "F#/Gb-C#/Db", "C#/Db-G#/Ab", "G#/Ab-D#/Eb",
                             "D#/Eb-A#/Bb", "A#/Bb-F", "F-C"})
        EXPECT_NEAR(fifths.at(pure), 0.0, 0.0005) << pure;
}

// The text form: a header and the same 36 rows in aligned columns, names to
// the left and numbers to the right, every number as the CSV has it.
TEST_F(CommandLineTest, IntervalsAsTextForATerminal) {
    const CommandRun text = run({"--intervals"});
    const CommandRun csv = run({"--intervals", "--output", "t.CSV"});
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> lines = Lines(text.out);
    const std::vector<std::string> rows = Lines(ReadFileText("t.CSV"));
    ASSERT_EQ(lines.size(), 37u);
    ASSERT_EQ(rows.size(), 37u);
    EXPECT_EQ(lines[0],
              "interval     lower  upper  lower Hz  upper Hz    cents  from pure  beats/s");
    EXPECT_EQ(lines[1],
              "fifth        C      G       261.626   391.995  700.000     -1.955     0.89");
    EXPECT_EQ(lines[13],
              "major-third  C      E       261.626   329.628  400.000     13.686    10.38");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream words(lines[i]);
        std::string joined;
        for (std::string word; words >> word;)
            joined += (joined.empty() ? "" : ",") + word;
        EXPECT_EQ(joined, rows[i]);
        EXPECT_EQ(lines[i].size(), lines[0].size()) << lines[i];
    }
}

// --- The wheel -----------------------------------------------------------

// The texts of an SVG picture, in the order they are drawn.
std::vector<std::string> SvgTexts(const std::string &svg) {
    static const std::regex kText(">([^<>]*)</text>");
    std::vector<std::string> texts;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kText);
         it != std::sregex_iterator(); ++it)
        texts.push_back((*it)[1].str());
    return texts;
}

std::multiset<std::string> Numbers(const std::vector<std::string> &texts) {
    static const std::regex kNumber("[-+]?[0-9]+\\.[0-9]");
    std::multiset<std::string> numbers;
    for (const std::string &text : texts)
        if (std::regex_match(text, kNumber))
            numbers.insert(text);
    return numbers;
}

// Equal temperament at 440, its published deviations to a tenth of a cent:
// every fifth -1.955, every major third +13.686.
const std::multiset<std::string> kEqual440Deviations = {
    "-2.0",  "-2.0",  "-2.0",  "-2.0",  "-2.0",  "-2.0",  "-2.0",  "-2.0",
    "-2.0",  "-2.0",  "-2.0",  "-2.0",  "+13.7", "+13.7", "+13.7", "+13.7",
    "+13.7", "+13.7", "+13.7", "+13.7", "+13.7", "+13.7", "+13.7", "+13.7"};

TEST_F(CommandLineTest, WheelAsSvgShowsTheNotesAndTheDeviations) {
    const CommandRun result = run({"--wheel", "--output", "wheel.svg"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(files(), std::set<std::string>{"wheel.svg"});
    const std::vector<std::string> texts = SvgTexts(ReadFileText("wheel.svg"));
    for (const char *note :
         {"C", "G", "D", "A", "E", "H", "F#/Gb", "C#/Db", "G#/Ab", "D#/Eb", "A#/Bb", "F"})
        EXPECT_EQ(std::count(texts.begin(), texts.end(), note), 1) << note;
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Ligesvævende stemning, A = 440 Hz"), 1);
    EXPECT_EQ(Numbers(texts), kEqual440Deviations);
}

// --pitch moves the first tuning only: the compared one keeps its own A and
// is named with it. Just intonation's fifths C-G, G-D are pure (0.0 within
// rounding), so its numbers differ from equal temperament's.
TEST_F(CommandLineTest, WheelComparesASecondTuningAtItsOwnPitch) {
    WriteFileText("five-limit.scl", testing::kFiveLimitScala);
    struct Case {
        Args args;
        std::vector<std::string> titles;
    };
    for (const Case &c : {
             Case{{"--tuning", "just-440", "--pitch", "442", "--compare", "just-440"},
                  {"Ren stemning (A = 442 Hz)", "Ren stemning, A = 440 Hz"}},
             Case{{"--compare", "equal-415", "--pitch", "440.0"},
                  {"Ligesvævende stemning, A = 440 Hz", "Ligesvævende stemning, A = 415 Hz"}},
             Case{{"--tuning=meantone-quarter-440", "--compare-scale", "five-limit.scl"},
                  {"Middeltone, 1/4 komma, A = 440 Hz", "Five-limit just intonation"}},
         }) {
        const CommandRun result = run(Then({"--wheel", "--output", "compared.svg"}, c.args));
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const std::vector<std::string> texts = SvgTexts(ReadFileText("compared.svg"));
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 2), c.titles);
        EXPECT_EQ(Numbers(texts).size(), 48u) << "two numbers at each fifth and third";
    }
}

// A PNG of 640 by 720 points, at twice the pixels each way for ratio 2.
TEST_F(CommandLineTest, WheelAsPngAtPixelRatioOneAndTwo) {
    struct Case {
        Args ratio;
        QSize pixels;
    };
    for (const Case &c : {Case{{}, {640, 720}}, Case{{"--pixel-ratio", "1"}, {640, 720}},
                          Case{{"--pixel-ratio=2"}, {1280, 1440}}}) {
        const CommandRun result =
            run(Then({"--wheel", "--tuning", "pythagorean-440", "--output", "wheel.PNG"}, c.ratio));
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const Bytes png = ReadFileBytes("wheel.PNG");
        QImage image;
        ASSERT_TRUE(image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
        EXPECT_EQ(image.size(), c.pixels);
        // Drawn: far more than a background and one colour of text.
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 20u);
    }
}

// --- Refused arguments ---------------------------------------------------

struct BadCase {
    const char *name;
    Args args;
    const char *message;
};

class CommandLineRefuses : public CommandLineTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(CommandLineRefuses, WithOneLineAndStatusTwo) {
    const CommandRun result = run(GetParam().args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, std::string("harmovik: ") + GetParam().message + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(files().empty());
}

constexpr const char *kPitchMessage =
    "--pitch takes hertz from 100.0 to 1000.0 with at most one decimal and a point, not '";

INSTANTIATE_TEST_SUITE_P(
    BadArguments, CommandLineRefuses,
    ::testing::Values(
        BadCase{"UnknownOption", Args{"--render", "triad", "--output", "o.wav", "--tempo", "3"},
                "unknown option '--tempo' (harmovik --render --help lists them)"},
        BadCase{"UnknownJoinedOption", Args{"--render=triad", "--output=o.wav", "--speed=3"},
                "unknown option '--speed' (harmovik --render --help lists them)"},
        BadCase{"StrayArgument", Args{"--render", "triad", "o.wav"}, "unexpected argument 'o.wav'"},
        BadCase{"MissingPhrase", Args{"--render", "--output", "o.wav"}, "--render needs a value"},
        BadCase{"MissingValueAtTheEnd", Args{"--render", "triad", "--output"},
                "--output needs a value"},
        BadCase{"EmptyJoinedValue", Args{"--render", "triad", "--output", "o.wav", "--key="},
                "--key needs a value"},
        BadCase{"MissingOutput", Args{"--render", "triad"},
                "--output FILE.wav is missing (- writes to standard output)"},
        BadCase{"UnknownPhrase", Args{"--render", "chord", "--output", "o.wav"},
                "unknown phrase 'chord': use scale, triad, cadence"},
        BadCase{"UnknownTuning",
                Args{"--render", "triad", "--output", "o.wav", "--tuning", "meantone-440"},
                "unknown tuning 'meantone-440' (harmovik --list-tunings lists them)"},
        BadCase{"TimbreUnknown", Args{"--render", "triad", "--output", "o.wav", "--timbre", "loud"},
                "--timbre takes soft or full, not 'loud'"},
        BadCase{"TimbreOfAMidiFile",
                Args{"--render", "triad", "--output", "o.mid", "--timbre", "full"},
                "--timbre applies to a WAV file, not to MIDI"},
        BadCase{"IntervalsFormatUnknown", Args{"--intervals", "--format", "xml"},
                "--format takes text or csv, not 'xml'"},
        BadCase{"IntervalsFormatOfRender", Args{"--intervals", "--format=wav"},
                "--format takes text or csv, not 'wav'"},
        BadCase{"IntervalsUnknownTuning", Args{"--intervals", "--tuning", "vallotti"},
                "unknown tuning 'vallotti' (harmovik --list-tunings lists them)"},
        BadCase{"IntervalsTakeNoComparison", Args{"--intervals", "--compare", "just-440"},
                "--compare does not apply to --intervals"},
        BadCase{"WheelWithoutOutput", Args{"--wheel", "--tuning", "kellner-440"},
                "--output FILE.svg|FILE.png is missing"},
        BadCase{"WheelToStandardOutput", Args{"--wheel", "--output", "-"},
                "--wheel writes no standard output: --output takes FILE.svg|FILE.png"},
        BadCase{"WheelOtherSuffix", Args{"--wheel", "--output", "w.jpg"},
                "--output takes a file ending in .svg or .png, not 'w.jpg'"},
        BadCase{"WheelPixelRatioThree", Args{"--wheel", "--output", "w.png", "--pixel-ratio", "3"},
                "--pixel-ratio takes 1 or 2, not '3'"},
        BadCase{"WheelPixelRatioOfSvg", Args{"--wheel", "--output", "w.svg", "--pixel-ratio=2"},
                "--pixel-ratio applies to a PNG picture, not to SVG"},
        BadCase{"WheelTwoComparedTunings",
                Args{"--wheel", "--output", "w.svg", "--compare", "just-440", "--compare-scale",
                     "a.scl"},
                "--compare and --compare-scale cannot be used together"},
        BadCase{"WheelComparedMappingAlone",
                Args{"--wheel", "--output", "w.svg", "--compare-mapping", "a.kbm"},
                "--compare-mapping needs --compare-scale"},
        BadCase{"WheelComparedUnknown", Args{"--wheel", "--output", "w.svg", "--compare", "mean"},
                "--compare: unknown tuning 'mean' (harmovik --list-tunings lists them)"},
        BadCase{"UnknownKey", Args{"--render", "triad", "--output", "o.wav", "--key", "Cb"},
                "unknown key 'Cb': use C, C#, Db, D, D#, Eb, E, F, F#, Gb, G, G#, Ab, A, A#, "
                "Bb, H or a name the key display shows, such as A#/Bb"},
        BadCase{"BareBIsAmbiguous", Args{"--render", "triad", "--output", "o.wav", "--key", "B"},
                "key 'B' is ambiguous here (in Danish B is B flat): write H or Bb"},
        BadCase{"BareLowerCaseBIsAmbiguous", Args{"--render", "triad", "--output=o.wav", "--key=b"},
                "key 'b' is ambiguous here (in Danish B is B flat): write H or Bb"},
        BadCase{"VolumeTooHigh", Args{"--render", "triad", "--output", "o.wav", "--volume", "128"},
                "--volume takes a whole number from 0 to 127, not '128'"},
        BadCase{"VolumeNegative", Args{"--render", "triad", "--output", "o.wav", "--volume=-1"},
                "--volume takes a whole number from 0 to 127, not '-1'"},
        BadCase{"LengthNotANumber",
                Args{"--render", "triad", "--output", "o.wav", "--length", "5x"},
                "--length takes a whole number from 0 to 100, not '5x'"},
        BadCase{"LengthWithSign", Args{"--render", "triad", "--output", "o.wav", "--length=+5"},
                "--length takes a whole number from 0 to 100, not '+5'"},
        BadCase{"LengthHuge",
                Args{"--render", "triad", "--output", "o.wav", "--length", "99999999999999"},
                "--length takes a whole number from 0 to 100, not '99999999999999'"},
        BadCase{"TuningWithScale",
                Args{"--render", "triad", "--output", "o.wav", "--tuning", "just-440", "--scale",
                     "a.scl"},
                "--tuning and --scale cannot be used together"},
        BadCase{"MappingWithoutScale",
                Args{"--render", "triad", "--output", "o.wav", "--mapping", "a.kbm"},
                "--mapping needs --scale"},
        BadCase{"GivenTwice",
                Args{"--render", "triad", "--output", "o.wav", "--key", "C", "--key=D"},
                "--key is given twice"},
        BadCase{"TwoModes", Args{"--render", "triad", "--export-mts", "--output", "o.syx"},
                "--render and --export-mts cannot be used together: one mode per command"},
        BadCase{"RenderOptionForExport", Args{"--export-mts", "--output", "o.syx", "--key", "C"},
                "--key does not apply to --export-mts"},
        BadCase{"ExportTakesNoValue", Args{"--export-mts=equal-440", "--output", "o.syx"},
                "--export-mts takes no value"},
        BadCase{"ExportNeedsOutput", Args{"--export-mts", "--tuning", "just-440"},
                "--output FILE.syx is missing (- writes to standard output)"},
        BadCase{"UnknownFormat", Args{"--render", "triad", "--output", "o.wav", "--format", "ogg"},
                "--format takes wav or mid, not 'ogg'"},
        BadCase{"ListTakesNoTuning", Args{"--list-tunings", "--scale", "a.scl"},
                "--scale does not apply to --list-tunings"},
        BadCase{"ModeGivenTwice", Args{"--render=triad", "--render=scale", "--output", "o.wav"},
                "--render is given twice"},
        BadCase{"PitchWithComma",
                Args{"--render", "triad", "--output", "o.wav", "--pitch", "442,5"},
                "--pitch takes hertz from 100.0 to 1000.0 with at most one decimal and a point, "
                "not '442,5'"},
        BadCase{"PitchEmpty", Args{"--render", "triad", "--output", "o.wav", "--pitch="},
                "--pitch needs a value"},
        // A mode's option alone names the modes that take it.
        BadCase{"PitchWithoutAMode", Args{"--pitch", "442"},
                "--pitch needs a mode: --render, --intervals, --wheel, --export-mts, --analyse or "
                "--tuning-guide"},
        BadCase{"TuningWithoutAMode", Args{"--tuning", "werckmeister-3-440"},
                "--tuning needs a mode: --render, --intervals, --wheel, --export-mts, --analyse or "
                "--tuning-guide"},
        BadCase{"KeyWithoutAMode", Args{"a.scl", "--key=D"}, "--key needs a mode: --render"},
        BadCase{"OutputWithoutAMode", Args{"--output", "x.wav"},
                "--output needs a mode: --render, --intervals, --wheel, --export-mts, --analyse, "
                "--tuning-guide or --list-tunings"},
        // --render writes WAV and MIDI files: any other name needs --format.
        BadCase{"RenderOtherSuffix", Args{"--render", "triad", "--output", "a.flac"},
                "--output takes a file ending in .wav or .mid, not 'a.flac' (--format wav or mid "
                "names the format of any other)"},
        BadCase{"RenderNoSuffix", Args{"--render", "triad", "--output", "triad"},
                "--output takes a file ending in .wav or .mid, not 'triad' (--format wav or mid "
                "names the format of any other)"},
        BadCase{"RenderSuffixOnly", Args{"--render", "triad", "--output", "wav"},
                "--output takes a file ending in .wav or .mid, not 'wav' (--format wav or mid "
                "names the format of any other)"}),
    CaseName<BadCase>);

// Pitches around the edges of the range and in other forms: a table of the
// text and whether it is taken.
TEST_F(CommandLineTest, PitchTakesOneDecimalFrom100To1000Hz) {
    struct Case {
        const char *text;
        bool taken;
    };
    for (const Case &c :
         {Case{"100.0", true}, Case{"100", true}, Case{"1000.0", true}, Case{"442.5", true},
          Case{"099.9", false}, Case{"99.9", false}, Case{"1000.1", false}, Case{"442.25", false},
          Case{"442.", false}, Case{".5", false}, Case{"4.4e2", false}, Case{"+442", false},
          Case{"-442", false}, Case{"442 ", false}, Case{"4420000000", false},
          Case{"0x1B8", false}}) {
        const CommandRun result =
            run({"--render", "triad", "--length", "0", "--output", "-", "--pitch", c.text});
        if (c.taken) {
            EXPECT_EQ(result.status, 0) << c.text << ": " << result.err;
        } else {
            EXPECT_EQ(result.status, 2) << c.text;
            EXPECT_EQ(result.err, std::string("harmovik: ") + kPitchMessage + c.text + "'\n");
        }
    }
}

// --- Scala files ---------------------------------------------------------

Bytes FiveLimitTriad(const MiddleOctave &middleOctave) {
    return Wav(TriadPhrase, {60, 50}, TableFromMiddleOctave(middleOctave), 0);
}

TEST_F(CommandLineTest, ScalaScaleAloneAtItsOwnPitchAndMoved) {
    WriteFileText("five-limit.scl", testing::kFiveLimitScala);
    CommandRun result =
        run({"--render", "triad", "--scale", "five-limit.scl", "--output", "a.wav"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(ReadFileBytes("a.wav") == FiveLimitTriad(testing::kFiveLimit440));

    // An octave down: every note exactly half (all the tenths are even).
    MiddleOctave halved{};
    for (std::size_t p = 0; p < halved.size(); ++p)
        halved[p] = testing::kFiveLimit440[p] / 2;
    result = run({"--render", "triad", "--scale=five-limit.scl", "--pitch=220", "--output=b.wav"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(ReadFileBytes("b.wav") == FiveLimitTriad(halved));
}

// A 19-note equal scale on a linear mapping (key 60 degree 0, key 69 at 440
// Hz): the .syx gives each key the mapping's own frequency, 1200 / 19 =
// 63.158 cents above the one below; key 72, degree 12, is 189.474 cents
// above key 69, 70.895 semitones above key 0 (46 72 43), where the octave of
// C would be 72 exactly. Moved to A = 442 Hz every key is 7.85 cents higher.
TEST_F(CommandLineTest, ExportMtsGivesAMappingOfAnotherSizeItsOwnKeys) {
    std::string scale = "19-EDO\n19\n";
    for (int degree = 1; degree <= 18; ++degree)
        scale += std::to_string(degree * 1200.0 / 19.0) + "\n";
    WriteFileText("19.scl", scale + "2/1\n");
    WriteFileText("19.kbm", "0\n0\n127\n60\n69\n440.0\n0\n");
    for (const char *pitch : {"440", "442"}) {
        const CommandRun result =
            run({"--export-mts", "--scale", "19.scl", "--pitch", pitch, "--output", "19.syx"});
        ASSERT_EQ(result.status, 0) << result.err;
        const Bytes file = ReadFileBytes("19.syx");
        ASSERT_GE(file.size(), kBulkDumpSize);
        const double shift = 1200.0 * std::log2(std::stod(pitch) / 440.0);
        for (const int key : {0, 60, 69, 72, 127}) {
            const std::size_t at = 22 + 3 * static_cast<std::size_t>(key);
            const double cents =
                100.0 * file[at] + 100.0 * ((file[at + 1] << 7) | file[at + 2]) / 16384.0;
            EXPECT_NEAR(cents, 6900.0 + (key - 69) * 1200.0 / 19.0 + shift, 0.0061)
                << "key " << key << " at " << pitch;
        }
        if (std::string(pitch) == "440") {
            EXPECT_EQ(Hex(Bytes(file.begin() + 22 + 3 * 72, file.begin() + 25 + 3 * 72)),
                      "46 72 43");
        }
    }
}

// A middle-octave note may reach 536870911 tenths, so that four times it,
// its octave two up, still fits 32 bits. With 1/1 on C at 264 Hz (A at 5/3
// is 440 Hz), H at 180000/1 is 475200000 tenths and fits; a pitch moves it
// to 108000 tenths for each tenth of A: 536868000 at A = 497.1 Hz, 536976000
// at 497.2. A note at -13620 cents lies at 264 / 2^11.35 = 0.1011 Hz, one
// tenth, which becomes 0.5 tenths at A = 220 Hz, rounded to none, and just
// above half a tenth at 220.1 Hz, rounded to one.
TEST_F(CommandLineTest, APitchTheTuningCannotReachGivesOneLineAndStatusTwo) {
    const std::string twelve = "12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n";
    WriteFileText("tall.scl", "Tall\n" + twelve + "180000/1\n2/1\n");
    WriteFileText("deep.scl", "Deep\n12\n-13620.0\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n"
                              "15/8\n2/1\n");
    struct Case {
        const char *scale;
        const char *pitch;
        int status;
    };
    for (const Case &c :
         {Case{"tall.scl", "440", 0}, Case{"tall.scl", "497.1", 0}, Case{"tall.scl", "497.2", 2},
          Case{"tall.scl", "1000", 2}, Case{"deep.scl", "440", 0}, Case{"deep.scl", "220.1", 0},
          Case{"deep.scl", "220", 2}, Case{"deep.scl", "100", 2}}) {
        SCOPED_TRACE(std::string(c.scale) + " at " + c.pitch);
        const CommandRun result =
            run({"--intervals", "--scale", c.scale, "--pitch", c.pitch, "--output", "out.txt"});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err,
                  c.status == 0
                      ? ""
                      : "harmovik: --pitch: a note would leave the range of the frequency table\n");
        EXPECT_EQ(files().contains("out.txt"), c.status == 0);
        fs::remove("out.txt");
    }
}

// Above 536870911 tenths a file's note is refused as one beyond the table,
// before anything is written: its octaves would wrap to negative hertz.
TEST_F(CommandLineTest, AScaleWhoseOctavesWouldWrapIsRefused) {
    WriteFileText("wide.scl", "Wide\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n"
                              "9/5\n250000/1\n2/1\n");
    for (const Args &mode : {Args{"--intervals"}, Args{"--export-mts", "--output", "out.syx"},
                             Args{"--render", "triad", "--output", "out.wav"}}) {
        const CommandRun result = run(Then(mode, {"--scale", "wide.scl"}));
        EXPECT_EQ(result.status, 1) << mode[0];
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "harmovik: wide.scl: key 71 (H) would sound at 66000000 Hz: a "
                              "frequency must lie between 0.1 Hz and 53687091.1 Hz\n");
    }
    EXPECT_EQ(files(), std::set<std::string>{"wide.scl"});
}

// The mapping of the same name beside the scale comes with it, whatever the
// case of its suffix; one named by --mapping wins over it.
TEST_F(CommandLineTest, TheMappingBesideTheScaleUnlessOneIsNamed) {
    WriteFileText("five-limit.scl", testing::kFiveLimitScala);
    WriteFileText("five-limit.KBM", testing::kA415Mapping);
    WriteFileText("a440.kbm", "! a440.kbm\n0\n0\n127\n60\n69\n440.0\n0\n");
    const ScalaTuning at415 = ReadScalaTuning({"five-limit.scl", testing::kFiveLimitScala},
                                              ScalaText{"five-limit.KBM", testing::kA415Mapping});
    ASSERT_EQ(at415.middleOctave[9], 4150);

    CommandRun result =
        run({"--render", "triad", "--scale", "five-limit.scl", "--output", "a.wav"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(ReadFileBytes("a.wav") == FiveLimitTriad(at415.middleOctave));

    result = run({"--render", "triad", "--scale", "five-limit.scl", "--mapping", "a440.kbm",
                  "--output", "b.wav"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(ReadFileBytes("b.wav") == FiveLimitTriad(testing::kFiveLimit440));
}

// A name that is no UTF-8 is kept byte for byte, the mapping beside it too.
TEST_F(CommandLineTest, AScaleWhoseNameIsNoUtf8OpensWithItsMapping) {
    const std::string stem = "bad\xff\xfename";
    WriteFileText(stem + ".scl", testing::kFiveLimitScala);
    WriteFileText(stem + ".kbm", testing::kA415Mapping);
    const ScalaTuning at415 = ReadScalaTuning({"x.scl", testing::kFiveLimitScala},
                                              ScalaText{"x.kbm", testing::kA415Mapping});
    const CommandRun result =
        run({"--render", "triad", "--scale", stem + ".scl", "--output", "a.wav"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(ReadFileBytes("a.wav") == FiveLimitTriad(at415.middleOctave));
}

TEST_F(CommandLineTest, ScalaFilesThatCannotBeTakenGiveOneLineAndStatusOne) {
    const std::string broken = "! broken.scl\nBroken\n12\n16/15\n9/8\n";
    WriteFileText("broken.scl", broken);
    WriteFileText("five-limit.scl", testing::kFiveLimitScala);
    WriteFileText("big.scl", std::string(kMaxScalaFileSize + 1, '!'));
    std::string reader; // the reader's own words for the broken file
    try {
        ReadScalaTuning({"broken.scl", broken}, std::nullopt);
    } catch (const ScalaError &e) {
        reader = e.what();
    }
    ASSERT_EQ(reader.rfind("broken.scl", 0), 0u) << reader;

    struct Case {
        Args args;
        std::string message;
    };
    for (const Case &c : {
             Case{{"--scale", "broken.scl"}, "harmovik: " + reader + "\n"},
             Case{{"--scale", "missing.scl"}, "harmovik: missing.scl: No such file or directory\n"},
             Case{{"--scale", "big.scl"},
                  "harmovik: big.scl: the file is larger than 1048576 bytes\n"},
             Case{{"--scale", "five-limit.scl", "--mapping", "missing.kbm"},
                  "harmovik: missing.kbm: No such file or directory\n"},
         }) {
        const CommandRun result = run(Then({"--render", "cadence", "--output", "out.wav"}, c.args));
        EXPECT_EQ(result.status, 1) << c.args[1];
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(files(), (std::set<std::string>{"big.scl", "broken.scl", "five-limit.scl"}));
}

// The compared scale is read as the first one is: a file that cannot be
// read or taken ends with status 1 and writes no picture.
TEST_F(CommandLineTest, AComparedScaleThatCannotBeTakenGivesStatusOne) {
    WriteFileText("broken.scl", "! broken.scl\nBroken\n12\n16/15\n9/8\n");
    WriteFileText("five-limit.scl", testing::kFiveLimitScala);
    struct Case {
        Args args;
        std::string message;
    };
    for (const Case &c : {
             Case{{"--compare-scale", "missing.scl"},
                  "harmovik: missing.scl: No such file or directory\n"},
             Case{{"--compare-scale", "five-limit.scl", "--compare-mapping", "none.kbm"},
                  "harmovik: none.kbm: No such file or directory\n"},
             Case{{"--scale", "missing.scl", "--compare-scale", "five-limit.scl"},
                  "harmovik: missing.scl: No such file or directory\n"},
         }) {
        const CommandRun result = run(Then({"--wheel", "--output", "w.svg"}, c.args));
        EXPECT_EQ(result.status, 1) << c.args[1];
        EXPECT_EQ(result.err, c.message);
    }
    const CommandRun broken =
        run({"--wheel", "--output", "w.svg", "--compare-scale", "broken.scl"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err.rfind("harmovik: broken.scl", 0), 0u) << broken.err;
    EXPECT_EQ(files(), (std::set<std::string>{"broken.scl", "five-limit.scl"}));
}

// --- The output is never an input ----------------------------------------

struct SameFileCase {
    const char *name;
    Args args;
    const char *message;
};

class OutputAmongInputs : public CommandLineTest,
                          public ::testing::WithParamInterface<SameFileCase> {
protected:
    void SetUp() override {
        CommandLineTest::SetUp();
        WriteFileText("same.scl", testing::kFiveLimitScala);
        WriteFileText("UP.SCL", testing::kFiveLimitScala);
        WriteFileText("UP.KBM", testing::kA415Mapping);
        WriteFileText("m.kbm", testing::kA415Mapping);
        fs::create_directory("sub");
        fs::create_symlink("same.scl", "link.scl");
        fs::create_hard_link("same.scl", "hard.scl");
        // Pictures' names that lead to a scale and a mapping.
        fs::create_symlink("same.scl", "scale.svg");
        fs::create_symlink("UP.KBM", "mapping.png");
        before_ = contents();
    }
    std::vector<std::pair<std::string, std::string>> contents() const {
        std::vector<std::pair<std::string, std::string>> all;
        for (const std::string &name : files())
            all.emplace_back(name, fs::is_directory(name) ? "" : ReadFileText(name));
        return all;
    }
    std::vector<std::pair<std::string, std::string>> before_;
};

TEST_P(OutputAmongInputs, IsRefusedAndLeavesEveryFileAsItWas) {
    const CommandRun result = run(GetParam().args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, std::string("harmovik: ") + GetParam().message + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(contents(), before_);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, OutputAmongInputs,
    ::testing::Values(
        SameFileCase{"SameName",
                     {"--render", "triad", "--scale", "same.scl", "--output", "same.scl"},
                     "--output same.scl is the same file as the scale same.scl"},
        SameFileCase{"DotSlash",
                     {"--render", "triad", "--scale", "same.scl", "--output", "./same.scl"},
                     "--output ./same.scl is the same file as the scale same.scl"},
        SameFileCase{"ThroughAFolder",
                     {"--render", "triad", "--scale", "same.scl", "--output", "sub/../same.scl"},
                     "--output sub/../same.scl is the same file as the scale same.scl"},
        SameFileCase{"SymbolicLink",
                     {"--render", "triad", "--scale", "same.scl", "--output", "link.scl"},
                     "--output link.scl is the same file as the scale same.scl"},
        SameFileCase{"HardLink",
                     {"--render", "triad", "--scale=link.scl", "--output=hard.scl"},
                     "--output hard.scl is the same file as the scale link.scl"},
        SameFileCase{
            "NamedMapping",
            {"--render", "triad", "--scale", "same.scl", "--mapping", "m.kbm", "--output", "m.kbm"},
            "--output m.kbm is the same file as the mapping m.kbm"},
        SameFileCase{"MappingBeside",
                     {"--render", "triad", "--scale", "UP.SCL", "--output", "UP.KBM"},
                     "--output UP.KBM is the same file as the mapping UP.KBM found beside the "
                     "scale"},
        SameFileCase{"WheelScale",
                     {"--wheel", "--scale", "same.scl", "--output", "scale.svg"},
                     "--output scale.svg is the same file as the scale same.scl"},
        SameFileCase{"ComparedScale",
                     {"--wheel", "--compare-scale", "same.scl", "--output", "scale.svg"},
                     "--output scale.svg is the same file as the compared scale same.scl"},
        SameFileCase{"ComparedMapping",
                     {"--wheel", "--compare-scale", "same.scl", "--compare-mapping", "UP.KBM",
                      "--output", "mapping.png"},
                     "--output mapping.png is the same file as the compared mapping UP.KBM"},
        SameFileCase{"ComparedMappingBeside",
                     {"--wheel", "--compare-scale", "UP.SCL", "--output", "mapping.png"},
                     "--output mapping.png is the same file as the compared mapping UP.KBM "
                     "found beside the compared scale"},
        SameFileCase{"IntervalsScale",
                     {"--intervals", "--scale", "same.scl", "--output", "hard.scl"},
                     "--output hard.scl is the same file as the scale same.scl"},
        SameFileCase{"MappingBesideOtherSpelling",
                     {"--render", "triad", "--scale", "UP.SCL", "--output", "./UP.KBM"},
                     "--output ./UP.KBM is the same file as the mapping UP.KBM found beside the "
                     "scale"},
        // Not there yet, but once written the scale's mapping, in any case
        // of its suffix, whatever mapping the command itself names.
        SameFileCase{"WouldBecomeTheMappingBeside",
                     {"--intervals", "--scale", "same.scl", "--output", "same.kbm"},
                     "--output same.kbm would be read as the keyboard mapping of the scale "
                     "same.scl"},
        SameFileCase{"WouldBecomeItInAnotherLetterCase",
                     {"--export-mts", "--scale", "same.scl", "--output", "same.KBM"},
                     "--output same.KBM would be read as the keyboard mapping of the scale "
                     "same.scl"},
        SameFileCase{"WouldBecomeItThroughAFolder",
                     {"--intervals", "--scale", "sub/../same.scl", "--output", "./same.Kbm"},
                     "--output ./same.Kbm would be read as the keyboard mapping of the scale "
                     "sub/../same.scl"},
        SameFileCase{"WouldBecomeItBesideANamedMapping",
                     {"--render", "triad", "--format", "wav", "--scale", "same.scl", "--mapping",
                      "m.kbm", "--output", "same.kbm"},
                     "--output same.kbm would be read as the keyboard mapping of the scale "
                     "same.scl"}),
    CaseName<SameFileCase>);

TEST_F(CommandLineTest, AnOutputBesideTheInputsIsWritten) {
    WriteFileText("same.scl", testing::kFiveLimitScala);
    const CommandRun result =
        run({"--render", "triad", "--scale", "same.scl", "--output", "same.wav"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFileText("same.scl"), testing::kFiveLimitScala);
    EXPECT_TRUE(ReadFileBytes("same.wav") == FiveLimitTriad(testing::kFiveLimit440));
    // A mapping's name in another folder, or with another base name, goes
    // with no scale of this command.
    fs::create_directory("sub");
    for (const char *output : {"sub/same.kbm", "other.kbm", "same.kbm.csv"})
        EXPECT_EQ(run({"--intervals", "--scale", "same.scl", "--output", output}).status, 0)
            << output;
    EXPECT_EQ(files(),
              (std::set<std::string>{"other.kbm", "same.kbm.csv", "same.scl", "same.wav", "sub"}));
    EXPECT_TRUE(fs::is_regular_file("sub/same.kbm"));
}

// --- Where the output cannot go ------------------------------------------

TEST_F(CommandLineTest, UnwritableOutputGivesTheReasonAndLeavesNoFile) {
    WriteFileText("plain", "a file, not a folder");
    fs::create_directory("taken.wav");
    struct Case {
        std::string output, message;
    };
    for (const Case &c : {
             Case{"missing/out.wav", "harmovik: missing/out.wav: No such file or directory\n"},
             Case{"plain/out.wav", "harmovik: plain/out.wav: Not a directory\n"},
             Case{"taken.wav", "harmovik: taken.wav: Is a directory\n"},
         }) {
        const CommandRun result = run({"--render", "cadence", "--output", c.output});
        EXPECT_EQ(result.status, 1) << c.output;
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(files(), (std::set<std::string>{"plain", "taken.wav"}));
    EXPECT_TRUE(fs::is_empty("taken.wav"));
}

// --- The grammar every mode shares ----------------------------------------

// Two small modes of the test's own, one with text output that takes the
// tuning options and one writing bytes that takes a value and an option.
void ShowA(const cli::ModeContext &context) {
    const cli::LoadedTuning tuning = context.loadTuning();
    context.writeOutput(std::to_string(tuning.middleOctave[9]) + " " + tuning.name + "\n");
}

void Dump(const cli::ModeContext &context) {
    context.refuseOutputIs(context.modeValue(), "the input " + context.modeValue());
    const std::string text = context.modeValue() + context.option("--count").value_or("");
    context.writeOutput(Bytes(text.begin(), text.end()));
}

std::vector<cli::Mode> TestModes() {
    cli::Mode showA;
    showA.option = "--show-a";
    showA.output = cli::OutputKind::Text;
    showA.outputValue = "FILE";
    showA.outputName = "the text";
    showA.takesTuning = true;
    showA.synopsis = "--show-a [TUNING] [--output FILE]";
    showA.summary = "prints A";
    showA.run = ShowA;
    cli::Mode dump;
    dump.option = "--dump";
    dump.value = "WHAT";
    dump.output = cli::OutputKind::File;
    dump.outputValue = "FILE.bin";
    dump.outputName = "the bytes";
    dump.options = {{"--count", "N", "how many"}};
    dump.synopsis = "--dump WHAT --output FILE.bin [--count N]";
    dump.summary = "writes WHAT";
    dump.run = Dump;
    return {showA, dump};
}

struct GrammarCase {
    const char *name;
    Args args;
    int status;
    const char *out;
    const char *err;
    const char *file; // the content of out.txt afterwards; null: no file
};

class SharedGrammar : public CommandLineTest, public ::testing::WithParamInterface<GrammarCase> {};

TEST_P(SharedGrammar, OverATableOfModes) {
    const GrammarCase &c = GetParam();
    const std::vector<cli::Mode> modes = TestModes();
    const std::vector<std::string_view> args(c.args.begin(), c.args.end());
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunModes(modes, args, out, err), c.status);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
    if (c.file == nullptr)
        EXPECT_TRUE(files().empty());
    else
        EXPECT_EQ(ReadFileText("out.txt"), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedGrammar,
    ::testing::Values(
        GrammarCase{
            "TextToStandardOutput", {"--show-a"}, 0, "4400 Ligesvævende stemning\n", "", nullptr},
        GrammarCase{"TextToOutput",
                    {"--show-a", "--output", "out.txt"},
                    0,
                    "",
                    "",
                    "4400 Ligesvævende stemning\n"},
        GrammarCase{"TextWithTuningAndPitch",
                    {"--show-a", "--tuning", "just-415", "--pitch", "442"},
                    0,
                    "4420 Ren stemning (A = 442 Hz)\n",
                    "",
                    nullptr},
        GrammarCase{"PitchOfTheTuningItselfIsNotInTheName",
                    {"--show-a", "--tuning", "just-415", "--pitch", "415.0"},
                    0,
                    "4150 Ren stemning\n",
                    "",
                    nullptr},
        GrammarCase{"PitchWithADecimal",
                    {"--show-a", "--pitch=415.3"},
                    0,
                    "4153 Ligesvævende stemning (A = 415.3 Hz)\n",
                    "",
                    nullptr},
        GrammarCase{
            "BytesToOutput", {"--dump", "x", "--count=3", "--output", "out.txt"}, 0, "", "", "x3"},
        GrammarCase{"BytesToDash", {"--dump=x", "--output", "-"}, 0, "x", "", nullptr},
        GrammarCase{"TwoModes",
                    {"--show-a", "--dump", "x", "--output", "out.txt"},
                    2,
                    "",
                    "harmovik: --show-a and --dump cannot be used together: one mode per "
                    "command\n",
                    nullptr},
        GrammarCase{"TwoModesWhateverElseIsWrong",
                    {"--tempo", "--dump=x", "--show-a"},
                    2,
                    "",
                    "harmovik: --dump and --show-a cannot be used together: one mode per "
                    "command\n",
                    nullptr},
        GrammarCase{"AnotherModesOption",
                    {"--show-a", "--count", "3"},
                    2,
                    "",
                    "harmovik: --count does not apply to --show-a\n",
                    nullptr},
        GrammarCase{"TuningOptionsOnlyWhereTaken",
                    {"--dump", "x", "--tuning", "just-440", "--output", "out.txt"},
                    2,
                    "",
                    "harmovik: --tuning does not apply to --dump\n",
                    nullptr},
        GrammarCase{"ModeWithoutValue",
                    {"--show-a=now"},
                    2,
                    "",
                    "harmovik: --show-a takes no value\n",
                    nullptr},
        GrammarCase{"FileModeNeedsOutput",
                    {"--dump", "x"},
                    2,
                    "",
                    "harmovik: --output FILE.bin is missing (- writes to standard output)\n",
                    nullptr},
        GrammarCase{"OptionWithoutAMode",
                    {"--pitch", "442"},
                    2,
                    "",
                    "harmovik: --pitch needs a mode: --show-a\n",
                    nullptr},
        GrammarCase{"SharedOptionWithoutAMode",
                    {"--output=out.txt"},
                    2,
                    "",
                    "harmovik: --output needs a mode: --show-a or --dump\n",
                    nullptr},
        GrammarCase{"UnknownOptionNamesTheMode",
                    {"--show-a", "--tempo=3"},
                    2,
                    "",
                    "harmovik: unknown option '--tempo' (harmovik --show-a --help lists them)\n",
                    nullptr}),
    CaseName<GrammarCase>);

TEST_F(CommandLineTest, AModesOwnInputIsNoOutputEither) {
    WriteFileText("in.txt", "kept");
    const std::vector<cli::Mode> modes = TestModes();
    const std::vector<std::string_view> args = {"--dump", "in.txt", "--output", "./in.txt"};
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunModes(modes, args, out, err), 2);
    EXPECT_EQ(err.str(), "harmovik: --output ./in.txt is the same file as the input in.txt\n");
    EXPECT_EQ(ReadFileText("in.txt"), "kept");
}

TEST_F(CommandLineTest, OneHelpForEveryMode) {
    const std::vector<cli::Mode> modes = TestModes();
    const std::vector<std::string_view> args = {"--dump", "--help"};
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunModes(modes, args, out, err), 0);
    EXPECT_EQ(err.str(), "");
    for (const char *word : {"harmovik --show-a [TUNING]", "harmovik --dump WHAT", "--count N",
                             "how many", "prints A", "writes WHAT", "--tuning NAME", "--pitch HZ",
                             "(default: standard output)", "- writes to standard output"})
        EXPECT_NE(out.str().find(word), std::string::npos) << word;
}

} // namespace
} // namespace harmovik
