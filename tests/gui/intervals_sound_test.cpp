// A row of "Intervaller og svævninger" heard through a private PulseAudio
// server: a click holds the interval, its two notes are measured in the
// recording of the null sink's monitor (11025 Hz, 8-bit), a box commit
// moves the held note, and a second click ends the sound.
#include "audio/pulse_held_chord.h"
#include "core/session.h"
#include "gui/IntervalsWindow.h"
#include "gui/interval_table_model.h"
#include "sound/private_sound_server.h"
#include "support/locale_text.h"
#include "support/window_fixture.h"

#include <QLabel>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace harmovik;
using soundtest::kMonitorSilence;
using soundtest::MonitorRecorder;
using soundtest::PrivateSoundServer;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr double kRate = 11025; // the private server's sink
constexpr std::size_t kPerMs = 11;
constexpr std::size_t kWindow = 400 * kPerMs; // 2.5 Hz resolution under a Hann window

// Amplitude of the sinusoid at `hz` in r[begin, begin + kWindow), Hann
// windowed (Goertzel).
double LineAmplitude(const Bytes &r, std::size_t begin, double hz) {
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / kRate);
    double s1 = 0, s2 = 0, windowSum = 0;
    for (std::size_t i = 0; i < kWindow && begin + i < r.size(); ++i) {
        const double window =
            0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / kWindow);
        windowSum += window;
        const double s0 = window * (r[begin + i] - 128.0) / 128.0 + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 2 * std::sqrt(std::max(s1 * s1 + s2 * s2 - coefficient * s1 * s2, 0.0)) /
           std::max(windowSum, 1.0);
}

// The frequency within 6 Hz of `near` where the recording is strongest,
// to a tenth of a hertz.
double MeasuredFrequency(const Bytes &r, std::size_t begin, double near) {
    double best = near, strongest = -1;
    for (double hz = near - 6; hz <= near + 6; hz += 0.1)
        if (const double a = LineAmplitude(r, begin, hz); a > strongest) {
            strongest = a;
            best = hz;
        }
    return best;
}

std::size_t FirstSound(const Bytes &r) {
    return static_cast<std::size_t>(
        std::find_if(r.begin(), r.end(), [](std::uint8_t b) { return b != kMonitorSilence; }) -
        r.begin());
}

std::size_t EndOfSound(const Bytes &r) {
    const auto last =
        std::find_if(r.rbegin(), r.rend(), [](std::uint8_t b) { return b != kMonitorSilence; });
    return static_cast<std::size_t>(r.rend() - last);
}

void clickRow(QTreeView *table, int group, int lowerPitchClass) {
    const QModelIndex parent = table->model()->index(group, 0);
    for (int row = 0; row < table->model()->rowCount(parent); ++row) {
        const QModelIndex index = table->model()->index(row, 4, parent);
        if (index.data(kLowerPitchClassRole).toInt() == lowerPitchClass) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->visualRect(index).center());
            return;
        }
    }
    QFAIL("no such row");
}

} // namespace

