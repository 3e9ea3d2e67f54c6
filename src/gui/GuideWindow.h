// "Stemmevejledning": the plan for setting a temperament on an instrument by
// ear (core/tuning_guide.h) for the working tuning or any tuning by name, in
// the octave F3-F4 or C4-C5, as a table of steps and checks with their beat
// rates. A row can be heard: "Hør målet" holds its two notes at their exact
// target pitches in the "Fuld" timbre, so that they beat at the target rate;
// "Hør rent" holds the pure interval for comparison. With the tuner open,
// the chosen step's note and beats as it measures them show beside the
// step. The plan is saved as an A4 sheet in PDF or as CSV.
#pragma once

#include "core/held_chord_output.h"
#include "core/session.h"
#include "core/tuning_choice.h"
#include "core/tuning_guide.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace harmovik {

class ScreenReaderNotice;
class TuningChooser;

class GuideWindow : public QWidget {
    Q_OBJECT
public:
    // A top-level window of its own; the rows sound through `player`, which
    // must outlive it, at the session's volume.
    GuideWindow(TuningSession &session, HeldChordOutput &player, QWidget *parent = nullptr);
    ~GuideWindow() override;

    // Asks for the file to save to (caption, name filter, suffix); empty:
    // cancelled. Qt's own save dialog unless replaced.
    using SaveChooser = std::function<QString(const QString &caption, const QString &filter,
                                              const QString &suffix)>;
    void setSaveChooser(SaveChooser chooser);

    // What the tuner measures now, in hertz; nothing while it hears no tone
    // or is not open. With it the window shows, beside the chosen step, how
    // far the sounding note lies from the step's note.
    using TunerReading = std::function<std::optional<double>()>;
    void setTunerReading(TunerReading reading);
    // The beats the tuner measures of the chosen step's interval, a second;
    // nothing while it measures none. Shown beside the step with its target.
    using TunerBeats = std::function<std::optional<double>()>;
    void setTunerBeats(TunerBeats beats);
    // The line that shows it: empty without a tuner.
    QString tunerText() const;

    const std::vector<GuideRow> &rows() const { return rows_; }
    // The row chosen in the table, if any: the tuner's target.
    std::optional<GuideRow> chosenRow() const;
    TemperamentOctave octave() const;

    // The actions of the buttons.
    void hearTarget();
    void hearPure();
    void stopSound();
    // What the window last told a screen reader: "Lyder nu: målet, G3 og
    // C4" as a row starts to sound, "Lyder nu: intet" as it stops.
    QString lastNotice() const;
    void saveCsv();
    void savePdf();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void rebuild();
    const GuideRow *selectedRow() const;
    void hold(double lower, double upper);
    void tellSounding(const QString &what, const GuideRow &row);
    QString askSaveFile(const QString &caption, const QString &filter, const QString &suffix);
    void reportError(const std::exception &error);
    void showTunerReading();
    void tellCurrentCell();
    QString number(double value, int decimals) const;
    TuningChoice choice() const;

    TuningSession &session_;
    HeldChordOutput &player_;
    SessionSubscription subscription_;
    std::vector<GuideRow> rows_;
    SaveChooser chooser_;
    TunerReading tunerReading_;
    TunerBeats tunerBeats_;

    TuningChooser *tuningBox_ = nullptr;
    QComboBox *octaveBox_ = nullptr;
    QLabel *titleLabel_ = nullptr;
    QLabel *tunerLabel_ = nullptr;
    QTableWidget *table_ = nullptr;
    QPushButton *targetButton_ = nullptr;
    QPushButton *pureButton_ = nullptr;
    QPushButton *stopButton_ = nullptr;
    ScreenReaderNotice *notice_ = nullptr;
};

} // namespace harmovik
