// Rendering the cadence for all eight built-in tunings in all twelve keys in
// one process: 96 WAV files of 9.075 s of sound each, 871.2 s in all.
#include "core/builtin_tunings.h"
#include "core/file_io.h"
#include "core/keys.h"
#include "core/phrases.h"
#include "core/wav.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace harmovik;

constexpr double kSoundSeconds = 96 * 9.075;

struct Job {
    std::string fileName;
    FreqTable table;
    int keyOffset;
};

std::vector<Job> AllCadences() {
    std::vector<Job> jobs;
    for (std::string_view tuning : kBuiltinTuningNames)
        for (std::string_view key : KeyNames()) {
            std::string name = "cadence-" + std::string(tuning) + "-" + std::string(key) + ".wav";
            for (char &c : name)
                if (c == '/' || c == '#')
                    c = '_';
            jobs.push_back({name, *BuiltinTuningTable(tuning), *KeyOffsetForName(key)});
        }
    return jobs;
}

void ReportAgainstTheSound(benchmark::State &state) {
    state.counters["files"] = 96;
    // Seconds of sound rendered per second of (CPU) time.
    state.counters["sound_s_per_s"] = benchmark::Counter(
        kSoundSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The samples and the WAV file image in memory.
void BM_Render96Cadences(benchmark::State &state) {
    const std::vector<Job> jobs = AllCadences();
    const Phrase cadence = CadencePhrase({60, 50});
    for (auto _ : state)
        for (const Job &job : jobs)
            benchmark::DoNotOptimize(WavFile(RenderPhrase(cadence, job.table, job.keyOffset)));
    ReportAgainstTheSound(state);
}
BENCHMARK(BM_Render96Cadences)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same, each written to its file the safe way (temporary file, flush to
// disk, rename).
void BM_Render96CadencesToFiles(benchmark::State &state) {
    const std::vector<Job> jobs = AllCadences();
    const Phrase cadence = CadencePhrase({60, 50});
    const auto folder = std::filesystem::temp_directory_path() / "harmovik-render-benchmark";
    std::filesystem::create_directories(folder);
    for (auto _ : state)
        for (const Job &job : jobs)
            WriteFileReplacing(folder / job.fileName,
                               WavFile(RenderPhrase(cadence, job.table, job.keyOffset)));
    std::filesystem::remove_all(folder);
    ReportAgainstTheSound(state);
}
BENCHMARK(BM_Render96CadencesToFiles)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
