// The runner the program tests and the sound server start processes with.
#include "support/case_names.h"
#include "support/file_bytes.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace harmovik::testing {
namespace {

namespace fs = std::filesystem;

struct RunCase {
    const char *name;
    const char *script; // for sh -c
    ProgramSetup setup;
    ProgramResult expected;
};

void PrintTo(const RunCase &c, std::ostream *os) {
    *os << c.name;
}

class RunProgramTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunProgramTest, KeepsStatusAndBothStreams) {
    const RunCase &c = GetParam();
    ::setenv("HARMOVIK_RUNNER_PROBE", "set", 1);
    const ProgramResult result = RunProgram({"sh", "-c", c.script}, c.setup);
    EXPECT_EQ(result.status, c.expected.status);
    EXPECT_EQ(result.signal, c.expected.signal);
    EXPECT_EQ(result.out, c.expected.out);
    EXPECT_EQ(result.err, c.expected.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunProgramTest,
    ::testing::Values(RunCase{"ExitStatusAndStreamsApart",
                              "echo out; echo err >&2; exit 3",
                              {},
                              {3, 0, "out\n", "err\n"}},
                      RunCase{"EndedBySignal", "kill -TERM $$", {}, {-1, SIGTERM, "", ""}},
                      RunCase{"WorkingFolder", "pwd", {"/tmp"}, {0, 0, "/tmp\n", ""}},
                      RunCase{"InputIsEmpty", "cat", {}, {0, 0, "", ""}},
                      RunCase{"VariableTakenOut",
                              "echo \"${HARMOVIK_RUNNER_PROBE-gone}\"",
                              {{}, {"HARMOVIK_RUNNER_PROBE"}},
                              {0, 0, "gone\n", ""}},
                      RunCase{"VariableKeptAndAdded",
                              "echo \"$HARMOVIK_RUNNER_PROBE $EXTRA\"",
                              {{}, {}, {"EXTRA=added"}},
                              {0, 0, "set added\n", ""}}),
    testing::CaseName<RunCase>);

TEST(RunProgram, AProgramThatCannotStartEndsWith127) {
    const ProgramResult result = RunProgram({"/nonexistent/program"});
    EXPECT_EQ(result.status, 127);
    EXPECT_EQ(result.out + result.err, "");
}

TEST(RunningProgram, IsStoppedBySignalAndByItsEnd) {
    const fs::path log =
        fs::temp_directory_path() / ("harmovik-runner-" + std::to_string(::getpid()));
    pid_t left = -1;
    {
        ProgramSetup setup;
        setup.combinedOutput = log;
        RunningProgram program({"sh", "-c", "echo started; echo also >&2; exec sleep 60"}, setup);
        left = program.pid();
        EXPECT_TRUE(program.running());
        while (ReadFileText(log) != "started\nalso\n" && program.running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        program.signal(SIGSTOP); // a stopped program still ends when stopped
        const ProgramResult result = program.stop();
        EXPECT_EQ(result.signal, SIGTERM);
        EXPECT_EQ(result.out, "started\nalso\n");
        EXPECT_FALSE(program.running());

        RunningProgram forgotten({"sleep", "60"}, {});
        left = forgotten.pid();
    }
    EXPECT_NE(::kill(left, 0), 0) << "the program outlived its object";
    fs::remove(log);
}

} // namespace
} // namespace harmovik::testing
