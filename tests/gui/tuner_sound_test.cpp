// The tuner with real sound: a private PulseAudio server whose only sink is
// a null sink at 48 kHz, its monitor the default source. A tone is played
// into the sink by the held-chord player and the window, listening to the
// default source, must read it; the window is driven with real key events
// on Qt's offscreen platform.
#include "audio/held_chord_player.h"
#include "audio/pulse_recorder.h"
#include "core/session.h"
#include "gui/TunerWindow.h"
#include "sound/private_sound_server.h"
#include "support/window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using harmovik::soundtest::PrivateSoundServer;

double Cents(double hz, double reference) {
    return 1200.0 * std::log2(hz / reference);
}

// Whether `text` shows a deviation as the window should, "+7.9 cent": one
// decimal, a plus before a rise, no sign on nothing; and within `within`
// of `cents`.
bool ShowsCents(const QString &text, double cents, double within) {
    static const QRegularExpression form(QStringLiteral("^([+-]?)([0-9]+[.][0-9]) cent$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    const double size = match.captured(2).toDouble();
    const QString sign = match.captured(1);
    if ((size == 0.0) != sign.isEmpty())
        return false;
    return std::abs((sign == QLatin1String("-") ? -size : size) - cents) <= within;
}

} // namespace

class TunerSoundTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readsTheToneAgainstEqualTemperament_data();
    void readsTheToneAgainstEqualTemperament();
    void readsAgainstTheTuningChosenAndReadsOut();
    void readsALowToneOnItsSecondPartial();
    void measuresTheBeatsOfTheGuidesInterval_data();
    void measuresTheBeatsOfTheGuidesInterval();
    void listensToNothingWhileHarmovikSounds();
    void showsNoToneInSilence();
    void namesItsControlsForAScreenReader();
    void listsTheServersSources();

private:
    void open();
    void play(double hz, harmovik::Timbre timbre);
    // The median of the readings over one second, sampled every 100 ms.
    double medianOverASecond();

    std::unique_ptr<PrivateSoundServer> server_;
    std::unique_ptr<harmovik::HeldChordPlayer> tone_;
    harmovik::TuningSession session_;
    std::unique_ptr<TunerWindow> window_;
    std::atomic<bool> harmovikSounds_{false};
};

void TunerSoundTest::init() {
    server_ = std::make_unique<PrivateSoundServer>(48000, "float32le");
    std::string why;
    QVERIFY2(server_->start(why), why.c_str());
}

void TunerSoundTest::cleanup() {
    window_.reset();
    tone_.reset();
    server_.reset();
    harmovikSounds_ = false;
}

void TunerSoundTest::open() {
    window_ = std::make_unique<TunerWindow>(
        session_, std::make_unique<harmovik::PulseRecorder>("Harmovik", server_->serverName()));
    window_->setSoundingQuery([this] { return harmovikSounds_.load(); });
    QVERIFY(harmovik::testing::ShowExposed(*window_));
}

void TunerSoundTest::play(double hz, harmovik::Timbre timbre) {
    tone_ = std::make_unique<harmovik::HeldChordPlayer>("tone", server_->serverName());
    tone_->setTimbre(timbre);
    const std::vector<double> voices = {hz};
    tone_->start(voices);
    QTRY_VERIFY_WITH_TIMEOUT(tone_->status().state == harmovik::HeldChordPlayer::State::Playing,
                             5000);
}

double TunerSoundTest::medianOverASecond() {
    std::vector<double> hz;
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(100);
        if (window_->reading())
            hz.push_back(window_->reading()->hz);
    }
    if (hz.size() < 8)
        return 0.0;
    std::sort(hz.begin(), hz.end());
    return hz[hz.size() / 2];
}

void TunerSoundTest::readsTheToneAgainstEqualTemperament_data() {
    QTest::addColumn<double>("hz");
    QTest::addColumn<int>("timbre");
    QTest::addColumn<double>("cents"); // 1200 log2(hz / 440), worked out by hand
    QTest::newRow("440 Hz, soft") << 440.0 << int(harmovik::Timbre::Soft) << 0.0;
    QTest::newRow("442 Hz, soft") << 442.0 << int(harmovik::Timbre::Soft) << 7.85;
    QTest::newRow("442 Hz, full") << 442.0 << int(harmovik::Timbre::Full) << 7.85;
}

