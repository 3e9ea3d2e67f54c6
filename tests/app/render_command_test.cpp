// The render mode through the real program, with no display and no sound
// server in its environment: were a window toolkit object created, the
// program could not start at all.
#include "core/builtin_tunings.h"
#include "core/keys.h"
#include "core/phrases.h"
#include "core/scala.h"
#include "core/wav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace harmovik {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct ProgramRun {
    int status = -1; // the exit status; -1 when the program did not exit
    std::string out, err;
};

std::string Slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes AsBytes(const std::string &text) {
    return {text.begin(), text.end()};
}

// A fresh working folder per test (the program runs in it) and a separate one
// for what it prints, so a test sees every file the program leaves.
class RenderCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device entropy;
        const std::string tag = std::to_string(entropy());
        work_ = fs::temp_directory_path() / ("harmovik-render-" + tag);
        capture_ = fs::temp_directory_path() / ("harmovik-render-out-" + tag);
        fs::create_directories(work_);
        fs::create_directories(capture_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(work_, ignored);
        fs::remove_all(capture_, ignored);
    }

    // Runs the program in the working folder with DISPLAY, WAYLAND_DISPLAY,
    // QT_QPA_PLATFORM and PULSE_SERVER taken out of its environment.
    ProgramRun run(const std::vector<std::string> &args) const {
        std::vector<std::string> environment;
        for (char **e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" &&
                name != "PULSE_SERVER")
                environment.push_back(entry);
        }
        std::vector<std::string> argvText = {HARMOVIK_PROGRAM};
        argvText.insert(argvText.end(), args.begin(), args.end());
        std::vector<char *> argvPointers, envPointers;
        for (std::string &a : argvText)
            argvPointers.push_back(a.data());
        argvPointers.push_back(nullptr);
        for (std::string &e : environment)
            envPointers.push_back(e.data());
        envPointers.push_back(nullptr);

        const fs::path outPath = capture_ / "stdout", errPath = capture_ / "stderr";
        const pid_t child = fork();
        if (child == 0) {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int none = open("/dev/null", O_RDONLY);
            if (out < 0 || err < 0 || none < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
                dup2(none, 0) < 0 || chdir(work_.c_str()) != 0)
                _exit(126);
            execve(argvPointers[0], argvPointers.data(), envPointers.data());
            _exit(127);
        }
        ProgramRun result;
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        result.out = Slurp(outPath);
        result.err = Slurp(errPath);
        return result;
    }

    std::set<std::string> workFiles() const {
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(work_))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path work_, capture_;
};

Bytes CoreWav(Phrase (*phrase)(const PhraseSettings &), PhraseSettings settings,
              std::string_view tuning, std::string_view key) {
    const auto table = BuiltinTuningTable(tuning);
    const auto offset = KeyOffsetForName(key);
    if (!table || !offset)
        throw std::invalid_argument("bad case");
    return WavFile(RenderPhrase(phrase(settings), *table, *offset));
}

bool SoxAvailable() {
    return std::system("command -v sox >/dev/null 2>&1") == 0;
}

struct WrittenCase {
    const char *name;
    std::vector<std::string> args; // after --output out.wav
    Phrase (*phrase)(const PhraseSettings &);
    PhraseSettings settings;
    const char *tuning;
    const char *key;
    std::size_t samples;
};

void PrintTo(const WrittenCase &c, std::ostream *os) {
    *os << c.name;
}

class RenderCommandWrites : public RenderCommandTest,
                            public ::testing::WithParamInterface<WrittenCase> {};

