// "Lyt og sammenlign": two tunings, A and B, heard side by side as a held
// chord that retunes in place or as a phrase, and a blind A/B/X test between
// them. The window observes the session (the working tuning, the stores, the
// volume and key) and keeps no copy of it; it sounds through a held-chord
// output of its own, which it ends when it closes.
#pragma once

#include "core/blind_test.h"
#include "core/held_chord_output.h"
#include "core/listening.h"
#include "core/session.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KeyboardStrip;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimer;

class ListeningWindow : public QWidget {
    Q_OBJECT
public:
    enum class Side { A, B, X };
    enum class PhraseChoice { Scale, Triad, Cadence };

    // `session` must outlive the window.
    ListeningWindow(harmovik::TuningSession &session,
                    std::unique_ptr<harmovik::HeldChordOutput> output, QWidget *parent = nullptr);
    ~ListeningWindow() override;

    // Where the blind test's X comes from; a person's runs use a fresh seed.
    void setBlindPicker(harmovik::BlindPicker picker);
    // Asks for the Scala file of "Fra fil..."; empty: none chosen. A file
    // dialog unless replaced.
    using FileChooser = std::function<QString(QWidget *parent)>;
    void setFileChooser(FileChooser chooser);

    // What sounds: the side, and whether a chord is held or a phrase plays.
    Side side() const { return side_; }
    bool holdingChord() const { return holding_; }
    bool playingPhrase() const { return phraseIndex_.has_value(); }
    const harmovik::StripNotes &notes() const;
    // A's or B's table as it is now (X: the hidden one's).
    harmovik::FreqTable tableOf(Side side) const;
    // The exact pitches the side sounds at.
    harmovik::ExactPitches exactOf(Side side) const;
    // The name shown for A or B.
    QString titleOf(Side side) const;
    const std::optional<harmovik::BlindTest> &blindTest() const { return blind_; }

    // The actions the keys and buttons share.
    void toggleHold();
    void sound(Side side);
    void stopSound();
    void playPhrase(PhraseChoice phrase);
    void startBlindTest();
    void answer(harmovik::BlindChoice choice);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Choice {
        enum class Kind { Working, Store, Named, File, OpenFile };
        Kind kind = Kind::Working;
        harmovik::StoreId store = harmovik::StoreId::One;
        std::string name;     // a tuning's id, for Named
        std::size_t file = 0; // index into files_, for File
        bool operator==(const Choice &) const = default;

        static Choice working() { return {}; }
        static Choice ofStore(harmovik::StoreId id) {
            Choice c;
            c.kind = Kind::Store;
            c.store = id;
            return c;
        }
        static Choice named(std::string id) {
            Choice c;
            c.kind = Kind::Named;
            c.name = std::move(id);
            return c;
        }
        static Choice ofFile(std::size_t index) {
            Choice c;
            c.kind = Kind::File;
            c.file = index;
            return c;
        }
        static Choice openFile() {
            Choice c;
            c.kind = Kind::OpenFile;
            return c;
        }
    };
    struct FileTuning {
        harmovik::MiddleOctave middleOctave{};
        harmovik::ExactPitches exact{};
        std::string title;
    };

    void buildLayout();
    void addShortcut(const QKeySequence &keys, const std::function<void()> &act);
    std::vector<Choice> choices() const;
    void fillChoices();
    void fillChoices(QComboBox *box, const Choice &selected);
    const Choice &chosen(Side side) const;
    void choiceMade(Side side, int index);
    bool openFile();
    harmovik::FreqTable tableFor(const Choice &choice) const;
    harmovik::ExactPitches exactFor(const Choice &choice) const;
    std::string titleFor(const Choice &choice) const;
    QString choiceCaption(const Choice &choice) const;
    char decimalSeparator() const;

    void sessionChanged(const harmovik::SessionChange &change);
    void retuneSound();
    void playStep();
    void endPhrase();
    void showSounding();
    void showBlindTest();
    void pollStatus();
    void showStatus();
    bool focusTakesText() const;

    harmovik::TuningSession &session_;
    std::unique_ptr<harmovik::HeldChordOutput> output_;
    harmovik::SessionSubscription subscription_;
    harmovik::BlindPicker picker_;
    FileChooser chooseFile_;

    Choice choiceA_, choiceB_;
    std::vector<FileTuning> files_;
    Side side_ = Side::A;
    bool holding_ = false;
    std::vector<harmovik::TimedChord> timeline_;
    PhraseChoice phrase_ = PhraseChoice::Scale;
    harmovik::PhraseSettings phraseSettings_;
    int phraseKey_ = 0;
    std::optional<std::size_t> phraseIndex_;
    bool phraseSounding_ = false;
    QElapsedTimer phraseClock_;
    QTimer *phraseTimer_ = nullptr;
    QTimer *statusTimer_ = nullptr;
    std::optional<harmovik::BlindTest> blind_;
    harmovik::HeldChordStatus lastStatus_;
    QString fileMessage_; // why the last file could not be used

    QComboBox *boxA_ = nullptr;
    QComboBox *boxB_ = nullptr;
    QLabel *nameA_ = nullptr;
    QLabel *nameB_ = nullptr;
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
    QLabel *trialLabel_ = nullptr;
    QLabel *resultLabel_ = nullptr;
    QListWidget *trialList_ = nullptr;
    QLabel *soundingLabel_ = nullptr;
    QLabel *statusLabel_ = nullptr;
};

// Opens the listening window beside `owner` (Ctrl+L and "Lyt og sammenlign"
// in the main window), or raises the one already open. The window is a
// top-level window of its own, not modal, deleted when closed and closed
// with its owner; `makeOutput` gives it its sound (MakeHeldChordOutput in
// audio/pulse_held_chord.h on the desktop).
ListeningWindow *
OpenListeningWindow(harmovik::TuningSession &session, QWidget *owner,
                    const std::function<std::unique_ptr<harmovik::HeldChordOutput>()> &makeOutput);
