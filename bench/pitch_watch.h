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

#include "recording_watch.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace harmovik::bench {

class PitchArrivalWatcher {
public:
    using Clock = RecordingWatcher::Clock;

    // Starts reading `path` from byte `offset` on, for a tone at `newHz`.
    PitchArrivalWatcher(std::string path, std::uintmax_t offset, double newHz,
                        int recordingRate = 11025);

    // Waits for the new pitch at most `timeout`; false when it did not come.
    bool wait(std::chrono::milliseconds timeout) { return watcher_.wait(timeout); }
    Clock::time_point arrival() const { return watcher_.arrival(); }

private:
    // The next bytes read, on the watcher's thread: true once the new pitch
    // has held for two whole periods.
    bool read(std::span<const std::uint8_t> bytes);

    double newPeriod_; // in samples
    bool below_ = false;
    std::int64_t sample_ = 0, lastRise_ = -1;
    int matching_ = 0;
    RecordingWatcher watcher_; // last: it starts reading at once
};

} // namespace harmovik::bench
