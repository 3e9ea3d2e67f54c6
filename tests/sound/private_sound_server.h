// A private PulseAudio server with a null sink at the clips' own format
// (11025 Hz, unsigned 8-bit, mono) and recorders of its monitor, for the
// real sound tests and the rhythm measurement. Everything runs in a fresh
// runtime folder of its own, so that several runs at once do not meet, and
// every process started here is stopped by its PID.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace harmovik::soundtest {

// Monitor bytes while nothing plays. Clips rest at 127, so the two differ.
inline constexpr std::uint8_t kMonitorSilence = 0x80;

// A child process whose standard input is /dev/null and whose output goes to
// a file, never to the pipes of whoever runs the tests. It is also ended when
// the thread that started it dies.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts `argv[0]` (looked up in PATH) with `environment` (NAME=value
    // entries); false and a reason when it could not be started.
    bool start(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
               const std::string &outputPath, std::string &why);
    bool running();
    // SIGTERM (or SIGKILL when `kill`), then waits for it; SIGKILL after a
    // few seconds if it will not go.
    void stop(bool kill = false);
    // Sends `signal` to it, if it runs.
    void signal(int signal);
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

class PrivateSoundServer {
public:
    // Makes the runtime folder (mode 700); the server is not started yet.
    // Its sink runs at the clips' format, or at `sinkRate` in `sinkFormat`
    // (a PulseAudio sample format name such as "float32le").
    PrivateSoundServer();
    PrivateSoundServer(int sinkRate, std::string sinkFormat);
    // Stops the server and removes the folder.
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer &) = delete;
    PrivateSoundServer &operator=(const PrivateSoundServer &) = delete;

    // Starts the server and waits until its socket answers. False and a
    // reason (with the server's log) when it does not come up.
    bool start(std::string &why);
    // Stops it (`kill`: at once, as a crash would).
    void stop(bool kill = false);
    bool running() { return process_.running(); }
    // Stops the server in its tracks (SIGSTOP), as a hung server would be:
    // its socket still takes connections, and nothing answers them.
    void pause() { process_.signal(SIGSTOP); }
    // Lets it go on (SIGCONT).
    void resume() { process_.signal(SIGCONT); }

    // What a client passes as the server: "unix:<folder>/pulse/native".
    std::string serverName() const { return "unix:" + socketPath(); }
    std::string socketPath() const { return runtimeDir_ + "/pulse/native"; }
    const std::string &runtimeDir() const { return runtimeDir_; }
    // A path in the runtime folder that no server listens on.
    std::string deadServerName() const { return "unix:" + runtimeDir_ + "/no-server-here"; }
    // The environment for a client of this server.
    std::vector<std::string> clientEnvironment() const;
    std::string log() const;
    // True when the server has a playback stream and every one it has is
    // corked (paused): it then asks its clients for nothing. Asked with
    // pactl; false when pactl cannot tell.
    bool everyStreamCorked() const;

private:
    std::string runtimeDir_;
    int sinkRate_ = 11025;
    std::string sinkFormat_ = "u8";
    ChildProcess process_;
    int starts_ = 0;
};

// parec on the null sink's monitor, the raw bytes going to a file.
class MonitorRecorder {
public:
    explicit MonitorRecorder(const PrivateSoundServer &server);
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder &) = delete;
    MonitorRecorder &operator=(const MonitorRecorder &) = delete;

    // Starts recording, waits for the monitor's first bytes, then lets the
    // sink settle so that it does not render ahead of the players.
    bool start(std::string &why);
    // Everything recorded so far.
    std::vector<std::uint8_t> contents() const;
    // The file the recording grows in, for readers that follow it.
    const std::string &path() const { return path_; }
    // Waits until the recording holds `bytes` in a row of monitor silence
    // after its last sound (the recorder's own flush), at most `timeout`.
    bool waitForTrailingSilence(std::size_t bytes, std::chrono::milliseconds timeout) const;
    // Stops the recorder and returns the recording.
    std::vector<std::uint8_t> stop();

private:
    const PrivateSoundServer &server_;
    std::string path_;
    ChildProcess process_;
};

// Reads a whole file; empty when it cannot be read.
std::vector<std::uint8_t> ReadFileBytes(const std::string &path);

// Resident memory of this process in bytes (from /proc/self/statm).
std::size_t ResidentBytes();

} // namespace harmovik::soundtest