TEST_P(RenderCommandWrites, TheCoresBytesAsAWavFileToolsAccept) {
    const WrittenCase &c = GetParam();
    std::vector<std::string> args = {"--output", "out.wav"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun result = run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(workFiles(), std::set<std::string>{"out.wav"});

    const Bytes file = AsBytes(Slurp(work_ / "out.wav"));
    const auto image = ParseWavImage(file);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->channels, 1);
    EXPECT_EQ(image->sampleRate, 11025u);
    EXPECT_EQ(image->bitsPerSample, 8);
    EXPECT_EQ(image->data.size(), c.samples);
    EXPECT_TRUE(file == CoreWav(c.phrase, c.settings, c.tuning, c.key));

    if (!SoxAvailable())
        GTEST_SKIP() << "sox is not installed: the header check above stands in for it";
    const std::string command = "sox --info " + (work_ / "out.wav").string() + " > " +
                                (capture_ / "sox").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << Slurp(capture_ / "sox");
    const std::string info = Slurp(capture_ / "sox");
    EXPECT_NE(info.find("Sample Rate    : 11025"), std::string::npos) << info;
    if (c.samples > 0) { // sox leaves out the duration of an empty file
        EXPECT_NE(info.find(" = " + std::to_string(c.samples) + " samples"), std::string::npos)
            << info;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderCommandWrites,
    ::testing::Values(
        WrittenCase{"CadenceByDefault",
                    {"--render", "cadence"},
                    CadencePhrase,
                    {60, 50},
                    "equal-440",
                    "C",
                    100045},
        WrittenCase{"TriadJust415InH",
                    {"--render", "triad", "--tuning", "just-415", "--key", "H"},
                    TriadPhrase,
                    {60, 50},
                    "just-415",
                    "H",
                    27562},
        WrittenCase{"CadenceInBbJoinedForm",
                    {"--render=cadence", "--tuning=well-tempered-415", "--key=A#/Bb",
                     "--volume=127", "--length=100"},
                    CadencePhrase,
                    {127, 100},
                    "well-tempered-415",
                    "A#/Bb",
                    200098},
        WrittenCase{"ScaleSilentAndShortestInFsharp",
                    {"--length", "1", "--volume", "0", "--render", "scale", "--key", "F#/Gb"},
                    ScalePhrase,
                    {0, 1},
                    "equal-440",
                    "F#/Gb",
                    990},
        WrittenCase{"TriadOddSampleCount",
                    {"--render", "triad", "--length", "1", "--tuning", "pythagorean-440"},
                    TriadPhrase,
                    {60, 1},
                    "pythagorean-440",
                    "C",
                    551},
        WrittenCase{"LengthZeroHasNoSamples",
                    {"--render", "cadence", "--length", "0"},
                    CadencePhrase,
                    {60, 0},
                    "equal-440",
                    "C",
                    0}),
    [](const ::testing::TestParamInfo<WrittenCase> &p) { return std::string(p.param.name); });

TEST_F(RenderCommandTest, DashWritesTheSameFileToStandardOutput) {
    const ProgramRun result = run({"--render", "triad", "--key", "G", "--output", "-"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(AsBytes(result.out) == CoreWav(TriadPhrase, {60, 50}, "equal-440", "G"));
    EXPECT_TRUE(workFiles().empty());
}

TEST_F(RenderCommandTest, HelpListsEverything) {
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--render", "--help"},
          std::vector<std::string>{"--render", "triad", "--output", "out.wav", "--help"},
          std::vector<std::string>{"--help", "--render=nonsense"}}) {
        const ProgramRun result = run(args);
        EXPECT_EQ(result.status, 0) << args.back();
        EXPECT_EQ(result.err, "");
        for (const char *word : {"--render",
                                 "--output",
                                 "--tuning",
                                 "--scale",
                                 "--mapping",
                                 "--key",
                                 "--volume",
                                 "--length",
                                 "--help",
                                 "scale",
                                 "triad",
                                 "cadence",
                                 "0-127",
                                 "0-100",
                                 "equal-440",
                                 "equal-415",
                                 "just-440",
                                 "just-415",
                                 "pythagorean-440",
                                 "pythagorean-415",
                                 "well-tempered-440",
                                 "well-tempered-415",
                                 " F#/Gb ",
                                 " F ",
                                 " E ",
                                 " D#/Eb ",
                                 " D ",
                                 " C#/Db ",
                                 " C ",
                                 " H ",
                                 " A#/Bb ",
                                 " A ",
                                 " G#/Ab ",
                                 " G\n"})
            EXPECT_NE(result.out.find(word), std::string::npos) << word;
        EXPECT_TRUE(workFiles().empty()) << "help writes no file";
    }
}

struct BadCase {
    const char *name;
    std::vector<std::string> args;
    const char *message;
};

void PrintTo(const BadCase &c, std::ostream *os) {
    *os << c.name;
}

class RenderCommandRefuses : public RenderCommandTest,
                             public ::testing::WithParamInterface<BadCase> {};

TEST_P(RenderCommandRefuses, WithOneLineAndStatusTwo) {
    const ProgramRun result = run(GetParam().args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, std::string("harmovik: ") + GetParam().message + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(workFiles().empty());
}

using Args = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    BadArguments, RenderCommandRefuses,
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
                "unknown tuning 'meantone-440': use equal-440, equal-415, just-440, just-415, "
                "pythagorean-440, pythagorean-415, well-tempered-440, well-tempered-415"},
        BadCase{"UnknownKey", Args{"--render", "triad", "--output", "o.wav", "--key", "Bb"},
                "unknown key 'Bb': use F#/Gb, F, E, D#/Eb, D, C#/Db, C, H, A#/Bb, A, G#/Ab, G"},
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
                "--key is given twice"}),
    [](const ::testing::TestParamInfo<BadCase> &p) { return std::string(p.param.name); });