// The tone's deviation from equal temperament at 440, within 0.2 cent.
void TunerSoundTest::readsTheToneAgainstEqualTemperament() {
    QFETCH(double, hz);
    QFETCH(int, timbre);
    QFETCH(double, cents);
    open();
    play(hz, static_cast<harmovik::Timbre>(timbre));
    QTRY_VERIFY_WITH_TIMEOUT(window_->reading().has_value(), 5000);
    QTest::qWait(500); // the tone's start out of the measurement's reach
    QCOMPARE(window_->reading()->target.pitchClass, 9);
    QCOMPARE(window_->reading()->target.octave, 4);
    const double measured = medianOverASecond();
    QVERIFY2(std::abs(Cents(measured, 440.0) - cents) <= 0.2,
             qPrintable(QStringLiteral("%1 Hz").arg(measured, 0, 'f', 4)));
    QVERIFY2(std::abs(window_->reading()->target.cents - cents) <= 0.2,
             qPrintable(QString::number(window_->reading()->target.cents)));
    QCOMPARE(window_->findChild<QLabel *>("NoteLabel")->text(), QStringLiteral("A4"));
    const QString target = window_->findChild<QLabel *>("TargetLabel")->text();
    QVERIFY2(target == QStringLiteral("Mål: ") + window_->locale().toString(440.0, 'f', 2) +
                           QStringLiteral(" Hz"),
             qPrintable(target));
    QCOMPARE(window_->statusText(), QString());
    // The measured frequency with two decimals, the deviation with one.
    const QString shownHz = window_->findChild<QLabel *>("MeasuredLabel")->text();
    const QRegularExpressionMatch hzText =
        QRegularExpression(QStringLiteral("^Målt: ([0-9]+[.][0-9]{2}) Hz$")).match(shownHz);
    QVERIFY2(hzText.hasMatch() && std::abs(hzText.captured(1).toDouble() - hz) <= 0.06,
             qPrintable(shownHz));
    const QString shownCents = window_->findChild<QLabel *>("CentsLabel")->text();
    QVERIFY2(ShowsCents(shownCents, cents, 0.25), qPrintable(shownCents));
    // The settled reading is said without being asked for, the focus left
    // where it is.
    QLabel *note = window_->findChild<QLabel *>("NoteLabel");
    QTRY_VERIFY2(note->accessibleName().startsWith(QStringLiteral("A4, ")),
                 qPrintable(note->accessibleName()));
    QVERIFY2(note->accessibleName().contains(QStringLiteral(" cent, målt ")),
             qPrintable(note->accessibleName()));
    QVERIFY(!note->hasFocus());
}

// 442 Hz against equal temperament at 415, chosen from the keyboard: the
// nearest note is A#4, 415 * 2^(1/12) = 439.677 Hz, and 442 Hz lies
// 1200 log2(442 / 439.677) = 9.12 cents above it. Ctrl+R reads it out.
void TunerSoundTest::readsAgainstTheTuningChosenAndReadsOut() {
    open();
    QComboBox *tuning = window_->findChild<QComboBox *>("TuningBox");
    QVERIFY(tuning);
    tuning->setFocus(Qt::TabFocusReason);
    const int wanted = tuning->findText(QStringLiteral("Ligesvævende stemning, A = 415 Hz"));
    QVERIFY(wanted > 0);
    while (tuning->currentIndex() < wanted)
        QTest::keyClick(tuning, Qt::Key_Down);
    QCOMPARE(tuning->currentIndex(), wanted);
    play(442.0, harmovik::Timbre::Soft);
    QTRY_VERIFY_WITH_TIMEOUT(window_->reading().has_value(), 5000);
    QTest::qWait(500);
    QCOMPARE(window_->reading()->target.pitchClass, 10);
    QCOMPARE(window_->reading()->target.octave, 4);
    QVERIFY(std::abs(window_->reading()->target.hz - 439.677) < 0.001);
    QVERIFY2(std::abs(window_->reading()->target.cents - 9.12) <= 0.2,
             qPrintable(QString::number(window_->reading()->target.cents)));
    // The steady tone's reading is told once it settles, the note the
    // Danish way.
    QTRY_VERIFY2_WITH_TIMEOUT(window_->lastNotice().startsWith(QStringLiteral("Ais eller B4, +")),
                              qPrintable(window_->lastNotice()), 5000);

    QTest::keyClick(tuning, Qt::Key_R, Qt::ControlModifier);
    QLabel *note = window_->findChild<QLabel *>("NoteLabel");
    QTRY_VERIFY(note->hasFocus());
    QVERIFY2(note->accessibleName().startsWith(QStringLiteral("Ais eller B4, +") +
                                               window_->locale().toString(9.1, 'f', 1)),
             qPrintable(note->accessibleName()));
}

