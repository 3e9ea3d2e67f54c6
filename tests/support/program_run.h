// Runs a program as a person's shell would, for the tests that need the real
// program: its standard output and error kept, its exit status or the
// signal that ended it, in a working folder of the test's choosing.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace harmovik::testing {

struct ProgramResult {
    int status = -1; // the exit status; -1 when it did not exit
    int signal = 0;  // the signal that ended it, or 0
    std::string out, err;
};

struct ProgramSetup {
    std::filesystem::path workingDir;          // empty: the test's own
    std::vector<std::string> unsetVariables;   // taken out of its environment
    std::filesystem::path input = "/dev/null"; // its standard input
};

// A program started and not yet waited for, so that a test can act while
// it runs (send it a signal). Killed and waited for if still running at the
// end of the object's life.
class RunningProgram {
public:
    // Starts argv[0] (a path, or a name looked up in PATH); throws
    // std::runtime_error when it cannot be started.
    RunningProgram(const std::vector<std::string> &argv, const ProgramSetup &setup);
    ~RunningProgram();
    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;

    pid_t pid() const { return pid_; }
    void signal(int signal) const;
    // Waits for it to end and returns what it printed.
    ProgramResult wait();

private:
    pid_t pid_ = -1;
    std::filesystem::path capture_; // a folder for its output
};

// Starts the program and waits for it.
ProgramResult RunProgram(const std::vector<std::string> &argv, const ProgramSetup &setup = {});

// The variables that would let a program reach a display or a sound server.
std::vector<std::string> DisplayAndSoundVariables();

} // namespace harmovik::testing
