// Rhythm of the phrases as heard: plays the cadence and the scale at the
// start settings (equal temperament, A = 440 Hz, volume 60, length 50)
// through the real PulseAudio output into a private server's null sink,
// records its monitor and finds every clip's bytes in the recording. Reports
// the silence between consecutive chords (the bytes between the end of one
// clip and the start of the next), the phrase's recorded length against the
// sum of its clips, and whether the recording is the clips end to end.
//
//   rhythm_measure [--runs N]
//
// The phrases are played both ways the program has: on the caller's own
// thread, and through the clip phrase player's thread as the main window
// plays them. For comparison it also plays the cadence with a stream of its
// own for each chord (each chord opened, drained and closed).

#include "audio/clip_phrase_player.h"
#include "audio/pulse_output.h"
#include "core/builtin_tunings.h"
#include "core/phrases.h"
#include "core/sound.h"
#include "core/tuning.h"
#include "core/wav.h"
#include "measure_common.h"
#include "sound/private_sound_server.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace harmovik;
using Bytes = std::vector<std::uint8_t>;

double SamplesToMs(double samples) {
    return samples * 1000.0 / SampleRate;
}

struct Measurement {
    std::size_t clipsFound = 0;
    std::size_t clips = 0;
    std::vector<std::size_t> gaps; // samples between consecutive clips
    std::size_t recordedSpan = 0;  // first clip's start to last clip's end
    std::size_t clipSamples = 0;   // the clips' own samples, added up
    // The largest lateness of a chord's start against its written time
    // (the first chord's start plus the clips before it), in samples.
    std::size_t largestLateness = 0;
    bool endToEnd = false; // silence, the clips with nothing between, silence
};

Measurement Analyse(const Bytes &recording, const std::vector<Bytes> &clips) {
    Measurement m;
    std::size_t position = 0;
    std::size_t firstStart = 0;
    std::size_t lastEnd = 0;
    bool first = true;
    bool ok = true;
    for (const Bytes &clip : clips) {
        if (clip.empty())
            continue; // a clip of no length leaves nothing to find
        ++m.clips;
        m.clipSamples += clip.size();
        const auto begin = recording.begin() + static_cast<std::ptrdiff_t>(position);
        const auto found = std::search(
            begin, recording.end(), std::boyer_moore_horspool_searcher(clip.begin(), clip.end()));
        if (found == recording.end()) {
            ok = false;
            continue;
        }
        ++m.clipsFound;
        const auto start = static_cast<std::size_t>(found - recording.begin());
        if (first) {
            firstStart = start;
            first = false;
        } else {
            m.gaps.push_back(start - position);
        }
        m.largestLateness =
            std::max(m.largestLateness, start - firstStart - (m.clipSamples - clip.size()));
        position = start + clip.size();
        lastEnd = position;
    }
    if (first)
        return m;
    m.recordedSpan = lastEnd - firstStart;
    const auto silent = [](std::uint8_t b) { return b == soundtest::kMonitorSilence; };
    m.endToEnd = ok && m.clipsFound == m.clips &&
                 std::all_of(m.gaps.begin(), m.gaps.end(), [](std::size_t g) { return g == 0; }) &&
                 std::all_of(recording.begin(),
                             recording.begin() + static_cast<std::ptrdiff_t>(firstStart), silent) &&
                 std::all_of(recording.begin() + static_cast<std::ptrdiff_t>(lastEnd),
                             recording.end(), silent);
    return m;
}

