// The listening window with real sound: a private PulseAudio server whose
// null sink runs at 48 kHz float, as on a desktop, recorded back from its
// monitor (11025 Hz, 8-bit) and its pitches read with a Goertzel filter.
// The window is driven with real key events on Qt's offscreen platform.
#include "audio/pulse_held_chord.h"
#include "core/session.h"
#include "gui/ListeningWindow.h"
#include "sound/private_sound_server.h"
#include "sound/recording_analysis.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using harmovik::soundtest::ChordStrength;
using harmovik::soundtest::EndOfSound;
using harmovik::soundtest::FirstSound;
using harmovik::soundtest::MonitorRecorder;
using harmovik::soundtest::PrivateSoundServer;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kPerMs = harmovik::soundtest::kRecordedPerMs;

// C, E, G and C' of equal temperament at A = 440 Hz and at A = 415 Hz as
// the tables hold them: a semitone apart (415 * 2^(-9/12) = 246.8 and so
// on; the octave twice the middle C).
const std::vector<double> kChord440 = {261.6, 329.6, 392.0, 523.2};
const std::vector<double> kChord415 = {246.8, 311.1, 370.0, 493.6};

template <typename T> T *byName(QWidget *window, const QString &accessibleName) {
    for (T *widget : window->findChildren<T *>())
        if (widget->accessibleName() == accessibleName || widget->objectName() == accessibleName)
            return widget;
    return nullptr;
}

} // namespace

class ListeningSoundTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void switchingWhileHoldingRetunesWithoutAGapAndEscStops_data();
    void switchingWhileHoldingRetunesWithoutAGapAndEscStops();
    void aBlindTestAnsweredByListening();
    void serverFaultsAreReportedAndTheNextHoldPlays_data();
    void serverFaultsAreReportedAndTheNextHoldPlays();

private:
    void open(const std::string &serverName);
    void type(Qt::Key key);
    void chooseB(const QString &caption);
    // Waits until `ms` more of sound have been recorded past `from`.
    void waitForRecording(std::size_t from, int ms);
    harmovik::HeldChordStatus::State state() const { return output_->status().state; }

    std::unique_ptr<PrivateSoundServer> server_;
    std::unique_ptr<MonitorRecorder> recorder_;
    harmovik::TuningSession session_;
    harmovik::PulseHeldChordOutput *output_ = nullptr;
    harmovik::ListeningSettings kept_;
    std::unique_ptr<ListeningWindow> window_;
};

void ListeningSoundTest::init() {
    server_ = std::make_unique<PrivateSoundServer>(48000, "float32le");
    std::string why;
    QVERIFY2(server_->start(why), why.c_str());
    recorder_ = std::make_unique<MonitorRecorder>(*server_);
    QVERIFY2(recorder_->start(why), why.c_str());
}

void ListeningSoundTest::cleanup() {
    window_.reset();
    session_.loadEqualTemperament(440);
    recorder_.reset();
    server_.reset();
}

void ListeningSoundTest::open(const std::string &serverName) {
    auto output = std::make_unique<harmovik::PulseHeldChordOutput>("Harmovik test", serverName);
    output_ = output.get();
    // Each test's window opens afresh, B as it is: equal temperament at
    // 415 Hz moved to A's root would sound as A does.
    kept_ = {};
    kept_.sameRoot = false;
    window_ = std::make_unique<ListeningWindow>(session_, kept_, std::move(output));
    QVERIFY(harmovik::testing::ShowExposed(*window_));
    window_->activateWindow();
    QTRY_VERIFY(window_->isActiveWindow());
}

void ListeningSoundTest::type(Qt::Key key) {
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window_.get();
    QTest::keyClick(target, key);
    QApplication::processEvents();
}

