#include "pitch_watch.h"

#include <cmath>
#include <fstream>
#include <vector>

namespace harmovik::bench {

namespace {

constexpr int kRest = 128;          // the monitor's rest
constexpr int kHysteresis = 3;      // steps either side of rest a crossing must pass
constexpr double kTolerance = 0.08; // of a period

} // namespace

PitchArrivalWatcher::PitchArrivalWatcher(std::string path, std::uintmax_t offset, double newHz,
                                         int recordingRate)
    : path_(std::move(path)), offset_(offset), newPeriod_(recordingRate / newHz),
      thread_([this] { watch(); }) {}

PitchArrivalWatcher::~PitchArrivalWatcher() {
    stop_ = true;
    thread_.join();
}

bool PitchArrivalWatcher::wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!found_ && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return found_;
}

void PitchArrivalWatcher::watch() {
    std::ifstream in(path_, std::ios::binary);
    std::uintmax_t position = offset_;
    std::vector<char> buffer(4096);
    bool below = false;
    std::int64_t sample = 0, lastRise = -1;
    int matching = 0;
    while (!stop_ && !found_) {
        in.clear();
        in.seekg(static_cast<std::streamoff>(position));
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        const auto now = Clock::now();
        for (std::size_t i = 0; i < got && !found_; ++i, ++sample) {
            const int level = static_cast<std::uint8_t>(buffer[i]);
            if (level <= kRest - kHysteresis) {
                below = true;
            } else if (below && level >= kRest + kHysteresis) {
                below = false;
                if (lastRise >= 0) {
                    const double period = static_cast<double>(sample - lastRise);
                    matching = std::fabs(period - newPeriod_) <= kTolerance * newPeriod_
                                   ? matching + 1
                                   : 0;
                    if (matching == 2) {
                        arrival_ = now;
                        found_ = true;
                    }
                }
                lastRise = sample;
            }
        }
        position += got;
        if (got < buffer.size())
            std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
}

} // namespace harmovik::bench
