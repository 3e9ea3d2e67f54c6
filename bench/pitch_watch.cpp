#include "pitch_watch.h"

#include <cmath>

namespace harmovik::bench {

namespace {

constexpr int kRest = 128;          // the monitor's rest
constexpr int kHysteresis = 3;      // steps either side of rest a crossing must pass
constexpr double kTolerance = 0.08; // of a period

} // namespace

PitchArrivalWatcher::PitchArrivalWatcher(std::string path, std::uintmax_t offset, double newHz,
                                         int recordingRate)
    : newPeriod_(recordingRate / newHz),
      watcher_(std::move(path), offset,
               [this](std::span<const std::uint8_t> bytes) { return read(bytes); }) {}

bool PitchArrivalWatcher::read(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t level : bytes) {
        const std::int64_t sample = sample_++;
        if (level <= kRest - kHysteresis) {
            below_ = true;
        } else if (below_ && level >= kRest + kHysteresis) {
            below_ = false;
            if (lastRise_ >= 0) {
                const double period = static_cast<double>(sample - lastRise_);
                matching_ =
                    std::fabs(period - newPeriod_) <= kTolerance * newPeriod_ ? matching_ + 1 : 0;
                if (matching_ == 2)
                    return true;
            }
            lastRise_ = sample;
        }
    }
    return false;
}

} // namespace harmovik::bench