// Tuning B chosen as a person does from the keyboard: into the list, then
// down or up to the caption.
void ListeningSoundTest::chooseB(const QString &caption) {
    QComboBox *box = byName<QComboBox>(window_.get(), "Stemning B");
    QVERIFY(box);
    box->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(box->hasFocus());
    const int wanted = box->findText(caption);
    QVERIFY(wanted >= 0);
    while (box->currentIndex() != wanted) {
        const int before = box->currentIndex();
        QTest::keyClick(box, wanted > before ? Qt::Key_Down : Qt::Key_Up);
        QVERIFY(box->currentIndex() != before);
    }
    QCOMPARE(box->currentText(), caption);
}

void ListeningSoundTest::waitForRecording(std::size_t from, int ms) {
    const std::size_t wanted = from + static_cast<std::size_t>(ms) * kPerMs;
    QTRY_VERIFY_WITH_TIMEOUT(recorder_->contents().size() > wanted, 5000);
}

void ListeningSoundTest::switchingWhileHoldingRetunesWithoutAGapAndEscStops_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("B pressed") << true;
    QTest::newRow("the working tuning loaded anew") << false;
}

void ListeningSoundTest::switchingWhileHoldingRetunesWithoutAGapAndEscStops() {
    QFETCH(bool, byKey);
    open(server_->serverName());
    chooseB("Ligesvævende stemning, A = 415 Hz");
    window_->setFocus(Qt::OtherFocusReason);

    type(Qt::Key_Space); // the opening chord C E G C' in A, the working tuning
    QTRY_COMPARE_WITH_TIMEOUT(state(), harmovik::HeldChordStatus::State::Playing, 5000);
    waitForRecording(FirstSound(recorder_->contents()), 700);
    if (byKey)
        type(Qt::Key_B);
    else
        session_.loadBuiltin("equal-415"); // as the main window's button does
    waitForRecording(recorder_->contents().size(), 700);
    type(Qt::Key_Escape);
    QVERIFY(!window_->holdingChord());
    QVERIFY(recorder_->waitForTrailingSilence(2000, std::chrono::seconds(5)));
    const Bytes r = recorder_->stop();

    const std::size_t start = FirstSound(r), end = EndOfSound(r);
    QVERIFY2(start < r.size(), "nothing was heard");
    QVERIFY2(end - start > 1200 * kPerMs, "the hold was cut short");
    const std::size_t window = 200 * kPerMs;
    const std::size_t early = start + 100 * kPerMs, late = end - 100 * kPerMs - window;
    QVERIFY2(ChordStrength(r, early, early + window, kChord440) >
                 10 * ChordStrength(r, early, early + window, kChord415),
             "the chord did not begin at A = 440 Hz");
    QVERIFY2(ChordStrength(r, late, late + window, kChord415) >
                 10 * ChordStrength(r, late, late + window, kChord440),
             "the chord was not retuned to A = 415 Hz");

    // No gap: from the first sound to Esc the chord never rests near silence
    // for 3 ms (at volume 60 it swings far either side and crosses zero at
    // several steps a sample).
    const std::size_t longest =
        harmovik::soundtest::LongestQuietRun(r, start, end - 15 * kPerMs).length;
    QVERIFY2(longest < 3 * kPerMs,
             qPrintable(QStringLiteral("silent for %1 samples").arg(longest)));
}

