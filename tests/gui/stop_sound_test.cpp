// The stop through the real window and a private sound server: Esc during
// the cadence ends its sound at the server, the click made during the
// phrase is dropped, and the next click plays.
#include "audio/clip_phrase_player.h"
#include "audio/pulse_output.h"
#include "core/session.h"
#include "core/sound.h"
#include "core/wav.h"
#include "gui/Main.h"
#include "sound/private_sound_server.h"
#include "support/clicks.h"
#include "support/window_fixture.h"
#include "support/window_parts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using harmovik::soundtest::kMonitorSilence;
using harmovik::soundtest::MonitorRecorder;
using harmovik::soundtest::PrivateSoundServer;
using harmovik::testing::part;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::size_t kBytesPerSecond = 11025; // the clips' rate, one byte a sample

// From the first to the last byte that is not the monitor's silence; 0 for
// a recording of silence alone.
std::size_t soundSpan(const Bytes &recording) {
    const auto first = std::find_if(recording.begin(), recording.end(),
                                    [](std::uint8_t b) { return b != kMonitorSilence; });
    if (first == recording.end())
        return 0;
    const auto last = std::find_if(recording.rbegin(), recording.rend(),
                                   [](std::uint8_t b) { return b != kMonitorSilence; });
    return static_cast<std::size_t>(recording.rend() - last - (first - recording.begin()));
}

using harmovik::testing::pressWaitRelease;

} // namespace

class StopSoundTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void escStopsTheCadenceAtTheServer() {
        PrivateSoundServer server;
        std::string why;
        QVERIFY2(server.start(why), why.c_str());
        MonitorRecorder recorder(server);
        QVERIFY2(recorder.start(why), why.c_str());
        harmovik::PulseOutput output("Harmovik stop test", server.serverName());
        harmovik::ClipPhrasePlayer player(output);
        harmovik::TuningSession session;
        TForm1 form(session, player);
        QVERIFY(harmovik::testing::ShowExposed(form));
        auto *triad = part<QPushButton>(form, "btnTreklang");

        // The cadence (9075 ms at the start settings) is stopped a second in,
        // after a click on "Treklang" made while it plays.
        bool clickedDuringPhrase = false;
        QElapsedTimer sinceEsc;
        QElapsedTimer sincePhrase;
        qint64 escAfterMs = 0;
        auto *cadence = part<QPushButton>(form, "btnKadence");
        // Released just before the click starts the phrase.
        connect(cadence, &QPushButton::released, &form, [&] { sincePhrase.start(); });
        QTimer::singleShot(500, &form, [&] {
            clickedDuringPhrase = form.phrasePlaying();
            pressWaitRelease(triad);
        });
        QTimer::singleShot(1000, &form, [&] {
            QVERIFY(form.phrasePlaying());
            sinceEsc.start();
            escAfterMs = sincePhrase.elapsed();
            QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
        });
        pressWaitRelease(cadence);
        QTRY_VERIFY_WITH_TIMEOUT(sinceEsc.isValid() && !form.phrasePlaying(), 15000);
        qInfo("the phrase returned %lld ms after Esc", static_cast<long long>(sinceEsc.elapsed()));
        QVERIFY(clickedDuringPhrase);

        QVERIFY(recorder.waitForTrailingSilence(3000, 10s));
        const Bytes stopped = recorder.contents();
        const std::size_t heard = soundSpan(stopped);
        // About the first second of the cadence: not its nine seconds, and
        // not the 2.5 s triad that the held click would have played.
        QVERIFY2(heard > kBytesPerSecond / 2 && heard < 2 * kBytesPerSecond,
                 qPrintable(QStringLiteral("%1 bytes of sound").arg(heard)));
        // A figure, not a check: how much longer the server sounded than the
        // time from the phrase's start to Esc (the output's latency counts at
        // both ends and cancels out).
        qInfo("sound at the server %lld ms, Esc %lld ms into the phrase: %lld ms after Esc",
              static_cast<long long>(heard * 1000 / kBytesPerSecond),
              static_cast<long long>(escAfterMs),
              static_cast<long long>(heard * 1000 / kBytesPerSecond) -
                  static_cast<long long>(escAfterMs));

        // A click after the stop plays the triad, whole.
        pressWaitRelease(triad);
        QTRY_VERIFY(!form.phrasePlaying());
        QVERIFY(recorder.waitForTrailingSilence(3000, 10s));
        const Bytes all = recorder.stop();
        const Bytes clip = harmovik::BuildClip({2616, 3296, 3920, 2616}, 2500, 60);
        const Bytes samples(clip.begin() + harmovik::kWavClipHeadSize, clip.end());
        const auto found = std::search(all.begin() + static_cast<std::ptrdiff_t>(stopped.size()),
                                       all.end(), samples.begin(), samples.end());
        QVERIFY2(found != all.end(), "the triad after the stop was not heard");
        QCOMPARE(
            soundSpan(Bytes(all.begin() + static_cast<std::ptrdiff_t>(stopped.size()), all.end())),
            samples.size());
    }
};

QTEST_MAIN(StopSoundTest)
#include "stop_sound_test.moc"
