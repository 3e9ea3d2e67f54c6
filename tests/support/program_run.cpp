#include "support/program_run.h"

#include "support/file_bytes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char **environ;

namespace harmovik::testing {

namespace {

using namespace std::chrono_literals;

std::vector<std::string> Environment(const ProgramSetup &setup) {
    std::vector<std::string> environment;
    for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (std::find(setup.unsetVariables.begin(), setup.unsetVariables.end(), name) ==
            setup.unsetVariables.end())
            environment.push_back(text);
    }
    environment.insert(environment.end(), setup.extraVariables.begin(), setup.extraVariables.end());
    return environment;
}

} // namespace

RunningProgram::RunningProgram(const std::vector<std::string> &argv, const ProgramSetup &setup) {
    if (argv.empty())
        throw std::invalid_argument("no program to run");
    char pattern[] = "/tmp/harmovik-program-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    capture_ = pattern;
    out_ = setup.combinedOutput.empty() ? capture_ / "stdout" : setup.combinedOutput;
    err_ = setup.combinedOutput.empty() ? capture_ / "stderr" : setup.combinedOutput;

    // Everything the child needs is made before fork(): after it, the child
    // only calls functions that are safe there.
    std::vector<std::string> arguments = argv, environment = Environment(setup);
    std::vector<char *> args, env;
    for (std::string &a : arguments)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string &e : environment)
        env.push_back(e.data());
    env.push_back(nullptr);
    const std::string outPath = out_.string(), errPath = err_.string();
    const std::string inPath = setup.input.string(), dir = setup.workingDir.string();
    const bool combined = !setup.combinedOutput.empty();
    const pid_t parent = ::getpid();

    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // ended with us, whatever way we end
        if (::getppid() != parent)
            ::_exit(127);
        ::setpgid(0, 0);
        const int in = ::open(inPath.c_str(), O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err =
            combined ? out : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0 || (!dir.empty() && ::chdir(dir.c_str()) != 0))
            ::_exit(126);
        ::syscall(SYS_close_range, 3U, ~0U, 0U);
        ::execvpe(args[0], args.data(), env.data());
        ::_exit(127);
    }
    if (pid_ < 0) {
        const int error = errno;
        std::filesystem::remove_all(capture_);
        throw std::system_error(error, std::generic_category(), "fork");
    }
}

RunningProgram::~RunningProgram() {
    stop(true);
    std::error_code ignored;
    std::filesystem::remove_all(capture_, ignored);
}

ProgramResult RunningProgram::reaped(int status) {
    pid_ = -1;
    if (WIFEXITED(status))
        ended_.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        ended_.signal = WTERMSIG(status);
    ended_.out = ReadFileText(out_);
    ended_.err = out_ == err_ ? std::string() : ReadFileText(err_);
    return ended_;
}

bool RunningProgram::running() {
    if (pid_ <= 0)
        return false;
    int status = 0;
    const pid_t result = ::waitpid(pid_, &status, WNOHANG);
    if (result == pid_)
        reaped(status);
    else if (result < 0 && errno == ECHILD)
        pid_ = -1;
    return pid_ > 0;
}

void RunningProgram::signal(int signal) {
    if (running())
        ::kill(pid_, signal);
}

ProgramResult RunningProgram::wait() {
    if (pid_ <= 0)
        return ended_;
    int status = 0;
    pid_t result = -1;
    while ((result = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    if (result != pid_) {
        pid_ = -1;
        return ended_;
    }
    return reaped(status);
}

ProgramResult RunningProgram::stop(bool kill) {
    if (pid_ <= 0)
        return ended_;
    ::kill(pid_, kill ? SIGKILL : SIGTERM);
    ::kill(pid_, SIGCONT); // a stopped process ends only once it runs again
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            return wait();
        }
        std::this_thread::sleep_for(5ms);
    }
    return ended_;
}

ProgramResult RunProgram(const std::vector<std::string> &argv, const ProgramSetup &setup) {
    RunningProgram program(argv, setup);
    return program.wait();
}

std::vector<std::string> DisplayAndSoundVariables() {
    return {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PULSE_SERVER"};
}

} // namespace harmovik::testing
