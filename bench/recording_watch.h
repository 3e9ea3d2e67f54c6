// Follows a growing recording of a sound server's monitor (as
// MonitorRecorder writes it) in a thread of its own, from a byte offset on,
// and hands every run of bytes read to a test that says whether what is
// watched for has come. The arrival is the wall-clock time at which that
// run was read, so it counts the recorder's own delivery as well: the same
// for every output measured.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>

namespace harmovik::bench {

class RecordingWatcher {
public:
    using Clock = std::chrono::steady_clock;
    // Called on the watcher's thread with the bytes in the order recorded;
    // true when what is watched for is among them.
    using Test = std::function<bool(std::span<const std::uint8_t> bytes)>;

    RecordingWatcher(std::string path, std::uintmax_t offset, Test arrived);
    ~RecordingWatcher();
    RecordingWatcher(const RecordingWatcher &) = delete;
    RecordingWatcher &operator=(const RecordingWatcher &) = delete;

    // Waits for the arrival at most `timeout`; false when it did not come.
    bool wait(std::chrono::milliseconds timeout);
    Clock::time_point arrival() const { return arrival_; }

private:
    void watch();

    std::string path_;
    std::uintmax_t offset_;
    Test arrived_;
    Clock::time_point arrival_{};
    std::atomic<bool> found_ = false;
    std::atomic<bool> stop_ = false;
    std::thread thread_; // last: it starts reading at once
};

} // namespace harmovik::bench
