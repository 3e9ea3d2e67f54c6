// Rendering speed of the longest clip the window can ask for: four distinct
// voices for 5000 ms (length bar at 100, the cadence's chord over C).
#include "core/sound.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

using harmovik::Voices;

const Voices kFourVoices = {3296, 2616, 1960, 654};
constexpr std::int32_t kLongestMs = 5000;
constexpr std::uint8_t kVolume = 60;

void BM_BuildClip(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(harmovik::BuildClip(kFourVoices, kLongestMs, kVolume));
    state.SetItemsProcessed(state.iterations() * harmovik::SampleCount(kLongestMs));
}
BENCHMARK(BM_BuildClip)->Unit(benchmark::kMillisecond);

void BM_BuildClipStraightforward(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            harmovik::BuildClipStraightforward(kFourVoices, kLongestMs, kVolume));
    state.SetItemsProcessed(state.iterations() * harmovik::SampleCount(kLongestMs));
}
BENCHMARK(BM_BuildClipStraightforward)->Unit(benchmark::kMillisecond);

// The floor of the formula as written: twelve sines a sample and nothing else.
void BM_TwelveSinesPerSample(benchmark::State &state) {
    const auto samples = harmovik::SampleCount(kLongestMs);
    for (auto _ : state) {
        double sum = 0;
        for (std::uint64_t t = 0; t < samples; ++t) {
            for (double f : kFourVoices) {
                const double x = static_cast<double>(2 * t) * std::numbers::pi * f / 110250.0;
                sum += std::sin(x) + std::sin(3 * x) + std::sin(5 * x);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples));
}
BENCHMARK(BM_TwelveSinesPerSample)->Unit(benchmark::kMillisecond);

// A scale note: one frequency in all four voices.
void BM_BuildClipUnison(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            harmovik::BuildClip({4400, 4400, 4400, 4400}, kLongestMs, kVolume));
    state.SetItemsProcessed(state.iterations() * harmovik::SampleCount(kLongestMs));
}
BENCHMARK(BM_BuildClipUnison)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