// Partial 2 of the full timbre's 110 Hz, chosen from the keyboard: its
// frequency over two is the note.
void TunerSoundTest::readsALowToneOnItsSecondPartial() {
    open();
    QComboBox *partial = window_->findChild<QComboBox *>("PartialBox");
    QVERIFY(partial);
    partial->setFocus(Qt::TabFocusReason);
    QTest::keyClick(partial, Qt::Key_Down);
    QCOMPARE(window_->partial(), 2);
    play(110.0, harmovik::Timbre::Full);
    QTRY_VERIFY_WITH_TIMEOUT(window_->reading().has_value(), 5000);
    QTest::qWait(500);
    const double measured = medianOverASecond();
    QVERIFY2(std::abs(Cents(measured, 110.0)) <= 0.2, qPrintable(QString::number(measured)));
    QCOMPARE(window_->reading()->target.octave, 2);
}

void TunerSoundTest::measuresTheBeatsOfTheGuidesInterval_data() {
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("coinciding");
    QTest::addColumn<double>("beats");
    // Equal temperament's F3-C4 and F3-A3 at 440: |3 * 174.614 -
    // 2 * 261.626| = 0.59 and |5 * 174.614 - 4 * 220| = 6.93.
    QTest::newRow("fifth F3-C4") << 174.614 << 261.626 << 3 * 174.614 << 0.59;
    QTest::newRow("third F3-A3") << 174.614 << 220.0 << 5 * 174.614 << 6.93;
    // A fourth beating 12 a second: |4 * 220 - 3 * 297.333| = 12.
    QTest::newRow("fourth A3-D4") << 220.0 << 297.333333 << 4 * 220.0 << 12.0;
}

// Both notes of the interval the guide names held in the full timbre (a
// harmonic tone), its beats read over 3 s within 0.1 a second.
void TunerSoundTest::measuresTheBeatsOfTheGuidesInterval() {
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(double, coinciding);
    QFETCH(double, beats);
    open();
    window_->setBeatTargetQuery([&] { return TunerWindow::BeatTarget{coinciding, beats}; });
    tone_ = std::make_unique<harmovik::HeldChordPlayer>("tone", server_->serverName());
    tone_->setTimbre(harmovik::Timbre::Full);
    const std::vector<double> voices = {lower, upper};
    tone_->start(voices);
    QTRY_VERIFY_WITH_TIMEOUT(tone_->status().state == harmovik::HeldChordPlayer::State::Playing,
                             5000);
    QTest::qWait(3800); // three seconds of both notes, past their start
    QTRY_VERIFY_WITH_TIMEOUT(window_->measuredBeats().has_value(), 2000);
    QVERIFY2(std::abs(*window_->measuredBeats() - beats) <= 0.1,
             qPrintable(QString::number(*window_->measuredBeats())));
    QVERIFY2(window_->beatsText().startsWith(QStringLiteral("Svævninger: ")),
             qPrintable(window_->beatsText()));
}

void TunerSoundTest::listensToNothingWhileHarmovikSounds() {
    open();
    play(440.0, harmovik::Timbre::Soft);
    QTRY_VERIFY_WITH_TIMEOUT(window_->reading().has_value(), 5000);
    harmovikSounds_ = true;
    QTRY_COMPARE(window_->statusText(), QStringLiteral("Lytter ikke, mens Harmovik spiller"));
    QVERIFY(!window_->reading());
    for (int i = 0; i < 5; ++i) {
        QTest::qWait(100);
        QVERIFY(!window_->reading());
    }
    harmovikSounds_ = false;
    QTRY_VERIFY_WITH_TIMEOUT(window_->reading().has_value(), 5000);
}

void TunerSoundTest::showsNoToneInSilence() {
    open();
    QTest::qWait(600);
    QVERIFY(!window_->reading());
    QCOMPARE(window_->statusText(), QStringLiteral("Ingen tone"));
    QCOMPARE(window_->spokenReading(), QStringLiteral("Ingen tone"));
}

