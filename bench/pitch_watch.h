// Watches a growing recording of a sound server's monitor (11025 Hz,
// unsigned 8-bit, as MonitorRecorder writes it) for the moment a single
// tone reaches a new pitch, in a thread of its own: the arrival is the
// wall-clock time at which the new pitch's first two whole periods were in
// the file. Periods are read from rising zero crossings with a hysteresis,
// so the tone should swing several steps either side of rest.
//
// Reusable for any change measured at the server: the held chord's retune,
// a key press in a window, the floor client.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace harmovik::bench {

class PitchArrivalWatcher {
public:
    using Clock = std::chrono::steady_clock;

    // Starts reading `path` from byte `offset` on, for a tone at `newHz`.
    PitchArrivalWatcher(std::string path, std::uintmax_t offset, double newHz,
                        int recordingRate = 11025);
    ~PitchArrivalWatcher();
    PitchArrivalWatcher(const PitchArrivalWatcher &) = delete;
    PitchArrivalWatcher &operator=(const PitchArrivalWatcher &) = delete;

    // Waits for the new pitch at most `timeout`; false when it did not come.
    bool wait(std::chrono::milliseconds timeout);
    Clock::time_point arrival() const { return arrival_; }

private:
    void watch();

    std::string path_;
    std::uintmax_t offset_;
    double newPeriod_; // in samples
    Clock::time_point arrival_{};
    std::atomic<bool> found_ = false;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

} // namespace harmovik::bench
