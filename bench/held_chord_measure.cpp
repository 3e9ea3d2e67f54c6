// The held chord against its floor, side by side in one run, through a
// private sound server (its sink at --rate, 48 kHz float by default, as on
// a desktop):
//
//  1. Retune to a new pitch at the server: from the call of retune() (the
//     floor: the store of its atomic frequency) until the new pitch's first
//     two periods are in the monitor recording; one tone of 300 Hz moved to
//     450 Hz, --runs times each, taking turns. The recorder's own delivery
//     (10 ms fragments) is in both figures alike.
//  2. Processor time while holding: the held chord's four-note "Fuld"
//     chord (C E G C, volume 60) against the floor's one sine, --seconds
//     each, as a share of one core and as a ratio.
//  3. Underruns in --seconds of holding the same chord with the floor
//     sounding at the same time on the same server, first with nothing
//     else, then while the clip player plays the cadence over and over.
//     Counted over the same seconds, both meet the same load: counted one
//     after the other, as the second figure's are, a busy moment lands on
//     one of them only.
//
//   held_chord_measure [--runs N] [--seconds S] [--rate HZ]
//     (defaults 20, 60 and 48000)

#include "audio/held_chord_player.h"
#include "audio/pulse_output.h"
#include "bare_sine_client.h"
#include "core/builtin_tunings.h"
#include "core/phrases.h"
#include "core/tuning.h"
#include "pitch_watch.h"
#include "sound/private_sound_server.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace harmovik;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kFrom = 300, kTo = 450;
// The held chord's single soft voice at volume 127 swings 127 / 1280 of
// full scale less a little (the soft tone peaks at 0.93); the floor's sine
// the same, so that both cross the watcher's hysteresis alike.
constexpr int kVolume = 127;
constexpr double kFloorAmplitude = 0.093;

struct Options {
    int runs = 20;
    int seconds = 60;
    int rate = 48000;
};

bool ParseOptions(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--runs") == 0 && hasValue)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--seconds") == 0 && hasValue)
            options.seconds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rate") == 0 && hasValue)
            options.rate = std::max(8000, std::atoi(argv[++i]));
        else
            return false;
    }
    return true;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Share of one core this process took over `seconds` of `hold()` running.
template <typename Hold> double CpuShare(int seconds, Hold hold) {
    const double cpuBefore = ProcessCpuSeconds();
    const auto before = Clock::now();
    hold(std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - before).count();
    return (ProcessCpuSeconds() - cpuBefore) / wall;
}

// Time from `change()` until the recording has the new pitch, in ms; a
// negative value when it never came.
template <typename Change>
double RetuneArrival(const soundtest::MonitorRecorder &recorder, Change change) {
    const std::uintmax_t offset = recorder.contents().size();
    bench::PitchArrivalWatcher watcher(recorder.path(), offset, kTo);
    const auto changed = Clock::now();
    change();
    if (!watcher.wait(3s))
        return -1;
    return std::chrono::duration<double, std::milli>(watcher.arrival() - changed).count();
}

void PrintFigures(const char *who, const std::vector<double> &ms) {
    std::printf("  %-12s median %5.1f ms, largest %5.1f ms, smallest %5.1f ms\n", who, Median(ms),
                *std::max_element(ms.begin(), ms.end()), *std::min_element(ms.begin(), ms.end()));
}

// The cadence over and over through the clip player until `stop`.
void PlayPhrasesUntil(const std::string &server, const std::atomic<bool> &stop) {
    FreqTable table;
    table = TableFromMiddleOctave(EqualTemperamentOctave(440));
    PulseOutput output("Harmovik phrases", server);
    // The phrase playing when `stop` comes is ended from another thread, as
    // the window's Esc ends it.
    std::thread stopper([&] {
        while (!stop)
            std::this_thread::sleep_for(10ms);
        output.cancel();
    });
    while (!stop)
        PlayPhrase(CadencePhrase(PhraseSettings{}), table, 0, output);
    stopper.join();
}

const std::vector<double> kChord = {261.6, 329.6, 392.0, 523.2};

} // namespace

