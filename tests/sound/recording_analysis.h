// Reading a recording of the private server's monitor (11025 Hz, unsigned
// 8-bit, mono, as MonitorRecorder writes it): where the sound starts and
// ends, how strong a pitch is in it and whether it ever rests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace harmovik::soundtest {

// The recorder's format: 11025 samples a second, 11 to a millisecond
// (rounded down).
inline constexpr int kRecordingRate = 11025;
inline constexpr std::size_t kRecordedPerMs = 11;

// The first byte at or after `from` that is not monitor silence; the size
// of the recording when there is none.
std::size_t FirstSound(const std::vector<std::uint8_t> &recording, std::size_t from = 0);
// One past the last byte that is not monitor silence; 0 when there is none.
std::size_t EndOfSound(const std::vector<std::uint8_t> &recording);

// Amplitude (of full scale) of the sinusoid at `hz` in the recording
// [begin, end), under a Hann window: a Goertzel filter.
double LineAmplitude(const std::vector<std::uint8_t> &recording, std::size_t begin, std::size_t end,
                     double hz);
// The weakest of a chord's lines in [begin, end).
double ChordStrength(const std::vector<std::uint8_t> &recording, std::size_t begin, std::size_t end,
                     const std::vector<double> &chord);

// The longest run of samples in [begin, end) within one step of rest: a
// gap in a sounding chord.
struct QuietRun {
    std::size_t length = 0;
    std::size_t end = 0; // its last sample
};
QuietRun LongestQuietRun(const std::vector<std::uint8_t> &recording, std::size_t begin,
                         std::size_t end);

} // namespace harmovik::soundtest