// The controls as a screen reader names them, each chooser with its
// choice; in silence the reading read out on request says so, once as the
// reading takes the focus and again, as a notice, while it has it.
void TunerSoundTest::namesItsControlsForAScreenReader() {
    open();
    const auto name = [](QObject *object) {
        QAccessibleInterface *readable = QAccessible::queryAccessibleInterface(object);
        return readable ? readable->text(QAccessible::Name) : QString();
    };
    QCOMPARE(name(window_.get()), QStringLiteral("Stem instrumentet"));
    QVERIFY2(name(window_->findChild<QComboBox *>("SourceBox"))
                 .startsWith(QStringLiteral("Indgang, Standardindgangen")),
             qPrintable(name(window_->findChild<QComboBox *>("SourceBox"))));
    QCOMPARE(name(window_->findChild<QComboBox *>("TuningBox")),
             QStringLiteral("Stemning, Arbejdsstemning"));
    QCOMPARE(name(window_->findChild<QComboBox *>("PartialBox")),
             QStringLiteral("Deltone, 1. (grundtonen)"));
    auto *speak = window_->findChild<QPushButton *>("SpeakButton");
    QCOMPARE(name(speak), QStringLiteral("Læs aflæsningen op"));
    QCOMPARE(QAccessible::queryAccessibleInterface(speak)->text(QAccessible::Description),
             QStringLiteral("Ctrl+R"));
    QTRY_COMPARE(name(window_->findChild<QLabel *>("StatusLabel")), QStringLiteral("Ingen tone"));

    window_->activateWindow();
    speak->setFocus(Qt::TabFocusReason);
    QTest::keyClick(speak, Qt::Key_R, Qt::ControlModifier);
    auto *note = window_->findChild<QLabel *>("NoteLabel");
    QTRY_VERIFY(note->hasFocus());
    QCOMPARE(name(note), QStringLiteral("Ingen tone"));
    QCOMPARE(window_->lastNotice(), QString());
    QTest::keyClick(note, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(window_->lastNotice(), QStringLiteral("Ingen tone"));
}

// The default source first, named for what it is, then every source; the
// one chosen is the one listened to. A second null sink, "Stille", is
// added: its monitor hears nothing of the tone played into the first.
void TunerSoundTest::listsTheServersSources() {
    QProcess pactl;
    pactl.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"),
                       QString::fromStdString(server_->serverName()));
    pactl.setProcessEnvironment(environment);
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                 QStringLiteral("sink_name=quiet"), QStringLiteral("rate=48000"),
                 QStringLiteral("sink_properties=device.description=Stille")});
    QVERIFY(pactl.waitForFinished(10000));
    QCOMPARE(pactl.exitCode(), 0);

    open();
    QComboBox *sources = window_->findChild<QComboBox *>("SourceBox");
    QVERIFY(sources);
    QTRY_VERIFY_WITH_TIMEOUT(sources->count() >= 3, 5000);
    QCOMPARE(sources->currentIndex(), 0);
    QVERIFY2(sources->itemText(0).startsWith(QStringLiteral("Standardindgangen (")),
             qPrintable(sources->itemText(0)));
    const int quiet = sources->findText(QStringLiteral("Monitor of Stille"));
    const int monitor = sources->findText(QStringLiteral("Monitor of Null Output"));
    QVERIFY(quiet > 0 && monitor > 0);

    // Chosen from the keyboard, each in turn.
    const auto choose = [sources](int index) {
        sources->setFocus(Qt::TabFocusReason);
        while (sources->currentIndex() < index)
            QTest::keyClick(sources, Qt::Key_Down);
        while (sources->currentIndex() > index)
            QTest::keyClick(sources, Qt::Key_Up);
    };
    play(440.0, harmovik::Timbre::Soft);
    QTRY_VERIFY_WITH_TIMEOUT(window_->reading().has_value(), 5000);
    choose(quiet);
    QTRY_COMPARE_WITH_TIMEOUT(window_->statusText(), QStringLiteral("Ingen tone"), 5000);
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(100);
        QVERIFY(!window_->reading());
    }
    choose(monitor);
    QTRY_VERIFY_WITH_TIMEOUT(window_->reading().has_value(), 5000);
    QCOMPARE(window_->reading()->target.pitchClass, 9);
}

QTEST_MAIN(TunerSoundTest)
#include "tuner_sound_test.moc"