void Report(const char *name, const Measurement &m, std::int64_t nominalMs) {
    std::printf("%s:\n", name);
    std::printf("  clips found in the recording: %zu of %zu\n", m.clipsFound, m.clips);
    if (m.clipsFound == 0)
        return;
    std::vector<std::size_t> gaps = m.gaps;
    std::sort(gaps.begin(), gaps.end());
    if (!gaps.empty()) {
        const std::size_t n = gaps.size();
        const double median =
            n % 2 == 1
                ? static_cast<double>(gaps[n / 2])
                : (static_cast<double>(gaps[n / 2 - 1]) + static_cast<double>(gaps[n / 2])) / 2.0;
        const double largest = static_cast<double>(gaps.back());
        std::size_t withGap = 0;
        for (std::size_t g : gaps)
            withGap += g > 0 ? 1 : 0;
        std::printf("  silence between chords (%zu joins): median %.1f samples (%.2f ms), "
                    "largest %.0f samples (%.2f ms); joins with any gap: %zu\n",
                    n, median, SamplesToMs(median), largest, SamplesToMs(largest), withGap);
    }
    std::printf("  recorded length %zu samples (%.2f ms) against %zu samples (%.2f ms) of clips "
                "(%lld ms as written)\n",
                m.recordedSpan, SamplesToMs(static_cast<double>(m.recordedSpan)), m.clipSamples,
                SamplesToMs(static_cast<double>(m.clipSamples)), static_cast<long long>(nominalMs));
    std::printf("  largest deviation of a chord's start from its written time: %zu samples "
                "(%.2f ms)\n",
                m.largestLateness, SamplesToMs(static_cast<double>(m.largestLateness)));
    std::printf("  recording equals the clips end to end: %s\n", m.endToEnd ? "yes" : "no");
}

enum class Path { CallersThread, PlayerThread, StreamPerChord };

struct Case {
    const char *name;
    Phrase phrase;
    Path path;
};

} // namespace

int main(int argc, char **argv) {
    const std::optional<int> runArgument = bench::RunsArgument(argc, argv, 1);
    if (!runArgument)
        return 2;
    const int runs = *runArgument;

    soundtest::PrivateSoundServer server;
    if (!bench::StartServer(server, "rhythm_measure"))
        return 1;

    FreqTable table;
    table = TableFromMiddleOctave(EqualTemperamentOctave(440));
    const PhraseSettings start; // volume 60, length 50
    const std::vector<Case> cases = {
        {"cadence, on the caller's thread", CadencePhrase(start), Path::CallersThread},
        {"cadence, through the clip phrase player", CadencePhrase(start), Path::PlayerThread},
        {"scale, on the caller's thread", ScalePhrase(start), Path::CallersThread},
        {"scale, through the clip phrase player", ScalePhrase(start), Path::PlayerThread},
        {"cadence (a stream for each chord, for comparison)", CadencePhrase(start),
         Path::StreamPerChord},
    };

    PulseOutput output("Harmovik rhythm", server.serverName());
    ClipPhrasePlayer player(output);
    int failures = 0;
    for (int run = 1; run <= runs; ++run) {
        if (runs > 1)
            std::printf("== run %d of %d ==\n", run, runs);
        for (const Case &c : cases) {
            std::vector<Bytes> clips;
            std::int64_t nominalMs = 0;
            for (const Chord &chord : c.phrase) {
                const std::vector<std::uint8_t> image = BuildClip(
                    ChordFrequencies(table, 0, chord.degrees), chord.durationMs, chord.volume);
                const std::optional<WavImage> wav = ParseWavImage(image);
                clips.emplace_back(wav ? Bytes(wav->data.begin(), wav->data.end()) : Bytes{});
                nominalMs += chord.durationMs;
            }

            soundtest::MonitorRecorder recorder(server);
            std::string why;
            if (!recorder.start(why)) {
                std::fprintf(stderr, "rhythm_measure: no recorder: %s\n", why.c_str());
                return 1;
            }
            switch (c.path) {
            case Path::StreamPerChord:
                for (const Chord &chord : c.phrase)
                    PlayChord(table, 0, chord.degrees, chord.durationMs, chord.volume, output);
                break;
            case Path::CallersThread:
                PlayPhrase(c.phrase, table, 0, output);
                break;
            case Path::PlayerThread: {
                std::promise<void> finished;
                player.start(PhraseClipImages(c.phrase, table, 0, Timbre::Soft),
                             [&finished](std::exception_ptr) { finished.set_value(); });
                finished.get_future().wait();
                break;
            }
            }
            recorder.waitForTrailingSilence(2 * SampleRate, std::chrono::seconds(10));
            const Measurement m = Analyse(recorder.stop(), clips);
            Report(c.name, m, nominalMs);
            if (m.clipsFound != m.clips)
                ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
