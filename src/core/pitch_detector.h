// Finding the frequency of the note that sounds in a stretch of recorded
// sound, for the tuner and for --analyse: the fundamental's period from the
// sound's self-similarity, then the partials' own frequencies from the
// spectrum, fitted together to the partial series of a stiff string.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

namespace harmovik {

// Which partial the reading is taken from: the 1st (the fundamental) by
// default, up to the 8th for low strings whose fundamental is weak.
inline constexpr int kFirstPartialChoice = 1;
inline constexpr int kLastPartialChoice = 8;

// The fundamentals the detector looks for, in hertz.
inline constexpr double kLowestDetectedHz = 27.5;
inline constexpr double kHighestDetectedHz = 4200.0;

// The sample rates it takes, in hertz.
inline constexpr double kLowestDetectorRate = 8000.0;
inline constexpr double kHighestDetectorRate = 192000.0;

struct PitchReading {
    // The chosen partial's frequency divided by its number: the note's
    // pitch as that partial tells it.
    double hz = 0.0;
    // The chosen partial's own frequency.
    double partialHz = 0.0;
    // How periodic the sound is, 0 to 1 (1: exactly).
    double clarity = 0.0;
};

// Measures one stretch of sound at a time. Everything it works in is made
// when it is made, so a measurement allocates nothing; a detector is used
// by one thread at a time.
class PitchDetector {
public:
    // Throws std::invalid_argument for a rate outside 8000 to 192000 Hz.
    explicit PitchDetector(double sampleRate);
    ~PitchDetector();
    PitchDetector(const PitchDetector &) = delete;
    PitchDetector &operator=(const PitchDetector &) = delete;

    double sampleRate() const;
    // How many of the latest samples a measurement looks at, at most
    // (0.4 s): a caller keeps at least this many.
    std::size_t historyLength() const;

    // The note sounding at the end of `recent` (mono samples, oldest first,
    // full scale 1), measured on its `partial`-th partial (1 to 8); only the
    // last historyLength() samples count. Nothing when no clear tone sounds:
    // silence, noise, too few samples (under 40 ms). Throws
    // std::invalid_argument for a partial outside 1 to 8.
    std::optional<PitchReading> measure(std::span<const float> recent, int partial);

private:
    struct Work;
    std::unique_ptr<Work> work_;
};

} // namespace harmovik
