// The tuner's measurement, measured: its processor time per measurement and
// as a share of one core at the rates a tuner measures at, the time it takes
// to follow a step of five cents, and its accuracy on the tones of the
// accuracy table (median over one second, in cents). Figures only; nothing
// is asserted.
#include "core/beat_meter.h"
#include "core/pitch_detector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using harmovik::PitchDetector;

// Synthesises test tones in memory and prints four tables about how pitch and beats are measured
// on them. The tone builders return lists of partials, Render turns such a list into samples, and
// Readings hands the detector ever longer stretches of those samples. One PitchDetector serves the
// cost, response and accuracy tables in turn, while the beats table calls MeasureBeats directly.
// Clock readings are taken after the samples exist, so synthesis is left out of the processor
// times.
constexpr double kRate = 48000.0;

struct Partial {
    double hz, amplitude;
};
using Tone = std::vector<Partial>;

Tone Sine(double hz) {
    return {{hz, 1.0}};
}
// The fundamental has amplitude 0.05 against 0.5 for the second partial, ten times as much, so the
// pitch has to be found although its own partial is faint.
Tone WeakFundamental(double hz) {
    Tone tone;
    for (int n = 1; n <= 8; ++n)
        tone.push_back({n * hz, n == 1 ? 0.05 : 1.0 / n});
    return tone;
}
// Partials are stretched progressively: the factor is sqrt(1.0004) for the first, about 0.35 cent
// above `hz`, and sqrt(1.0256) for the eighth, about 22 cents above 8 * hz. The first partial is
// therefore not at `hz` itself, which the expected values in main allow for.
Tone Piano(double hz) {
    Tone tone;
    for (int n = 1; n <= 8; ++n)
        tone.push_back({n * hz * std::sqrt(1.0 + 0.0004 * n * n), 1.0 / n});
    return tone;
}

std::vector<float> Render(const Tone &tone, double seconds, std::optional<double> snrDb) {
    const auto count = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> samples(count);
    double power = 0.0, total = 0.0;
    // The sum of the amplitudes bounds the sum of the sines, so dividing by it keeps each clean
    // sample within 0.5 either way. The tone must have at least one partial of non-zero amplitude.
    for (const Partial &p : tone)
        total += p.amplitude;
    for (std::size_t i = 0; i < count; ++i) {
        double value = 0.0;
        // Each partial starts 0.7 radian after the one before it, so they do not all cross zero
        // together at the first sample.
        for (std::size_t k = 0; k < tone.size(); ++k)
            value += tone[k].amplitude *
                     std::sin(2.0 * std::numbers::pi * tone[k].hz * static_cast<double>(i) / kRate +
                              0.7 * static_cast<double>(k));
        samples[i] = static_cast<float>(0.5 * value / total);
        power += samples[i] * samples[i];
    }
    if (snrDb) {
        // The fixed seed gives the same noise on each run with the same standard library. Its
        // variance is the tone's mean power divided by 10^(dB/10): a sine of amplitude 0.5 has
        // power 0.125, so 10 dB gives variance 0.0125, a deviation of about 0.11. The noise comes
        // after the scaling, so samples can then exceed 0.5.
        std::mt19937 random(1);
        std::normal_distribution<double> noise(
            0.0, std::sqrt(power / static_cast<double>(count) / std::pow(10.0, *snrDb / 10.0)));
        for (float &sample : samples)
            sample += static_cast<float>(noise(random));
    }
    return samples;
}

// Counts processor time used by all threads of the process, not elapsed time; only the difference
// between two calls is meaningful.
double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Readings every `hopSeconds` from `from` seconds on, as the tuner takes them.
std::vector<std::pair<double, double>> Readings(PitchDetector &detector,
                                                const std::vector<float> &samples,
                                                double hopSeconds, double from, int partial = 1) {
    std::vector<std::pair<double, double>> readings;
    // Each measurement gets the samples from the very start up to `end`, not just the newest hop:
    // 24000 samples at 0.5 s, 28800 at 0.6 s. The loop condition also keeps the rounded count
    // within the buffer.
    for (double end = from; end * kRate <= static_cast<double>(samples.size()); end += hopSeconds) {
        const auto count = static_cast<std::size_t>(std::llround(end * kRate));
        const auto reading =
            detector.measure(std::span<const float>(samples.data(), count), partial);
        // A missing reading is kept as 0 Hz so that its time stays in the list; callers must test
        // for it before calling Cents, where the logarithm of zero is minus infinity.
        readings.emplace_back(end, reading ? reading->hz : 0.0);
    }
    return readings;
}

