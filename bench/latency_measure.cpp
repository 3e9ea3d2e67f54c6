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
// Both ways the program plays are measured, run by run in turn: on the
// caller's own thread (PlayPhrase), and as the main window plays now, the
// clips built and handed to the clip phrase player's thread. Then the first
// click of a run of the window, from a new output that has not yet
// connected: through an output linked in and a player made at the start,
// and as the window plays, through the sound server's module loaded after
// the start and the player made at that click (app/sound_module.h). Then
// the stop:
// the cadence stopped a second in, from another thread, as Esc or the close
// box does, timed until the phrase has ended (the caller's PlayPhrase has
// returned, or the player has said "finished").
//
//   latency_measure [--runs N]      (default 20; prints the median)

#ifdef HARMOVIK_BUILT_MODULES
#include "app/sound_module.h"
#endif
#include "audio/clip_phrase_player.h"
#include "audio/pulse_output.h"
#include "core/builtin_tunings.h"
#include "core/phrases.h"
#include "core/sound.h"
#include "core/tuning.h"
#include "measure_common.h"
#include "recording_watch.h"
#include "sound/private_sound_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace harmovik;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The first byte that is not monitor silence: the triad's first sample.
bool AnySound(std::span<const std::uint8_t> bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](std::uint8_t b) { return b != soundtest::kMonitorSilence; });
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
    if (!bench::StartRecorder(recorder, "latency_measure"))
        return 1;

    FreqTable table;
    table = TableFromMiddleOctave(EqualTemperamentOctave(440));
    const Phrase triad = TriadPhrase(PhraseSettings{});
    PulseOutput output("Harmovik latency", server.serverName());

    ClipPhrasePlayer player(output);
    const auto playOnCallersThread = [&] { PlayPhrase(triad, table, 0, output); };
    std::promise<void> playerFinished;
    const auto playThroughPlayer = [&] {
        playerFinished = {};
        player.start(PhraseClipImages(triad, table, 0, Timbre::Soft),
                     [&playerFinished](std::exception_ptr) { playerFinished.set_value(); });
    };
    const auto waitForPlayer = [&] { playerFinished.get_future().wait(); };

    // Runs `play` and returns the time until its first sample is heard, or a
    // negative value when it never was.
    const auto arrival = [&](const auto &play, const auto &afterwards) {
        // Everything before this moment has been recorded as silence.
        std::this_thread::sleep_for(300ms);
        const std::uintmax_t offset = recorder.contents().size();
        bench::RecordingWatcher watcher(recorder.path(), offset, AnySound);
        const auto clicked = Clock::now();
        play();
        const bool heard = watcher.wait(5s);
        // Lets the triad play out before the next run.
        recorder.waitForTrailingSilence(SampleRate / 2, 5s);
        afterwards();
        if (!heard)
            return -1.0;
        return std::chrono::duration<double, std::milli>(watcher.arrival() - clicked).count();
    };

    // The module's outputs play on the user's default server: this one.
    setenv("PULSE_SERVER", server.serverName().c_str(), 1);
#ifdef HARMOVIK_BUILT_MODULES
    setenv("HARMOVIK_MODULE_DIR", HARMOVIK_BUILT_MODULES, 1);
#endif
    const auto firstClick = [&](PhrasePlayer &first) {
        return arrival(
            [&] {
                playerFinished = {};
                first.start(PhraseClipImages(triad, table, 0, Timbre::Soft),
                            [&playerFinished](std::exception_ptr) { playerFinished.set_value(); });
            },
            waitForPlayer);
    };

    std::vector<double> callersMs, playerMs, linkedFirstMs, moduleFirstMs;
    for (int run = 1; run <= runs; ++run) {
        const double callers = arrival(playOnCallersThread, [] {});
        const double through = arrival(playThroughPlayer, waitForPlayer);
        double linkedFirst = -1;
        {
            PulseOutput fresh("Harmovik latency", server.serverName());
            ClipPhrasePlayer freshPlayer(fresh);
            linkedFirst = firstClick(freshPlayer);
        }
        double moduleFirst = 0;
#ifdef HARMOVIK_BUILT_MODULES
        {
            SoundModule sound;
            ModulePhrasePlayer modulePlayer(sound);
            sound.startLoading(); // as once the window is up
            moduleFirst = firstClick(modulePlayer);
        }
#endif
        if (callers < 0 || through < 0 || linkedFirst < 0 || moduleFirst < 0) {
            std::fprintf(stderr, "latency_measure: run %d: no sound in the recording\n", run);
            return 1;
        }
        callersMs.push_back(callers);
        playerMs.push_back(through);
        linkedFirstMs.push_back(linkedFirst);
        moduleFirstMs.push_back(moduleFirst);
        std::printf("  run %2d: caller's thread %6.1f ms, clip phrase player %6.1f ms, first "
                    "click linked %6.1f ms, through the module %6.1f ms\n",
                    run, callers, through, linkedFirst, moduleFirst);
    }
    const auto print = [](const char *who, const std::vector<double> &ms) {
        std::printf("  %-22s median %.1f ms (min %.1f, max %.1f)\n", who, bench::Median(ms),
                    *std::min_element(ms.begin(), ms.end()),
                    *std::max_element(ms.begin(), ms.end()));
    };
    std::printf("Treklang to its first sample at the server, %d runs:\n", runs);
    print("caller's thread:", callersMs);
    print("clip phrase player:", playerMs);
    print("first click, linked:", linkedFirstMs);
    print("first click, module:", moduleFirstMs);

    // The stop a second into the cadence, to the phrase's end.
    const Phrase cadence = CadencePhrase(PhraseSettings{});
    std::vector<double> callersStopMs, playerStopMs;
    const int stopRuns = std::max(1, runs / 4);
    for (int run = 1; run <= stopRuns; ++run) {
        Clock::time_point stopped;
        std::thread stopper([&] {
            std::this_thread::sleep_for(1s);
            stopped = Clock::now();
            output.cancel();
        });
        PlayPhrase(cadence, table, 0, output);
        const auto returned = Clock::now();
        stopper.join();
        callersStopMs.push_back(
            std::chrono::duration<double, std::milli>(returned - stopped).count());
        recorder.waitForTrailingSilence(SampleRate / 2, 5s);

        std::promise<Clock::time_point> finished;
        player.start(PhraseClipImages(cadence, table, 0, Timbre::Soft),
                     [&finished](std::exception_ptr) { finished.set_value(Clock::now()); });
        std::this_thread::sleep_for(1s);
        stopped = Clock::now();
        player.stop();
        const Clock::time_point ended = finished.get_future().get();
        player.stopAndWait();
        playerStopMs.push_back(std::chrono::duration<double, std::milli>(ended - stopped).count());
        recorder.waitForTrailingSilence(SampleRate / 2, 5s);
    }
    std::printf("Stop a second into Kadence to the phrase's end, %d runs:\n", stopRuns);
    print("caller's thread:", callersStopMs);
    print("clip phrase player:", playerStopMs);
    return 0;
}
