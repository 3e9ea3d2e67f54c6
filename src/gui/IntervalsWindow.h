// "Intervaller og svævninger": every fifth and third of the working tuning in
// cents and beats, in a table and on the temperament wheel, beside a second
// tuning to compare with; a row can be heard as a held interval, and the
// table and the wheel saved as files. The window observes the session and
// keeps no tuning of its own, so that every change to the working tuning
// shows at once.
#pragma once

#include "core/held_chord_output.h"
#include "core/intervals.h"
#include "core/session.h"
#include "core/tuning.h"
#include "core/tuning_choice.h"
#include "gui/tuning_chooser.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <optional>

class QAction;
class QComboBox;
class QContextMenuEvent;
class QLabel;
class QMenu;
class QModelIndex;
class QSplitter;
class QTimer;
class QTreeView;

namespace harmovik {

class FrozenColumnsView;
class IntervalSortModel;
class IntervalTableModel;
class TemperamentWheelWidget;

class IntervalsWindow : public QWidget {
    Q_OBJECT

public:
    // A top-level window of its own, not modal; with a `parent` it stays in
    // front of it and goes with it. A held interval sounds through `player`
    // with the timbre it has ("Fuld" unless changed) at the session's volume.
    IntervalsWindow(TuningSession &session, HeldChordOutput &player, QWidget *parent = nullptr);
    ~IntervalsWindow() override;
    IntervalsWindow(const IntervalsWindow &) = delete;
    IntervalsWindow &operator=(const IntervalsWindow &) = delete;

    // Shows the window, or brings it to the front when it is open already.
    void present();

    // The interval being heard.
    struct HeldInterval {
        IntervalKind kind;
        int lowerPitchClass;
        bool operator==(const HeldInterval &) const = default;
    };
    std::optional<HeldInterval> held() const { return held_; }
    // Holds the interval, or ends it when it is the one held (a click on
    // its row, or Enter).
    void toggleInterval(IntervalKind kind, int lowerPitchClass);
    // Ends the held interval, if any (Esc).
    void stopInterval();

    // The compared tuning's name as the wheel shows it; empty without one.
    QString comparedName() const;

    // The context menu's entries: the table as CSV, the wheel as SVG or
    // PNG, each through a save dialog that asks before replacing a file.
    void saveCsv();
    void saveImage();

    QTreeView *table() const { return table_; }
    // The note columns laid over the table's left edge, in view while its
    // other columns scroll sideways.
    QTreeView *noteColumns() const;
    TuningChooser *compareBox() const { return compareBox_; }
    // "Kromatisk" or "Kvintcirklen": the order of each group's rows.
    QComboBox *orderBox() const { return orderBox_; }
    TemperamentWheelWidget *wheel() const { return wheel_; }
    QLabel *tuningLine() const { return tuningLine_; }
    QLabel *statusLine() const { return statusLine_; }
    QMenu *contextMenu() const { return menu_; }
    QAction *saveCsvAction() const { return saveCsvAction_; }
    QAction *saveImageAction() const { return saveImageAction_; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Compared {
        TuningChoice choice; // the compare box's entry
        QString name;
        ExactPitches exact;
    };

    void createControls();
    void openingSize();
    void sessionChanged(const SessionChange &change);
    void showTuning();
    void showTuningLine();
    void showCompared();
    QString workingName() const;

    void showStoreEntries();
    void compareChosen();
    std::optional<Compared> comparedFromFile();
    void orderChosen(int index);

    void rowChosen(const QModelIndex &proxyIndex);
    // Left and Right in the table: the cell before or after in the row.
    void stepAcrossRow(int step);
    // The cell the keyboard is on, told to a screen reader as its focus.
    void tellCurrentCell();
    void sound();
    void pollSound();
    void showStatus();

    QString askSaveFile(const QString &caption, const QStringList &filters,
                        const QStringList &suffixes, int &chosenFilter);
    void writeFile(const QString &path, const QByteArray &bytes);
    void reportError(const std::exception &error);
    void reportError(const QString &message);

    TuningSession &session_;
    HeldChordOutput &player_;
    std::optional<HeldInterval> held_;
    std::optional<Compared> compared_;
    // The Scala file last chosen, which its entry in the compare box brings
    // back without reading it again.
    std::optional<Compared> loadedFile_;
    QString lastFolder_;
    // The player's state as last seen: a failure ends the held interval.
    HeldChordStatus lastSound_;
    QTimer *soundPoll_ = nullptr;

    IntervalTableModel *model_ = nullptr;
    IntervalSortModel *sorted_ = nullptr;
    QLabel *tuningLine_ = nullptr;
    QLabel *compareLabel_ = nullptr;
    TuningChooser *compareBox_ = nullptr;
    QTreeView *table_ = nullptr;
    FrozenColumnsView *noteColumns_ = nullptr;
    QLabel *orderLabel_ = nullptr;
    QComboBox *orderBox_ = nullptr;
    QSplitter *splitter_ = nullptr;
    TemperamentWheelWidget *wheel_ = nullptr;
    QLabel *statusLine_ = nullptr;
    QMenu *menu_ = nullptr;
    QAction *saveCsvAction_ = nullptr;
    QAction *saveImageAction_ = nullptr;

    // Last, so that it ends first: no notification reaches a window being
    // taken down.
    SessionSubscription subscription_;
};

} // namespace harmovik
