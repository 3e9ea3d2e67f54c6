// "Stem instrumentet": the tuner. It listens to a source of the desktop's
// sound server (the default one, the microphone, unless another is
// chosen), finds the note that sounds and shows the nearest note of the
// target tuning (the working tuning, or any tuning by name), its frequency,
// the measured frequency and the deviation in cents, with a needle. It
// measures nothing while Harmovik itself sounds, so that it never measures
// its own sound.
#pragma once

#include "core/pitch_detector.h"
#include "core/session.h"
#include "core/sound_input.h"
#include "core/tuning_target.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class TunerNeedle;
namespace harmovik {
class ScreenReaderNotice;
class TuningChooser;
} // namespace harmovik

class TunerWindow : public QWidget {
    Q_OBJECT
public:
    // What the window shows while a tone is found.
    struct Reading {
        double hz = 0.0; // the measured partial over its number
        harmovik::NoteTarget target;
    };

    // `session` must outlive the window; it listens through `input`, which
    // it ends when it closes.
    TunerWindow(harmovik::TuningSession &session, std::unique_ptr<harmovik::SoundInput> input,
                QWidget *parent = nullptr);
    ~TunerWindow() override;

    // Whether Harmovik itself sounds now (a phrase, a held chord): then the
    // window listens to nothing.
    using SoundingQuery = std::function<bool()>;
    void setSoundingQuery(SoundingQuery query);

    // The interval the guide tunes now, when it is open: where its two notes'
    // partials meet and the rate they should beat at. With it the window
    // also measures the beats of what sounds, over the last 3 s.
    struct BeatTarget {
        double coincidingHz = 0.0;
        double targetBeats = 0.0;
    };
    using BeatTargetQuery = std::function<std::optional<BeatTarget>()>;
    void setBeatTargetQuery(BeatTargetQuery query);
    // The beats last measured, a second; nothing without a target.
    std::optional<double> measuredBeats() const { return beats_; }
    QString beatsText() const;

    // The latest reading; nothing while no clear tone sounds.
    const std::optional<Reading> &reading() const { return reading_; }
    // The target tuning's exact middle octave, C4 to H4 in hertz.
    harmovik::ExactMiddleOctave targetTuning() const;
    // The partial measured, 1 to 8.
    int partial() const;
    // The status line: "Ingen tone", "Lytter ikke, mens Harmovik spiller", ...
    QString statusText() const;
    // The reading in one sentence, as a screen reader says it.
    QString spokenReading() const;

    // Reads the reading out: the reading's label takes the focus with the
    // sentence as its name (Ctrl+R and "Læs op"). A reading that settles
    // (the same note within a cent for half a second) is told once by
    // itself, as a notice.
    void speakReading();
    // The last reading told as a notice, for tests.
    QString lastNotice() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void listSources();
    void sourcesListed(const harmovik::SoundSources &sources);
    void sourceChosen(int index);
    void poll();
    void measure();
    void showReading(const std::optional<Reading> &reading);
    void showStatus(const QString &text, const QString &detail = {});
    void announceIfSettled();
    void measureBeats();
    QString number(double value, int decimals) const;

    harmovik::TuningSession &session_;
    std::unique_ptr<harmovik::SoundInput> input_;
    std::unique_ptr<harmovik::PitchDetector> detector_;
    // Why no detector could be made (FFTW missing), in English; once set,
    // the window says it cannot listen and tries no more.
    QString detectorError_;
    SoundingQuery sounding_;
    BeatTargetQuery beatTarget_;
    std::vector<float> beatHistory_; // the last 3 s or more, for the beats
    std::optional<double> beats_;
    int pollsSinceBeats_ = 0;
    std::vector<std::string> sourceNames_; // by the source box's index; empty: default
    // The sources being listed; its end waits for the listing, if it runs.
    std::future<harmovik::SoundSources> sourceListing_;

    std::vector<float> history_; // the latest samples, oldest first
    std::vector<float> chunk_;
    int pollsSinceMeasure_ = 0;
    QElapsedTimer sinceSounding_;
    bool heardHarmovik_ = false;
    std::optional<Reading> reading_;
    std::deque<Reading> recent_; // the last readings, for "settled"
    bool announced_ = false;

    QComboBox *sourceBox_ = nullptr;
    harmovik::TuningChooser *tuningBox_ = nullptr;
    QComboBox *partialBox_ = nullptr;
    QLabel *noteLabel_ = nullptr;
    QLabel *targetLabel_ = nullptr;
    QLabel *measuredLabel_ = nullptr;
    QLabel *centsLabel_ = nullptr;
    QLabel *statusLabel_ = nullptr;
    QLabel *beatsLabel_ = nullptr;
    QPushButton *speakButton_ = nullptr;
    TunerNeedle *needle_ = nullptr;
    harmovik::ScreenReaderNotice *notice_ = nullptr;
    QTimer *timer_ = nullptr;
};

// Opens the tuner beside `owner` (Ctrl+M and "Stem instrumentet" in its
// menu), or raises the one open already; `makeInput` gives a new window
// what it listens through (a PulseRecorder, audio/pulse_recorder.h, on the
// desktop).
TunerWindow *
OpenTunerWindow(harmovik::TuningSession &session, QWidget *owner,
                TunerWindow::SoundingQuery sounding,
                const std::function<std::unique_ptr<harmovik::SoundInput>()> &makeInput);
