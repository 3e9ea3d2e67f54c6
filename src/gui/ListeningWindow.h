// "Lyt og sammenlign": two tunings, A and B, heard side by side as a held
// chord that retunes in place or as a phrase, and a blind A/B/X test between
// them, B moved to A's root unless asked otherwise. The window observes the
// session (the working tuning, the stores, the volume and key) and keeps no
// copy of it; its own choices live in a ListeningSettings kept outside it
// for the run. It sounds through a held-chord output of its own, which it
// ends when it closes.
#pragma once

#include "core/blind_test.h"
#include "core/held_chord_output.h"
#include "core/listening.h"
#include "core/session.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ElidedLabel;
namespace harmovik {
class TuningChooser;
}
class KeyboardStrip;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;
namespace harmovik {
class ScreenReaderNotice;
}

class ListeningWindow : public QWidget {
    Q_OBJECT
public:
    enum class Side { A, B, X };
    enum class PhraseChoice { Scale, Triad, Cadence };

    // `session` and `kept` must outlive the window; `kept` holds its
    // choices, and a window opened on it again shows them as they were.
    ListeningWindow(harmovik::TuningSession &session, harmovik::ListeningSettings &kept,
                    std::unique_ptr<harmovik::HeldChordOutput> output, QWidget *parent = nullptr);
    ~ListeningWindow() override;

    // The seed of each blind test and practice; a person's runs use a fresh
    // one from the system.
    using SeedSource = std::function<std::uint64_t()>;
    void setSeedSource(SeedSource seeds);
    // The milliseconds a trial's listening is timed with: a steady clock
    // unless replaced.
    using Clock = std::function<std::int64_t()>;
    void setClock(Clock clock);
    // Asks for the Scala file of "Fra fil..."; empty: none chosen. A file
    // dialog unless replaced.
    using FileChooser = std::function<QString(QWidget *parent)>;
    void setFileChooser(FileChooser chooser);

    // What sounds: the side, and whether a chord is held or a phrase plays.
    Side side() const { return side_; }
    bool holdingChord() const { return holding_; }
    bool playingPhrase() const { return phrasePlaying_; }
    const harmovik::StripNotes &notes() const;
    // A's or B's table as it is now (X: the hidden one's), before any move.
    harmovik::FreqTable tableOf(Side side) const;
    // The exact pitches the side sounds at.
    harmovik::ExactPitches exactOf(Side side) const;
    // The strip's chord as A, B or X sounds it, B moved when the same root
    // is asked for.
    std::vector<double> chordVoices(Side side) const;
    // The name shown for A or B.
    QString titleOf(Side side) const;
    const std::optional<harmovik::BlindTest> &blindTest() const { return blind_; }
    const std::optional<harmovik::BlindPractice> &practice() const { return practice_; }

    // The actions the keys and buttons share.
    void toggleHold();
    void sound(Side side);
    void stopSound();
    void playPhrase(PhraseChoice phrase);
    void startBlindTest();
    void answer(harmovik::BlindChoice choice);
    void saveTrials();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Choice = harmovik::TuningChoice;

    void buildLayout();
    void addShortcut(const QKeySequence &keys, const std::function<void()> &act);
    void fillChoices();
    const Choice &chosen(Side side) const;
    Choice &choiceOf(Side side);
    // What X is now, in a running test or practice.
    std::optional<harmovik::BlindChoice> hiddenNow() const;
    bool trialRunning() const;
    // Whether `side` sounds B moved to A's root, and by how much.
    bool movesB(Side side) const;
    double chordFactor() const;
    double phraseFactor() const;
    std::vector<harmovik::TimedChord> phraseTimelineOf(Side side) const;
    void choiceMade(Side side);
    bool openFile();
    harmovik::FreqTable tableFor(const Choice &choice) const;
    harmovik::ExactPitches exactFor(const Choice &choice) const;
    std::string titleFor(const Choice &choice) const;
    char decimalSeparator() const;

    void sessionChanged(const harmovik::SessionChange &change);
    void retuneSound();
    void noticePhraseEnd();
    void endPhrase();
    void showSounding();
    void showBlindTest();
    void showComparison();
    void startTimingX();
    void pollStatus();
    void showStatus();
    bool focusTakesText() const;

    harmovik::TuningSession &session_;
    std::unique_ptr<harmovik::HeldChordOutput> output_;
    harmovik::SessionSubscription subscription_;
    harmovik::ListeningSettings &kept_;
    SeedSource seeds_;
    Clock clock_;
    FileChooser chooseFile_;

    Side side_ = Side::A;
    bool holding_ = false;
    PhraseChoice phrase_ = PhraseChoice::Scale;
    harmovik::PhraseSettings phraseSettings_;
    int phraseKey_ = 0;
    bool phrasePlaying_ = false;
    QTimer *statusTimer_ = nullptr;
    std::optional<harmovik::BlindTest> blind_;
    std::optional<harmovik::BlindPractice> practice_;
    std::optional<std::int64_t> xFirstSounded_; // in this trial, by clock_
    QString practiceTold_;                      // the last practice answer, told
    QString lastFolder_;                        // where the trials were last saved
    harmovik::HeldChordStatus lastStatus_;
    QString fileMessage_; // why the last file could not be used

    harmovik::TuningChooser *boxA_ = nullptr;
    harmovik::TuningChooser *boxB_ = nullptr;
    ElidedLabel *nameA_ = nullptr;
    ElidedLabel *nameB_ = nullptr;
    QCheckBox *sameRootBox_ = nullptr;
    QLabel *rootLabel_ = nullptr;
    QLabel *alikeLabel_ = nullptr;
    KeyboardStrip *strip_ = nullptr;
    QPushButton *holdButton_ = nullptr;
    QPushButton *buttonA_ = nullptr;
    QPushButton *buttonB_ = nullptr;
    QPushButton *stopButton_ = nullptr;
    QComboBox *timbreBox_ = nullptr;
    QSpinBox *trialCount_ = nullptr;
    QPushButton *blindButton_ = nullptr;
    QPushButton *buttonX_ = nullptr;
    QPushButton *answerA_ = nullptr;
    QPushButton *answerB_ = nullptr;
    QCheckBox *practiceBox_ = nullptr;
    QPushButton *saveButton_ = nullptr;
    QLabel *trialLabel_ = nullptr;
    QLabel *resultLabel_ = nullptr;
    QListWidget *trialList_ = nullptr;
    ElidedLabel *soundingLabel_ = nullptr;
    QLabel *statusLabel_ = nullptr;
    // What a screen reader was last told of the sound and of the result.
    harmovik::ScreenReaderNotice *notice_ = nullptr;
    QString toldSounding_;
    QString toldTrial_; // the blind test's last notice
};

// Opens the listening window beside `owner` (Ctrl+L and "Lyt og sammenlign"
// in the main window), or raises the one already open. The window is a
// top-level window of its own, not modal, deleted when closed and closed
// with its owner; it keeps its choices in `kept`, and `makeOutput` gives it
// its sound (MakeHeldChordOutput in audio/pulse_held_chord.h on the
// desktop).
ListeningWindow *
OpenListeningWindow(harmovik::TuningSession &session, harmovik::ListeningSettings &kept,
                    QWidget *owner,
                    const std::function<std::unique_ptr<harmovik::HeldChordOutput>()> &makeOutput);
