// The beat rate of two harmonic tones sounding together, each of eight
// partials at 1/n, tuned so that their coinciding partials (the lower
// note's p-th and the upper's q-th, for the pure ratio p:q) drift apart by
// a known rate: f2 = (p f1 - beats) / q. Measured over 3 s, within 0.1
// beat a second.
#include "core/beat_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace harmovik {
namespace {

constexpr double kRate = 48000.0;

// Two harmonic tones of eight partials at 1/n, the upper one's partials a
// little out of phase with the lower's.
std::vector<float> TwoTones(double f1, double f2, double seconds, double noiseShare = 0.0) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, noiseShare);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double value = 0.0;
        for (int n = 1; n <= 8; ++n) {
            value += std::sin(2.0 * std::numbers::pi * n * f1 * t) / n;
            value += std::sin(2.0 * std::numbers::pi * n * f2 * t + 0.9 * n) / n;
        }
        samples[i] = static_cast<float>(0.1 * value + noise(random));
    }
    return samples;
}

struct Case {
    const char *interval;
    int lowerTimes; // p: the lower note's coinciding partial
    int upperTimes; // q: the upper note's
};

TEST(BeatMeter, TwoHarmonicTonesWithinATenthOfABeat) {
    const Case intervals[] = {{"octave", 2, 1},      {"fifth", 3, 2},       {"fourth", 4, 3},
                              {"major third", 5, 4}, {"minor third", 6, 5}, {"major sixth", 5, 3}};
    for (const Case &c : intervals)
        for (const double f1 : {174.614, 261.626})
            for (const double beats : {0.3, 1.0, 2.98, 6.93, 15.0}) {
                // The upper note flat of pure by `beats` at the coinciding partial.
                const double f2 = (c.lowerTimes * f1 - beats) / c.upperTimes;
                const auto measured = MeasureBeats(TwoTones(f1, f2, 3.5), kRate, c.lowerTimes * f1);
                ASSERT_TRUE(measured) << c.interval;
                EXPECT_NEAR(*measured, beats, 0.1)
                    << c.interval << " from " << f1 << " Hz beating " << beats;
            }
}

TEST(BeatMeter, InNoiseAndAPureInterval) {
    // The fifth F3-C4 beating 0.59 a second, white noise 20 dB under the tones.
    const double f1 = 174.614, f2 = (3 * f1 - 0.59) / 2;
    const auto noisy = MeasureBeats(TwoTones(f1, f2, 3.0, 0.03), kRate, 3 * f1);
    ASSERT_TRUE(noisy);
    EXPECT_NEAR(*noisy, 0.59, 0.1);
    // A pure fifth does not beat.
    const auto pure = MeasureBeats(TwoTones(f1, 1.5 * f1, 3.0), kRate, 3 * f1);
    ASSERT_TRUE(pure);
    EXPECT_LT(*pure, 0.1);
}

TEST(BeatMeter, NothingForTooLittleSoundOrSilence) {
    EXPECT_FALSE(MeasureBeats(TwoTones(220.0, 330.5, 0.5), kRate, 660.0));
    EXPECT_FALSE(MeasureBeats(std::vector<float>(48000 * 3, 0.0F), kRate, 660.0));
}

} // namespace
} // namespace harmovik
