// Time from a click on "Treklang" to its first sample reaching the sound
// server: plays the triad at the start settings (equal temperament,
// A = 440 Hz, volume 60, length 50) through the real PulseAudio output into
// a private server's null sink and watches the sink's monitor recording.
// Each run's figure is the wall-clock time from the call of PlayPhrase (the
// clip is built inside it, as after a click) until the first sounding byte
// is in the recording file. It includes the recorder's own delivery (parec
// asks for 10 ms fragments, and the null sink renders in such blocks), the
// same for every output measured. (Counting samples in the recording
// instead only tells which 10 ms block the sound landed in.)
//
//   latency_measure [--runs N]      (default 20; prints the median)

#include "audio/pulse_output.h"
#include "core/builtin_tunings.h"
#include "core/phrases.h"
#include "core/sound.h"
#include "core/tuning.h"
#include "measure_common.h"
#include "sound/private_sound_server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace harmovik;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Watches a growing recording file from `offset` on, in its own thread, for
// the first byte that is not monitor silence.
class FirstSoundWatcher {
public:
    FirstSoundWatcher(std::string path, std::uintmax_t offset)
        : path_(std::move(path)), offset_(offset), thread_([this] { watch(); }) {}
    ~FirstSoundWatcher() {
        stop_ = true;
        thread_.join();
    }
    FirstSoundWatcher(const FirstSoundWatcher &) = delete;
    FirstSoundWatcher &operator=(const FirstSoundWatcher &) = delete;

    // Waits for the first sound at most `timeout`; false when none came.
    bool wait(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (!found_ && Clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return found_;
    }
    Clock::time_point arrival() const { return arrival_; }

private:
    void watch() {
        std::ifstream in(path_, std::ios::binary);
        std::uintmax_t position = offset_;
        std::vector<char> buffer(4096);
        while (!stop_ && !found_) {
            in.clear();
            in.seekg(static_cast<std::streamoff>(position));
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const auto got = static_cast<std::size_t>(in.gcount());
            const auto now = Clock::now();
            const auto sound = std::find_if(
                buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got),
                [](char b) { return static_cast<std::uint8_t>(b) != soundtest::kMonitorSilence; });
            if (sound != buffer.begin() + static_cast<std::ptrdiff_t>(got)) {
                arrival_ = now;
                found_ = true;
                return;
            }
            position += got;
            if (got < buffer.size())
                std::this_thread::sleep_for(500us);
        }
    }

    std::string path_;
    std::uintmax_t offset_;
    Clock::time_point arrival_{};
    std::atomic<bool> found_ = false;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char **argv) {
    const std::optional<int> runArgument = bench::RunsArgument(argc, argv, 20);
    if (!runArgument)
        return 2;
    const int runs = *runArgument;

    soundtest::PrivateSoundServer server;
    if (!bench::StartServer(server, "latency_measure"))
        return 1;
    soundtest::MonitorRecorder recorder(server);
    std::string why;
    if (!recorder.start(why)) {
        std::fprintf(stderr, "latency_measure: no recorder: %s\n", why.c_str());
        return 1;
    }

    FreqTable table;
    table = TableFromMiddleOctave(EqualTemperamentOctave(440));
    const Phrase triad = TriadPhrase(PhraseSettings{});
    PulseOutput output("Harmovik latency", server.serverName());

    std::vector<double> arrivalMs;
    for (int run = 1; run <= runs; ++run) {
        // Everything before this moment has been recorded as silence.
        std::this_thread::sleep_for(300ms);
        const std::uintmax_t offset = recorder.contents().size();
        FirstSoundWatcher watcher(recorder.path(), offset);
        const auto clicked = Clock::now();
        PlayPhrase(triad, table, 0, output);
        if (!watcher.wait(5s)) {
            std::fprintf(stderr, "latency_measure: run %d: no sound in the recording\n", run);
            return 1;
        }
        const double arrival =
            std::chrono::duration<double, std::milli>(watcher.arrival() - clicked).count();
        arrivalMs.push_back(arrival);
        std::printf("  run %2d: %6.1f ms\n", run, arrival);
        recorder.waitForTrailingSilence(SampleRate / 2, 5s);
    }
    std::printf("Treklang to its first sample at the server, %d runs:\n", runs);
    std::printf("  median %.1f ms (min %.1f, max %.1f)\n", Median(arrivalMs),
                *std::min_element(arrivalMs.begin(), arrivalMs.end()),
                *std::max_element(arrivalMs.begin(), arrivalMs.end()));
    return 0;
}