TEST_F(RenderCommandTest, UnwritableOutputGivesTheReasonAndLeavesNoFile) {
    { std::ofstream(work_ / "plain") << "a file, not a folder"; }
    fs::create_directory(work_ / "taken.wav");
    struct Case {
        std::string output, message;
    };
    const std::vector<Case> cases = {
        {"missing/out.wav", "harmovik: missing/out.wav: No such file or directory\n"},
        {"plain/out.wav", "harmovik: plain/out.wav: Not a directory\n"},
        {"taken.wav", "harmovik: taken.wav: Is a directory\n"},
    };
    for (const Case &c : cases) {
        const ProgramRun result = run({"--render", "cadence", "--output", c.output});
        EXPECT_EQ(result.status, 1) << c.output;
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(workFiles(), (std::set<std::string>{"plain", "taken.wav"}));
    EXPECT_TRUE(fs::is_empty(work_ / "taken.wav"));
}

TEST_F(RenderCommandTest, AnExistingFileIsReplacedWhole) {
    { std::ofstream(work_ / "out.wav") << std::string(300000, 'x'); }
    const ProgramRun result = run({"--render", "triad", "--length", "1", "--output", "out.wav"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(AsBytes(Slurp(work_ / "out.wav")) ==
                CoreWav(TriadPhrase, {60, 1}, "equal-440", "C"));
    EXPECT_EQ(workFiles(), std::set<std::string>{"out.wav"});
}

// A five-limit just scale on C, and a mapping that keeps it on C but puts A
// at 415 Hz.
constexpr const char *kJustScala = "! five-limit.scl\n"
                                   "Five-limit just intonation\n"
                                   "12\n"
                                   "16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n"
                                   "15/8\n2/1\n";
constexpr const char *kLowMapping = "! a415.kbm\n0\n0\n127\n60\n69\n415.0\n0\n";

Bytes CoreScalaWav(const std::optional<ScalaText> &mapping) {
    const ScalaTuning tuning = ReadScalaTuning({"five-limit.scl", kJustScala}, mapping);
    return WavFile(
        RenderPhrase(TriadPhrase({60, 50}), TableFromMiddleOctave(tuning.middleOctave), 0));
}

TEST_F(RenderCommandTest, ScalaScaleWithAndWithoutAMapping) {
    { std::ofstream(work_ / "five-limit.scl", std::ios::binary) << kJustScala; }
    { std::ofstream(work_ / "a415.kbm", std::ios::binary) << kLowMapping; }

    ProgramRun result =
        run({"--render", "triad", "--scale", "five-limit.scl", "--output", "a.wav"});
    EXPECT_EQ(result.status, 0) << result.err;
    const Bytes plain = AsBytes(Slurp(work_ / "a.wav"));
    EXPECT_TRUE(plain == CoreScalaWav(std::nullopt));

    result =
        run({"--render=triad", "--scale=five-limit.scl", "--mapping=a415.kbm", "--output=b.wav"});
    EXPECT_EQ(result.status, 0) << result.err;
    const Bytes mapped = AsBytes(Slurp(work_ / "b.wav"));
    EXPECT_TRUE(mapped == CoreScalaWav(ScalaText{"a415.kbm", kLowMapping}));
    EXPECT_FALSE(mapped == plain) << "the mapping retunes the scale";
}

TEST_F(RenderCommandTest, ScalaFilesThatCannotBeTakenGiveOneLineAndStatusOne) {
    const std::string broken = "! broken.scl\nBroken\n12\n16/15\n9/8\n";
    { std::ofstream(work_ / "broken.scl", std::ios::binary) << broken; }
    { std::ofstream(work_ / "five-limit.scl", std::ios::binary) << kJustScala; }
    {
        std::ofstream(work_ / "big.scl", std::ios::binary)
            << std::string(kMaxScalaFileSize + 1, '!');
    }
    std::string reader; // the reader's own words for the broken file
    try {
        ReadScalaTuning({"broken.scl", broken}, std::nullopt);
    } catch (const ScalaError &e) {
        reader = e.what();
    }
    ASSERT_EQ(reader.rfind("broken.scl", 0), 0u) << reader;

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--scale", "broken.scl"}, "harmovik: " + reader + "\n"},
        {{"--scale", "missing.scl"}, "harmovik: missing.scl: No such file or directory\n"},
        {{"--scale", "big.scl"}, "harmovik: big.scl: the file is larger than 1048576 bytes\n"},
        {{"--scale", "five-limit.scl", "--mapping", "missing.kbm"},
         "harmovik: missing.kbm: No such file or directory\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"--render", "cadence", "--output", "out.wav"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun result = run(args);
        EXPECT_EQ(result.status, 1) << c.args[1];
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(workFiles(), (std::set<std::string>{"big.scl", "broken.scl", "five-limit.scl"}));
}

} // namespace
} // namespace harmovik