class IntervalsSoundTest : public QObject {
    Q_OBJECT

private slots:
    void aClickedRowSoundsItsTwoNotes() {
        PrivateSoundServer server;
        std::string why;
        QVERIFY2(server.start(why), why.c_str());
        MonitorRecorder recorder(server);
        QVERIFY2(recorder.start(why), why.c_str());
        PulseHeldChordOutput player("Harmovik test", server.serverName());

        TuningSession session;
        IntervalsWindow window(session, player);
        QVERIFY(harmovik::testing::ShowExposed(window));

        // C-G of equal temperament at 440: 261.6 and 392.0 Hz.
        clickRow(window.table(), 0, 0);
        QVERIFY(window.held());
        QTRY_VERIFY_WITH_TIMEOUT(player.status().state == HeldChordStatus::State::Playing, 5000);
        const auto heard = [&recorder] {
            const Bytes r = recorder.contents();
            const std::size_t first = FirstSound(r);
            return first < r.size() ? r.size() - first : std::size_t{0};
        };
        QTRY_VERIFY_WITH_TIMEOUT(heard() > 700 * kPerMs, 5000);

        // G committed as 420 Hz while the fifth is held moves its upper note.
        const std::size_t beforeCommit = recorder.contents().size();
        session.commitBoxText(7, "420", harmovik::testing::expectedSeparator());
        QTRY_VERIFY_WITH_TIMEOUT(recorder.contents().size() > beforeCommit + 900 * kPerMs, 5000);

        clickRow(window.table(), 0, 0);
        QVERIFY(!window.held());
        QVERIFY(recorder.waitForTrailingSilence(2000, std::chrono::seconds(5)));
        const Bytes r = recorder.stop();

        const std::size_t start = FirstSound(r);
        const std::size_t end = EndOfSound(r);
        QVERIFY2(start < r.size(), "nothing was heard");
        const std::size_t early = start + 100 * kPerMs;
        const std::size_t late = beforeCommit + 300 * kPerMs;
        QVERIFY(early + kWindow < beforeCommit);
        QVERIFY(late + kWindow < end);

        QCOMPARE_LT(std::abs(MeasuredFrequency(r, early, 261.6) - 261.6), 0.5);
        QCOMPARE_LT(std::abs(MeasuredFrequency(r, early, 392.0) - 392.0), 0.5);
        // Both notes sound, and no third one: E (329.6 Hz) is not there.
        const double lower = LineAmplitude(r, early, 261.6);
        const double upper = LineAmplitude(r, early, 392.0);
        QCOMPARE_GT(lower, 10 * LineAmplitude(r, early, 329.6));
        QCOMPARE_GT(upper, 10 * LineAmplitude(r, early, 329.6));

        QCOMPARE_LT(std::abs(MeasuredFrequency(r, late, 261.6) - 261.6), 0.5);
        QCOMPARE_LT(std::abs(MeasuredFrequency(r, late, 420.0) - 420.0), 0.5);
        QCOMPARE_GT(LineAmplitude(r, late, 420.0), 10 * LineAmplitude(r, late, 392.0));

        // The second click ended it: the recording closes in silence.
        QCOMPARE_GE(r.size() - end, std::size_t{2000});
    }

    // A server that is not there, or killed while an interval is held: the
    // window says "Ingen lyd", holds nothing, and every click tries again;
    // once the server is back, one click sounds.
    void aFailingServerIsShownAndTheNextClickTriesAgain_data() {
        QTest::addColumn<bool>("killedMidHold");
        QTest::newRow("no server") << false;
        QTest::newRow("killed mid-hold") << true;
    }

    void aFailingServerIsShownAndTheNextClickTriesAgain() {
        QFETCH(bool, killedMidHold);
        PrivateSoundServer server;
        std::string why;
        QVERIFY2(server.start(why), why.c_str());
        PulseHeldChordOutput player("Harmovik test",
                                    killedMidHold ? server.serverName() : server.deadServerName());
        TuningSession session;
        IntervalsWindow window(session, player);
        QVERIFY(harmovik::testing::ShowExposed(window));
        QLabel *status = window.statusLine();
        const auto failed = [&] {
            return !window.held() && status->text().startsWith(QStringLiteral("Ingen lyd: ")) &&
                   status->text().endsWith(QStringLiteral("Næste klik prøver igen."));
        };

        clickRow(window.table(), 0, 0);
        QVERIFY(window.held());
        if (killedMidHold) {
            QTRY_VERIFY_WITH_TIMEOUT(player.status().state == HeldChordStatus::State::Playing,
                                     5000);
            server.stop(true);
        }
        QTRY_VERIFY_WITH_TIMEOUT(failed(), 6000);
        const unsigned failures = player.status().failures;

        // The next click tries again, and is told again.
        clickRow(window.table(), 0, 0);
        QVERIFY(window.held());
        if (!killedMidHold) {
            QTRY_VERIFY_WITH_TIMEOUT(player.status().failures > failures, 6000);
            QTRY_VERIFY(failed());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(failed(), 6000);
        QVERIFY2(server.start(why), why.c_str());
        MonitorRecorder recorder(server);
        QVERIFY2(recorder.start(why), why.c_str());
        clickRow(window.table(), 0, 0);
        QVERIFY(window.held());
        QTRY_VERIFY_WITH_TIMEOUT(player.status().state == HeldChordStatus::State::Playing, 5000);
        QVERIFY(status->text().startsWith(QStringLiteral("Holder C–G")));
        QTRY_VERIFY_WITH_TIMEOUT(FirstSound(recorder.contents()) < recorder.contents().size(),
                                 5000);
    }
};

QTEST_MAIN(IntervalsSoundTest)
#include "intervals_sound_test.moc"