void ListeningSoundTest::aBlindTestAnsweredByListening() {
    open(server_->serverName());
    chooseB("Ligesvævende stemning, A = 415 Hz");
    QSpinBox *count = byName<QSpinBox>(window_.get(), "Antal forsøg");
    QVERIFY(count);
    count->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(count->hasFocus());
    count->selectAll();
    QTest::keyClicks(count, "5");
    type(Qt::Key_Escape); // out of the field
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(window_->blindTest().has_value());

    for (int trial = 1; trial <= 5; ++trial) {
        const std::size_t mark = recorder_->contents().size();
        type(Qt::Key_X);
        // Listen past the fade in: 300 ms of sound, the last 200 ms judged.
        waitForRecording(FirstSound(recorder_->contents(), mark), 350);
        const Bytes r = recorder_->contents();
        const std::size_t end = r.size() - 20 * kPerMs, begin = end - 200 * kPerMs;
        const double as440 = ChordStrength(r, begin, end, kChord440);
        const double as415 = ChordStrength(r, begin, end, kChord415);
        QVERIFY2(std::max(as440, as415) > 5 * std::min(as440, as415),
                 qPrintable(QStringLiteral("trial %1: X is neither A nor B clearly").arg(trial)));
        type(as440 > as415 ? Qt::Key_1 : Qt::Key_2);
        QVERIFY(!window_->holdingChord()); // X ends with the answer
        QVERIFY(recorder_->waitForTrailingSilence(200, std::chrono::seconds(3)));
    }
    QCOMPARE(
        byName<QLabel>(window_.get(), "Blindtestens resultat")->text(),
        QStringLiteral("5 af 5 rigtige – 3,1 % sandsynlighed ved gæt; 95 %-interval 48–100 %"));
    QCOMPARE(byName<QListWidget>(window_.get(), "Forsøgene")->count(), 5);
}

void ListeningSoundTest::serverFaultsAreReportedAndTheNextHoldPlays_data() {
    QTest::addColumn<int>("fault");
    QTest::newRow("no server") << 0;
    QTest::newRow("a server that stops answering") << 1;
    QTest::newRow("a server killed mid-hold") << 2;
}

void ListeningSoundTest::serverFaultsAreReportedAndTheNextHoldPlays() {
    QFETCH(int, fault);
    open(fault == 0 ? server_->deadServerName() : server_->serverName());
    QLabel *status = byName<QLabel>(window_.get(), "Lydens tilstand");
    window_->setFocus(Qt::OtherFocusReason);
    type(Qt::Key_Space);
    if (fault == 1) {
        QTRY_COMPARE_WITH_TIMEOUT(state(), harmovik::HeldChordStatus::State::Playing, 5000);
        server_->pause();
    } else if (fault == 2) {
        QTRY_COMPARE_WITH_TIMEOUT(state(), harmovik::HeldChordStatus::State::Playing, 5000);
        recorder_.reset();
        server_->stop(true);
    }
    // The window tells of it (a stalled server within its 2 s limit) and
    // goes on answering keys meanwhile: the waits below turn its event loop.
    QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("Ingen lyd")), 6000);
    QVERIFY(!window_->holdingChord());
    // Every later attempt into a missing server is dropped as well: the
    // window never says that a chord sounds while nothing does.
    QLabel *sounding = byName<QLabel>(window_.get(), "Hvad der lyder");
    if (fault != 1)
        for (int attempt = 0; attempt < 3; ++attempt) {
            const unsigned failures = output_->status().failures;
            type(Qt::Key_Space);
            QTRY_VERIFY_WITH_TIMEOUT(output_->status().failures > failures, 6000);
            QTRY_VERIFY(!window_->holdingChord());
            QCOMPARE(sounding->text(), QStringLiteral("Lyder nu: intet"));
            QVERIFY(status->text().startsWith(QStringLiteral("Ingen lyd")));
        }
    if (fault == 1)
        server_->resume();
    type(Qt::Key_B);
    QCOMPARE(window_->side(), ListeningWindow::Side::B);
    type(Qt::Key_Escape);

    // A killed server started again plays the next hold. (A stopped one
    // let go is the player's own test: a hold tried into it meanwhile may
    // still be giving up.)
    if (fault != 2)
        return;
    std::string why;
    QVERIFY2(server_->start(why), why.c_str());
    type(Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(state(), harmovik::HeldChordStatus::State::Playing, 5000);
    QTRY_VERIFY(status->text().isEmpty());
    QVERIFY(window_->holdingChord());
    window_->close();
    QVERIFY(!output_->holding());
}

QTEST_MAIN(ListeningSoundTest)
#include "listening_sound_test.moc"
