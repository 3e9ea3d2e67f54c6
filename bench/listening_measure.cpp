// Key press to new pitch at the server, through the listening window: the
// window on Qt's offscreen platform holds one note (A at 300 Hz in tuning A,
// 450 Hz in tuning B, store 1), and a real key event "B" retunes it; the
// time runs from the key event until the new pitch's first two periods are
// in the recording of a private sound server's monitor (48 kHz float sink).
// Side by side, taking turns, the floor: a bare client playing one sine
// through a stream with the same buffer, changed through one atomic.
//
//   listening_measure [--runs N]   (default 20)

#include "audio/pulse_held_chord.h"
#include "bare_sine_client.h"
#include "core/session.h"
#include "gui/KeyboardStrip.h"
#include "gui/ListeningWindow.h"
#include "measure_common.h"
#include "pitch_watch.h"
#include "sound/private_sound_server.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace harmovik;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kFrom = 300, kTo = 450;
// One soft voice at volume 127 and the floor's sine swing alike (see
// held_chord_measure), so both cross the watcher's hysteresis the same.
constexpr int kVolume = 127;
constexpr double kFloorAmplitude = 0.093;

template <typename Change>
double Arrival(const soundtest::MonitorRecorder &recorder, Change change) {
    bench::PitchArrivalWatcher watcher(recorder.path(), recorder.contents().size(), kTo);
    const auto changed = Clock::now();
    change();
    // The watcher has its own thread; the window's event loop turns meanwhile.
    const auto deadline = Clock::now() + 3s;
    while (!watcher.wait(1ms))
        if (Clock::now() > deadline)
            return -1;
        else
            QApplication::processEvents();
    return std::chrono::duration<double, std::milli>(watcher.arrival() - changed).count();
}

void Print(const char *who, const std::vector<double> &ms) {
    std::printf("  %-16s median %5.1f ms, largest %5.1f ms, smallest %5.1f ms\n", who,
                bench::Median(ms), *std::max_element(ms.begin(), ms.end()),
                *std::min_element(ms.begin(), ms.end()));
}

} // namespace

int main(int argc, char **argv) {
    const std::optional<int> runs = bench::RunsArgument(argc, argv, 20);
    if (!runs)
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    soundtest::PrivateSoundServer server(48000, "float32le");
    if (!bench::StartServer(server, "listening_measure"))
        return 1;
    soundtest::MonitorRecorder recorder(server);
    if (!bench::StartRecorder(recorder, "listening_measure"))
        return 1;

    // Tuning B is store 1 (the window's default when it holds a tuning):
    // A at 450 Hz; the working tuning, A, has it at 300 Hz.
    TuningSession session;
    session.editNote(9, static_cast<Tenths>(kTo * 10));
    session.saveStore(StoreId::One, "B");
    session.editNote(9, static_cast<Tenths>(kFrom * 10));
    session.setVolume(kVolume);
    auto output = std::make_unique<PulseHeldChordOutput>("Harmovik measure", server.serverName());
    PulseHeldChordOutput *player = output.get();
    // B as it is: one note moved to A's would not change at all.
    harmovik::ListeningSettings kept;
    kept.sameRoot = false;
    ListeningWindow window(session, kept, std::move(output));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "listening_measure: the window did not show\n");
        return 1;
    }
    StripNotes justA{};
    justA[9] = true;
    window.findChild<KeyboardStrip *>()->setNotes(justA);
    for (QComboBox *box : window.findChildren<QComboBox *>())
        if (box->accessibleName() == "Klang")
            box->setCurrentIndex(box->findText("Blød"));
    window.setFocus();

    std::vector<double> windowMs, floorMs;
    for (int run = 1; run <= *runs; ++run) {
        QTest::keyClick(&window, Qt::Key_A);
        QTest::qWait(400);
        const double held = Arrival(recorder, [&] { QTest::keyClick(&window, Qt::Key_B); });
        QTest::keyClick(&window, Qt::Key_Escape);
        QTest::qWait(100);

        bench::BareSineClient floor(server.serverName());
        if (!floor.start(kFrom, kFloorAmplitude)) {
            std::fprintf(stderr, "listening_measure: the floor client did not start\n");
            return 1;
        }
        QTest::qWait(400);
        const double bare = Arrival(recorder, [&] { floor.setFrequency(kTo); });
        if (held < 0 || bare < 0) {
            std::fprintf(stderr, "listening_measure: run %d: no new pitch in the recording\n", run);
            return 1;
        }
        windowMs.push_back(held);
        floorMs.push_back(bare);
        std::printf("  run %2d: window %5.1f ms, floor %5.1f ms\n", run, held, bare);
    }
    std::printf("Key press to new pitch at the server (%d Hz sink, %d runs each):\n",
                player->player().sampleRate(), *runs);
    Print("listening window", windowMs);
    Print("floor", floorMs);
    std::printf("  difference of medians %+.1f ms, of the largest %+.1f ms\n",
                bench::Median(windowMs) - bench::Median(floorMs),
                *std::max_element(windowMs.begin(), windowMs.end()) -
                    *std::max_element(floorMs.begin(), floorMs.end()));
    std::printf("  underruns of the window's stream: %llu\n",
                static_cast<unsigned long long>(player->player().underruns()));
    return 0;
}