double Cents(double hz, double reference) {
    return 1200.0 * std::log2(hz / reference);
}

// Takes a copy because it sorts. The list must not be empty; an even count averages the middle
// two, so 1, 2, 3, 10 gives 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

} // namespace

int main() {
    PitchDetector detector(kRate);

    std::printf("Cost per measurement at 48 kHz (processor time, mean of 50):\n");
    std::printf("  %-28s %10s %12s %12s\n", "tone", "ms", "core at 10/s", "core at 20/s");
    struct Costed {
        const char *name;
        Tone tone;
    };
    for (const Costed &c :
         {Costed{"sine 55 Hz", Sine(55.0)}, Costed{"sine 220 Hz", Sine(220.0)},
          Costed{"sine 440 Hz", Sine(440.0)}, Costed{"sine 2000 Hz", Sine(2000.0)},
          Costed{"weak fundamental 110 Hz", WeakFundamental(110.0)},
          Costed{"piano 55 Hz", Piano(55.0)}, Costed{"piano 440 Hz", Piano(440.0)}}) {
        const std::vector<float> samples = Render(c.tone, 5.5, std::nullopt);
        const double start = ProcessSeconds();
        const auto readings = Readings(detector, samples, 0.1, 0.5);
        const double each = (ProcessSeconds() - start) / static_cast<double>(readings.size());
        // Seconds per measurement times measurements per second is the share of a core: 2 ms each
        // at 10/s is 2%.
        std::printf("  %-28s %10.3f %11.2f%% %11.2f%%\n", c.name, 1e3 * each, 100.0 * each * 10.0,
                    100.0 * each * 20.0);
    }

    std::printf("\nResponse: 220 Hz stepping up 5 cents, measured every 10 ms; time from the\n"
                "step to the reading from which all stay within 0.2 cent of the new pitch:\n");
    // The steps fall 0, 2.5, 5 and 7.5 ms past a point of the 10 ms reading grid, since the delay
    // found depends on where between two readings the step lands.
    for (const double at : {1.0, 1.0025, 1.005, 1.0075}) {
        const double low = 220.0, high = 220.0 * std::exp2(5.0 / 1200.0);
        std::vector<float> samples(static_cast<std::size_t>(2.0 * kRate));
        // The phase is accumulated rather than computed from the time, so the waveform runs on
        // without a jump when the frequency changes.
        double phase = 0.0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<float>(0.5 * std::sin(phase));
            phase +=
                2.0 * std::numbers::pi * (static_cast<double>(i) / kRate < at ? low : high) / kRate;
        }
        const auto readings = Readings(detector, samples, 0.01, 0.5);
        double settled = readings.back().first;
        // Walks back from the end and stops at the first reading that is missing or more than 0.2
        // cent off, leaving the earliest time of the unbroken good run. A brief early hit followed
        // by a miss does not count. If even the last reading is off, its own time remains.
        for (auto r = readings.rbegin(); r != readings.rend(); ++r) {
            if (r->second <= 0.0 || std::abs(Cents(r->second, high)) > 0.2)
                break;
            settled = r->first;
        }
        std::printf("  step at %.4f s: %.0f ms\n", at, 1e3 * (settled - at));
    }

    std::printf("\nAccuracy: median over 1 s (10 readings 0.1 s apart), cents from the truth:\n");
    struct Accuracy {
        std::string name;
        Tone tone;
        double expected;
        std::optional<double> snr;
    };
    std::vector<Accuracy> table;
    for (const double hz : {55.0, 110.0, 220.0, 440.0, 1000.0, 2000.0})
        table.push_back({"sine " + std::to_string(static_cast<int>(hz)), Sine(hz), hz, {}});
    for (const double hz : {55.0, 110.0, 440.0})
        table.push_back({"weak fundamental " + std::to_string(static_cast<int>(hz)),
                         WeakFundamental(hz),
                         hz,
                         {}});
    // The truth is the stretched first partial, for instance 55.011 Hz for the 55 Hz tone.
    for (const double hz : {55.0, 110.0, 440.0})
        table.push_back({"piano " + std::to_string(static_cast<int>(hz)),
                         Piano(hz),
                         hz * std::sqrt(1.0004),
                         {}});
    for (const double hz : {55.0, 220.0, 2000.0}) {
        const std::string at = std::to_string(static_cast<int>(hz));
        table.push_back({"sine " + at + ", 10 dB SNR", Sine(hz), hz, 10.0});
        table.push_back({"weak fundamental " + at + ", 10 dB SNR", WeakFundamental(hz), hz, 10.0});
        table.push_back({"piano " + at + ", 10 dB SNR", Piano(hz), hz * std::sqrt(1.0004), 10.0});
    }
    for (const Accuracy &a : table) {
        const std::vector<float> samples = Render(a.tone, 1.5, a.snr);
        std::vector<double> cents;
        // Missing readings are left out of the median; the printed count shows how many took part.
        for (const auto &[time, hz] : Readings(detector, samples, 0.1, 0.5))
            if (hz > 0.0)
                cents.push_back(Cents(hz, a.expected));
        if (cents.empty())
            std::printf("  %-36s no reading\n", a.name.c_str());
        else
            std::printf("  %-36s %+8.4f (%zu readings)\n", a.name.c_str(), Median(cents),
                        cents.size());
    }

    std::printf("\nBeats: two harmonic tones (8 partials at 1/n), measured over 3 s every\n"
                "0.5 s as the tuner does; processor time per measurement and the error:\n");
    struct Beating {
        const char *name;
        double f1;
        int p, q;
        double beats;
    };
    for (const Beating &b :
         {Beating{"fifth F3-C4", 174.614, 3, 2, 0.59}, Beating{"fourth A3-D4", 220.0, 4, 3, 0.99},
          Beating{"major third F3-A3", 174.614, 5, 4, 6.93},
          Beating{"major third C4-E4", 261.626, 5, 4, 10.38},
          Beating{"minor third, 15 a second", 261.626, 6, 5, 15.0},
          Beating{"octave, 0.3 a second", 220.0, 2, 1, 0.3}}) {
        // The beats arise between partial p of the lower tone and partial q of the upper, so q *
        // f2 is set `beats` below p * f1. For the fifth, 3 * 174.614 - 0.59 = 523.252, and half of
        // that is 261.626 Hz. The table's p and q stay within the eight partials rendered.
        const double f2 = (b.p * b.f1 - b.beats) / b.q;
        const std::vector<float> samples = Render({{b.f1, 1.0},
                                                   {2 * b.f1, 0.5},
                                                   {3 * b.f1, 1 / 3.0},
                                                   {4 * b.f1, 0.25},
                                                   {5 * b.f1, 0.2},
                                                   {6 * b.f1, 1 / 6.0},
                                                   {7 * b.f1, 1 / 7.0},
                                                   {8 * b.f1, 0.125},
                                                   {f2, 1.0},
                                                   {2 * f2, 0.5},
                                                   {3 * f2, 1 / 3.0},
                                                   {4 * f2, 0.25},
                                                   {5 * f2, 0.2},
                                                   {6 * f2, 1 / 6.0},
                                                   {7 * f2, 1 / 7.0},
                                                   {8 * f2, 0.125}},
                                                  3.0, std::nullopt);
        const double start = ProcessSeconds();
        const auto measured = harmovik::MeasureBeats(samples, kRate, b.p * b.f1);
        const double each = ProcessSeconds() - start;
        // An error of +99 marks a measurement that returned no value.
        std::printf("  %-28s %6.2f ms (%.2f%% of a core at 2/s)  %+.4f beats/s\n", b.name,
                    1e3 * each, 100.0 * each * 2.0, measured ? *measured - b.beats : 99.0);
    }
    return 0;
}
