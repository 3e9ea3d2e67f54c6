#include "support/program_run.h"

#include "support/file_bytes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

extern char **environ;

namespace harmovik::testing {

namespace {

std::vector<std::string> EnvironmentWithout(const std::vector<std::string> &names) {
    std::vector<std::string> environment;
    for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (std::find(names.begin(), names.end(), name) == names.end())
            environment.push_back(text);
    }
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

    // Everything the child needs is made before fork(): after it, the child
    // only calls functions that are safe there.
    std::vector<std::string> arguments = argv,
                             environment = EnvironmentWithout(setup.unsetVariables);
    std::vector<char *> args, env;
    for (std::string &a : arguments)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string &e : environment)
        env.push_back(e.data());
    env.push_back(nullptr);
    const std::string outPath = (capture_ / "stdout").string();
    const std::string errPath = (capture_ / "stderr").string();
    const std::string inPath = setup.input.string();
    const std::string dir = setup.workingDir.string();

    pid_ = ::fork();
    if (pid_ == 0) {
        const int in = ::open(inPath.c_str(), O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0 || (!dir.empty() && ::chdir(dir.c_str()) != 0))
            ::_exit(126);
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
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(capture_, ignored);
}

void RunningProgram::signal(int signal) const {
    if (pid_ > 0)
        ::kill(pid_, signal);
}

ProgramResult RunningProgram::wait() {
    ProgramResult result;
    int status = 0;
    pid_t waited = -1;
    while ((waited = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited == pid_) {
        if (WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
    }
    pid_ = -1;
    result.out = ReadFileText(capture_ / "stdout");
    result.err = ReadFileText(capture_ / "stderr");
    return result;
}

ProgramResult RunProgram(const std::vector<std::string> &argv, const ProgramSetup &setup) {
    RunningProgram program(argv, setup);
    return program.wait();
}

std::vector<std::string> DisplayAndSoundVariables() {
    return {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PULSE_SERVER"};
}

} // namespace harmovik::testing
