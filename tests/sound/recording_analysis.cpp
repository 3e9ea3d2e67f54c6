#include "sound/recording_analysis.h"

#include "sound/private_sound_server.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace harmovik::soundtest {

namespace {

bool Sounds(std::uint8_t b) {
    return b != kMonitorSilence;
}

} // namespace

std::size_t FirstSound(const std::vector<std::uint8_t> &recording, std::size_t from) {
    const auto begin =
        recording.begin() + static_cast<std::ptrdiff_t>(std::min(from, recording.size()));
    return static_cast<std::size_t>(std::find_if(begin, recording.end(), Sounds) -
                                    recording.begin());
}

std::size_t EndOfSound(const std::vector<std::uint8_t> &recording) {
    const auto last = std::find_if(recording.rbegin(), recording.rend(), Sounds);
    return static_cast<std::size_t>(recording.rend() - last);
}

double LineAmplitude(const std::vector<std::uint8_t> &recording, std::size_t begin, std::size_t end,
                     double hz) {
    const double n = static_cast<double>(end - begin);
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / kRecordingRate);
    double s1 = 0, s2 = 0, windowSum = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const double window =
            0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i - begin) / n);
        windowSum += window;
        const double s0 = window * (recording.at(i) - 128.0) / 128.0 + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 2 * std::sqrt(std::max(s1 * s1 + s2 * s2 - coefficient * s1 * s2, 0.0)) / windowSum;
}

double ChordStrength(const std::vector<std::uint8_t> &recording, std::size_t begin, std::size_t end,
                     const std::vector<double> &chord) {
    double weakest = 1e9;
    for (double hz : chord)
        weakest = std::min(weakest, LineAmplitude(recording, begin, end, hz));
    return weakest;
}

QuietRun LongestQuietRun(const std::vector<std::uint8_t> &recording, std::size_t begin,
                         std::size_t end) {
    QuietRun longest;
    std::size_t run = 0;
    for (std::size_t i = begin; i < end; ++i) {
        run = std::abs(int{recording.at(i)} - 128) <= 1 ? run + 1 : 0;
        if (run > longest.length)
            longest = {run, i};
    }
    return longest;
}

} // namespace harmovik::soundtest