int main(int argc, char **argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--runs N] [--seconds S] [--rate HZ]\n", argv[0]);
        return 2;
    }
    soundtest::PrivateSoundServer server(options.rate, "float32le");
    std::string why;
    if (!server.start(why)) {
        std::fprintf(stderr, "held_chord_measure: no private sound server: %s\n", why.c_str());
        return 1;
    }
    soundtest::MonitorRecorder recorder(server);
    if (!recorder.start(why)) {
        std::fprintf(stderr, "held_chord_measure: no recorder: %s\n", why.c_str());
        return 1;
    }

    // 1. Retune to a new pitch.
    HeldChordPlayer player("Harmovik measure", server.serverName());
    player.setTimbre(Timbre::Soft);
    player.setVolume(kVolume);
    std::vector<double> playerMs, floorMs;
    for (int run = 1; run <= options.runs; ++run) {
        const std::vector<double> from = {kFrom}, to = {kTo};
        player.start(from);
        std::this_thread::sleep_for(400ms);
        const double held = RetuneArrival(recorder, [&] { player.retune(to); });
        player.stop();
        std::this_thread::sleep_for(100ms);

        bench::BareSineClient floor(server.serverName());
        if (!floor.start(kFrom, kFloorAmplitude)) {
            std::fprintf(stderr, "held_chord_measure: the floor client did not start\n");
            return 1;
        }
        std::this_thread::sleep_for(400ms);
        const double bare = RetuneArrival(recorder, [&] { floor.setFrequency(kTo); });
        if (held < 0 || bare < 0) {
            std::fprintf(stderr, "held_chord_measure: run %d: no new pitch in the recording\n",
                         run);
            return 1;
        }
        playerMs.push_back(held);
        floorMs.push_back(bare);
        std::printf("  run %2d: held chord %5.1f ms, floor %5.1f ms\n", run, held, bare);
    }
    std::fflush(stdout);
    std::printf("Retune to the new pitch at the server (%d Hz sink, %d runs each):\n",
                player.sampleRate(), options.runs);
    PrintFigures("held chord", playerMs);
    PrintFigures("floor", floorMs);
    std::printf("  difference of medians %+.1f ms, of the largest %+.1f ms\n",
                Median(playerMs) - Median(floorMs),
                *std::max_element(playerMs.begin(), playerMs.end()) -
                    *std::max_element(floorMs.begin(), floorMs.end()));
    recorder.stop(); // the rest needs no recording

    // 2. Processor time while holding.
    player.setTimbre(Timbre::Full);
    player.setVolume(60);
    // The underruns of holding alone, for comparison with the third figure.
    std::uint64_t heldAlone = 0, floorAlone = 0;
    const double heldCpu = CpuShare(options.seconds, [&](auto hold) {
        player.start(kChord);
        std::this_thread::sleep_for(200ms);
        const std::uint64_t before = player.underruns();
        std::this_thread::sleep_for(hold - 200ms);
        heldAlone = player.underruns() - before;
        player.stop();
    });
    std::this_thread::sleep_for(200ms);
    const double floorCpu = CpuShare(options.seconds, [&](auto hold) {
        bench::BareSineClient floor(server.serverName());
        floor.start(kFrom, kFloorAmplitude);
        std::this_thread::sleep_for(200ms);
        const std::uint64_t before = floor.underruns();
        std::this_thread::sleep_for(hold - 200ms);
        floorAlone = floor.underruns() - before;
    });
    std::printf("Processor time while holding for %d s:\n", options.seconds);
    std::printf("  held chord (four notes, Fuld) %.2f %% of a core, floor (one sine) %.2f %%; "
                "ratio %.2f\n",
                100 * heldCpu, 100 * floorCpu, floorCpu > 0 ? heldCpu / floorCpu : 0.0);
    std::printf("  underruns meanwhile: held chord %llu, floor %llu\n",
                static_cast<unsigned long long>(heldAlone),
                static_cast<unsigned long long>(floorAlone));
    std::fflush(stdout);

    // 3. Underruns with both sounding at once, alone and while phrases play.
    struct Underruns {
        std::uint64_t held = 0, floor = 0;
    };
    auto underrunsAtOnce = [&](bool withPhrases, Underruns &counted) {
        bench::BareSineClient floor(server.serverName());
        if (!floor.start(kFrom, kFloorAmplitude))
            return false;
        player.start(kChord);
        std::atomic<bool> stop = false;
        std::thread phrases;
        if (withPhrases)
            phrases = std::thread([&] { PlayPhrasesUntil(server.serverName(), stop); });
        std::this_thread::sleep_for(300ms);
        const std::uint64_t heldBefore = player.underruns(), floorBefore = floor.underruns();
        std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
        counted = {player.underruns() - heldBefore, floor.underruns() - floorBefore};
        stop = true;
        if (phrases.joinable())
            phrases.join();
        player.stop();
        std::this_thread::sleep_for(200ms);
        return true;
    };
    Underruns alone, withPhrases;
    if (!underrunsAtOnce(false, alone) || !underrunsAtOnce(true, withPhrases)) {
        std::fprintf(stderr, "held_chord_measure: the floor client did not start\n");
        return 1;
    }
    std::printf("Underruns in %d s of holding, held chord and floor sounding at once:\n",
                options.seconds);
    std::printf("  no phrases: held chord %llu, floor %llu\n",
                static_cast<unsigned long long>(alone.held),
                static_cast<unsigned long long>(alone.floor));
    std::printf("  while the clip player plays the cadence: held chord %llu, floor %llu\n",
                static_cast<unsigned long long>(withPhrases.held),
                static_cast<unsigned long long>(withPhrases.floor));
    return 0;
}
