#include "sound/private_sound_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char **environ;

namespace harmovik::soundtest {

namespace {

using namespace std::chrono_literals;

std::string ErrnoText(const char *what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// The process environment without the variables that would point a sound
// client or server anywhere else, plus `extra`.
std::vector<std::string> EnvironmentWith(const std::vector<std::string> &extra) {
    static const char *const kDropped[] = {
        "XDG_RUNTIME_DIR=",  "HOME=",         "PULSE_SERVER=",      "PULSE_RUNTIME_PATH=",
        "PULSE_STATE_PATH=", "PULSE_COOKIE=", "PULSE_CLIENTCONFIG="};
    std::vector<std::string> result;
    for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const bool dropped =
            std::any_of(std::begin(kDropped), std::end(kDropped),
                        [&](const char *prefix) { return text.starts_with(prefix); });
        if (!dropped)
            result.emplace_back(text);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

bool SocketAnswers(const std::string &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

} // namespace

// ---------------------------------------------------------------------------

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::start(const std::vector<std::string> &argv,
                         const std::vector<std::string> &environment, const std::string &outputPath,
                         std::string &why) {
    stop();
    if (argv.empty()) {
        why = "no program";
        return false;
    }
    // Everything the child needs is made before fork(): after it, the child
    // only calls functions that are safe there.
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char *> env;
    for (const std::string &e : environment)
        env.push_back(const_cast<char *>(e.c_str()));
    env.push_back(nullptr);

    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        why = ErrnoText("/dev/null");
        return false;
    }
    const int output = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0) {
        why = ErrnoText(outputPath.c_str());
        ::close(input);
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // Ended with us, whatever way we end.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::setpgid(0, 0); // away from the terminal's and the test runner's signals
        ::dup2(input, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        ::syscall(SYS_close_range, 3U, ~0U, 0U);
        ::execvpe(args[0], args.data(), env.data());
        ::_exit(127);
    }
    const int forkError = errno;
    ::close(input);
    ::close(output);
    if (child < 0) {
        errno = forkError;
        why = ErrnoText("fork");
        return false;
    }
    pid_ = child;
    return true;
}

bool ChildProcess::running() {
    if (pid_ <= 0)
        return false;
    int status = 0;
    const pid_t result = ::waitpid(pid_, &status, WNOHANG);
    if (result == pid_ || (result < 0 && errno == ECHILD)) {
        pid_ = -1;
        return false;
    }
    return true;
}

void ChildProcess::stop(bool kill) {
    if (pid_ <= 0)
        return;
    ::kill(pid_, kill ? SIGKILL : SIGTERM);
    ::kill(pid_, SIGCONT); // a stopped process ends only once it runs again
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    int status = 0;
    for (;;) {
        const pid_t result = ::waitpid(pid_, &status, WNOHANG);
        if (result == pid_ || (result < 0 && errno != EINTR))
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    pid_ = -1;
}

void ChildProcess::signal(int signal) {
    if (running())
        ::kill(pid_, signal);
}

// ---------------------------------------------------------------------------

PrivateSoundServer::PrivateSoundServer() {
    char pattern[] = "/tmp/harmovik-sound-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        throw std::runtime_error(ErrnoText("mkdtemp"));
    runtimeDir_ = pattern;
    ::chmod(runtimeDir_.c_str(), 0700);
}

PrivateSoundServer::PrivateSoundServer(int sinkRate, std::string sinkFormat)
    : PrivateSoundServer() {
    sinkRate_ = sinkRate;
    sinkFormat_ = std::move(sinkFormat);
}

PrivateSoundServer::~PrivateSoundServer() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir_, ignored);
}

std::vector<std::string> PrivateSoundServer::clientEnvironment() const {
    return EnvironmentWith(
        {"XDG_RUNTIME_DIR=" + runtimeDir_, "HOME=" + runtimeDir_, "PULSE_SERVER=" + serverName()});
}

std::string PrivateSoundServer::log() const {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(runtimeDir_ + "/server.log");
    return std::string(bytes.begin(), bytes.end());
}

bool PrivateSoundServer::everyStreamCorked() const {
    const std::string output = runtimeDir_ + "/sink-inputs.txt";
    std::vector<std::string> environment = clientEnvironment();
    environment.push_back("LC_ALL=C"); // "Corked:" untranslated
    ChildProcess pactl;
    std::string why;
    if (!pactl.start({"pactl", "list", "sink-inputs"}, environment, output, why))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (pactl.running()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false; // the destructor ends it
        std::this_thread::sleep_for(5ms);
    }
    const std::vector<std::uint8_t> bytes = ReadFileBytes(output);
    const std::string text(bytes.begin(), bytes.end());
    return text.find("Corked: yes") != std::string::npos &&
           text.find("Corked: no") == std::string::npos;
}

bool PrivateSoundServer::start(std::string &why) {
    stop();
    std::error_code ignored;
    std::filesystem::remove(socketPath(), ignored);
    // The command line is the shell helper's, which the scripts use too.
    const std::vector<std::string> argv = {"bash",
                                           HARMOVIK_PRIVATE_SOUND_SERVER_SCRIPT,
                                           "--exec",
                                           runtimeDir_,
                                           std::to_string(sinkRate_),
                                           sinkFormat_};
    const std::vector<std::string> environment =
        EnvironmentWith({"XDG_RUNTIME_DIR=" + runtimeDir_, "HOME=" + runtimeDir_});
    ++starts_;
    if (!process_.start(argv, environment, runtimeDir_ + "/server.log", why))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!SocketAnswers(socketPath())) {
        if (!process_.running()) {
            why = "the sound server ended at start:\n" + log();
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            why = "the sound server's socket did not answer:\n" + log();
            process_.stop(true);
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

void PrivateSoundServer::stop(bool kill) {
    process_.stop(kill);
}

// ---------------------------------------------------------------------------

MonitorRecorder::MonitorRecorder(const PrivateSoundServer &server) : server_(server) {
    static int counter = 0;
    path_ = server_.runtimeDir() + "/recording-" + std::to_string(++counter) + ".raw";
}

MonitorRecorder::~MonitorRecorder() {
    process_.stop();
}

bool MonitorRecorder::start(std::string &why) {
    const std::vector<std::string> argv = {
        "parec",
        "--server=" + server_.serverName(),
        "--device=cap.monitor",
        "--raw",
        "--format=u8",
        "--rate=11025",
        "--channels=1",
        "--latency-msec=10",
    };
    if (!process_.start(argv, server_.clientEnvironment(), path_, why))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path_, error);
        if (!error && size > 0)
            break;
        if (!process_.running()) {
            const std::vector<std::uint8_t> out = ReadFileBytes(path_);
            why = "the recorder ended at start: " + std::string(out.begin(), out.end());
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            why = "the recorder got no sound from the monitor";
            process_.stop(true);
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(300ms); // the settle
    return true;
}

std::vector<std::uint8_t> MonitorRecorder::contents() const {
    return ReadFileBytes(path_);
}

bool MonitorRecorder::waitForTrailingSilence(std::size_t bytes,
                                             std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::vector<std::uint8_t> recording = contents();
        const auto lastSound = std::find_if(recording.rbegin(), recording.rend(),
                                            [](std::uint8_t b) { return b != kMonitorSilence; });
        const auto trailing = static_cast<std::size_t>(lastSound - recording.rbegin());
        if (lastSound != recording.rend() && trailing >= bytes)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
}

std::vector<std::uint8_t> MonitorRecorder::stop() {
    process_.stop();
    return contents();
}

// ---------------------------------------------------------------------------

std::vector<std::uint8_t> ReadFileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

} // namespace harmovik::soundtest
