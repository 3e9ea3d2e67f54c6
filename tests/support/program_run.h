// Runs a program as a person's shell would, for the tests and measurements
// that need a real process: its standard output and error kept, its exit
// status or the signal that ended it, in a working folder and environment of
// the caller's choosing. Every process started here is ended by its PID.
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
    std::filesystem::path workingDir{};        // empty: the caller's own
    std::vector<std::string> unsetVariables{}; // names taken out of its environment
    std::vector<std::string> extraVariables{}; // NAME=value entries added to it
    std::filesystem::path input = "/dev/null"; // its standard input
    // Where standard output and error both go, for a long-running helper
    // whose log is read while it runs; empty: two files of the runner's own,
    // handed back by wait().
    std::filesystem::path combinedOutput{};
};

// A program started and not yet waited for, so that the caller can act while
// it runs. It runs in a process group of its own (away from the terminal's
// signals), ends when the thread that started it ends, and is stopped at the
// end of the object's life if still running.
class RunningProgram {
public:
    // Starts argv[0] (a path, or a name looked up in PATH); throws
    // std::runtime_error when it cannot be started.
    RunningProgram(const std::vector<std::string> &argv, const ProgramSetup &setup);
    ~RunningProgram();
    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;

    pid_t pid() const { return pid_; }
    // True until it has ended (it is reaped then).
    bool running();
    // Sends `signal` to it, if it runs.
    void signal(int signal);
    // Waits for it to end and returns what it printed.
    ProgramResult wait();
    // SIGTERM (SIGKILL when `kill`), then waits; SIGKILL after five seconds
    // if it will not go.
    ProgramResult stop(bool kill = false);

private:
    ProgramResult reaped(int status);

    pid_t pid_ = -1;
    ProgramResult ended_;             // once it has been reaped
    std::filesystem::path capture_;   // a folder for its output
    std::filesystem::path out_, err_; // where its output goes
};

// Starts the program and waits for it.
ProgramResult RunProgram(const std::vector<std::string> &argv, const ProgramSetup &setup = {});

// The variables that would let a program reach a display or a sound server.
std::vector<std::string> DisplayAndSoundVariables();

} // namespace harmovik::testing
