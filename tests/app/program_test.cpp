// The real program, started as a shell starts it, with no display and no
// sound server in its environment: were a window toolkit object created for
// a display-free mode, the program could not start at all.
#include "core/builtin_tunings.h"
#include "core/phrases.h"
#include "core/wav.h"
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace harmovik {
namespace {

namespace fs = std::filesystem;
using harmovik::testing::ProgramResult;
using harmovik::testing::ReadFileBytes;
using harmovik::testing::ReadFileText;

class ProgramTest : public ::testing::Test {
protected:
    ProgramResult run(const std::vector<std::string> &args) const {
        std::vector<std::string> argv = {HARMOVIK_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        return testing::RunProgram(argv, {work_, testing::DisplayAndSoundVariables()});
    }

    std::set<std::string> workFiles() const { return scratch_.names(); }

    const testing::ScratchFolder scratch_{"harmovik-program-test-"};
    const fs::path &work_ = scratch_.path();
};

// One help, however it is asked for; --help-all adds the toolkit's options.
// None of them needs a display or opens a window.
TEST_F(ProgramTest, HelpOfTheWindowAndOfTheDisplayFreeModes) {
    const ProgramResult window = run({"--help"});
    EXPECT_EQ(window.status, 0) << window.err;
    EXPECT_EQ(window.err, "");
    for (const char *word : {"--render PHRASE", "--output FILE.wav", "--pitch HZ", "cadence"})
        EXPECT_NE(window.out.find(word), std::string::npos) << word;
    // It says how to open a scale, before the modes.
    EXPECT_LT(window.out.find("SCALE.scl"), window.out.find("--render PHRASE"));
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-h"}, std::vector<std::string>{"--render", "--help"},
          std::vector<std::string>{"a.scl", "--help"}}) {
        const ProgramResult result = run(args);
        EXPECT_EQ(result.status, 0) << args.back() << result.err;
        EXPECT_EQ(result.out, window.out) << args.front();
    }
    const ProgramResult all = run({"--help-all"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err, "");
    EXPECT_EQ(all.out.substr(0, window.out.size()), window.out);
    EXPECT_NE(all.out.find("\n  -platform NAME ", window.out.size()), std::string::npos);
    EXPECT_TRUE(workFiles().empty());
}

// Output that cannot be written, here a full device, is an error like any
// failed write: status 1 and one line.
TEST_F(ProgramTest, HelpAndVersionThatCannotBeWrittenEndWithStatusOne) {
    struct Case {
        std::vector<std::string> args;
        const char *err;
    };
    for (const Case &c : {
             Case{{"--help"}, "harmovik: standard output: the help could not be written\n"},
             Case{{"--help-all"}, "harmovik: standard output: the help could not be written\n"},
             Case{{"--render", "--help"},
                  "harmovik: standard output: the help could not be written\n"},
             Case{{"--version"}, "harmovik: standard output: the version could not be written\n"},
         }) {
        std::vector<std::string> argv = {"sh", "-c", "exec \"$0\" \"$@\" >/dev/full",
                                         HARMOVIK_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProgramResult result =
            testing::RunProgram(argv, {work_, testing::DisplayAndSoundVariables()});
        EXPECT_EQ(result.status, 1) << c.args.front();
        EXPECT_EQ(result.err, c.err);
    }
    const ProgramResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("harmovik ", 0), 0u) << version.out;
}

// An option of the modes alone names them, whatever the window would take.
TEST_F(ProgramTest, AModesOptionWithoutAModeNamesTheModes) {
    const ProgramResult result = run({"--pitch", "442"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "harmovik: --pitch needs a mode: --render, --intervals, --wheel, --export-mts, "
              "--analyse or --tuning-guide\n");
    EXPECT_EQ(result.out, "");
}

bool SoxAvailable() {
    return std::system("command -v sox >/dev/null 2>&1") == 0;
}

TEST_F(ProgramTest, ARenderIsAWavFileOtherToolsRead) {
    const ProgramResult result =
        run({"--render", "triad", "--tuning", "just-415", "--key", "Bb", "--output", "out.wav"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(workFiles(), std::set<std::string>{"out.wav"});
    EXPECT_TRUE(ReadFileBytes(work_ / "out.wav") ==
                WavFile(RenderPhrase(TriadPhrase({60, 50}), *BuiltinTuningTable("just-415"), -2)));

    if (!SoxAvailable())
        GTEST_SKIP() << "sox is not installed: the byte comparison above stands in for it";
    const ProgramResult info = testing::RunProgram({"sox", "--info", (work_ / "out.wav").string()});
    ASSERT_EQ(info.status, 0) << info.err;
    for (const char *line : {"Channels       : 1", "Sample Rate    : 11025",
                             "Precision      : 8-bit", " = 27562 samples"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
}

TEST_F(ProgramTest, StandardOutputTakesTheWavFile) {
    const ProgramResult result = run({"--render", "scale", "--length", "3", "--output", "-"});
    ASSERT_EQ(result.status, 0) << result.err;
    const testing::Bytes expected =
        WavFile(RenderPhrase(ScalePhrase({60, 3}), *BuiltinTuningTable("equal-440"), 0));
    EXPECT_TRUE(testing::Bytes(result.out.begin(), result.out.end()) == expected);
    EXPECT_TRUE(workFiles().empty());
}

TEST_F(ProgramTest, AnUnwritableOutputEndsWithStatusOneAndOneLine) {
    fs::create_directory(work_ / "taken.wav");
    const ProgramResult result = run({"--render", "cadence", "--output", "taken.wav"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "harmovik: taken.wav: Is a directory\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(workFiles(), std::set<std::string>{"taken.wav"});
}

// A render waiting for a reader of its FIFO output is ended by SIGTERM or
// SIGINT with status 128 + the signal, and leaves nothing in its folder.
TEST_F(ProgramTest, ASignalWhileWaitingToWriteEndsWith128PlusTheSignal) {
    ASSERT_EQ(::mkfifo((work_ / "pipe").c_str(), 0600), 0);
    for (const int signal : {SIGTERM, SIGINT}) {
        testing::RunningProgram program(
            {HARMOVIK_PROGRAM, "--render", "cadence", "--format", "wav", "--output", "pipe"},
            {work_, testing::DisplayAndSoundVariables()});
        // Opening a FIFO for writing waits in the kernel for a reader.
        const fs::path wchan = "/proc/" + std::to_string(program.pid()) + "/wchan";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ReadFileText(wchan) != "wait_for_partner" && program.running() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (ReadFileText(wchan) != "wait_for_partner")
            GTEST_SKIP() << "the kernel does not show where the program waits";
        program.signal(signal);
        const ProgramResult result = program.wait();
        EXPECT_EQ(result.status, 128 + signal) << result.err;
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(workFiles(), std::set<std::string>{"pipe"});
    }
}

// The window answers SIGTERM and SIGINT as the modes do, with status 128 +
// the signal: the handler that removes a save's named temporary file is
// installed for it too (a window's save is the same writer's).
TEST_F(ProgramTest, TheWindowEndsOnASignalWith128PlusTheSignal) {
    for (const int signal : {SIGTERM, SIGINT}) {
        testing::RunningProgram program(
            {HARMOVIK_PROGRAM},
            {work_, testing::DisplayAndSoundVariables(), {"QT_QPA_PLATFORM=offscreen"}});
        // Up once its event loop waits for something to do.
        const fs::path wchan = "/proc/" + std::to_string(program.pid()) + "/wchan";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ReadFileText(wchan).find("poll") == std::string::npos && program.running() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (ReadFileText(wchan).find("poll") == std::string::npos)
            GTEST_SKIP() << "the kernel does not show where the program waits";
        program.signal(signal);
        const ProgramResult result = program.wait();
        EXPECT_EQ(result.status, 128 + signal) << result.err;
        EXPECT_EQ(result.signal, 0);
        EXPECT_TRUE(workFiles().empty());
    }
}

// The wheel is drawn with no display, and none is asked for: the program
// sets up Qt's offscreen platform itself (QT_QPA_PLATFORM is taken out of
// its environment here, and XDG_RUNTIME_DIR, whose absence Qt remarks on).
TEST_F(ProgramTest, TheWheelIsDrawnWithoutADisplay) {
    std::vector<std::string> unset = testing::DisplayAndSoundVariables();
    unset.push_back("XDG_RUNTIME_DIR");
    const ProgramResult result = testing::RunProgram(
        {HARMOVIK_PROGRAM, "--wheel", "--tuning", "werckmeister-3-440", "--compare",
         "meantone-quarter-440", "--pixel-ratio", "2", "--output", "wheel.png"},
        {work_, unset});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(workFiles(), std::set<std::string>{"wheel.png"});
    // The PNG signature, then the IHDR chunk: width and height, big-endian.
    const testing::Bytes png = ReadFileBytes(work_ / "wheel.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_TRUE(testing::Bytes(png.begin(), png.begin() + 8) ==
                (testing::Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    const auto big32 = [&](std::size_t at) {
        return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
               (std::uint32_t{png[at + 2]} << 8) | std::uint32_t{png[at + 3]};
    };
    EXPECT_EQ(big32(16), 1280u);
    EXPECT_EQ(big32(20), 1440u);
}

TEST_F(ProgramTest, BadArgumentsEndWithStatusTwoAndOneLine) {
    const ProgramResult result = run({"--render", "triad", "--key", "B", "--output", "o.wav"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "harmovik: key 'B' is ambiguous here (in Danish B is B flat): write H or Bb\n");
    EXPECT_TRUE(workFiles().empty());
}

} // namespace
} // namespace harmovik
