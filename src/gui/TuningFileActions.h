// What the main window's context menu and shortcuts do, and its files:
// opening and saving Scala scales, saving the phrases as WAV files, and
// dropped files. The reading, writing and arithmetic are the core's; this
// class chooses files, changes the shared session and says what went wrong.
// It knows the window only as a widget and through the link below, so that
// the window's own file may include this header but not the other way round.
#pragma once

#include "core/tone.h"
#include "core/tuning.h"
#include "gui/file_names.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

class QAction;
class QContextMenuEvent;
class QDropEvent;
class QEvent;
class QMenu;
class QWidget;

namespace harmovik {

class TuningSession;

enum class FileDialogKind { Open, SaveScala, SaveWav, SaveMts, SaveMidi };

// What a message is: a refusal or failure (shown with a stop icon), or a
// notice about something done (shown with an information icon).
enum class MessageKind { Error, Notice };

// Asks the person for a file; an empty text means cancelled.
using FileChooser =
    std::function<QString(FileDialogKind kind, const QString &caption, const QString &filter)>;

// Makes one of the program's other windows, a top-level window that shows
// the same session; the actions show it, and raise it when it is open.
using WindowFactory = std::function<QWidget *()>;

// Gives `other` (one of the program's other windows) the shortcut of the
// main window's entry `entryName` ("actStem"), acting as that entry does,
// so that the key works from every window. Nothing when `main` has no such
// entry.
void ShareEntryShortcut(QWidget &main, QWidget &other, const char *entryName);

// Asks for a concert pitch, A in tenths of a hertz (1000 to 10000), starting
// from `current`; nothing when cancelled.
using PitchAsker = std::function<std::optional<Tenths>(QWidget *window, Tenths current)>;

// What the actions need of the window they belong to.
struct WindowLink {
    // True while a phrase sounds: the table does not change then, and no
    // dialog opens.
    std::function<bool()> phrasePlaying;
    // Commits the frequency box being edited, as leaving it would; false
    // when its text is no frequency (the box then has the focus back).
    std::function<bool()> commitEditedBox;
    // Shows a message now, or once the event being handled is over.
    std::function<void(const QString &message)> report;
    std::function<void(const QString &message)> reportLater;
    std::function<void(const QString &message)> notice;
    // Ends the phrase that is playing, dropping the input held during it.
    std::function<void()> stopPhrase;
};

class TuningFileActions : public QObject {
public:
    // Puts its actions on `window` (for their shortcuts) and into the menu,
    // and takes the drops on the window and its text boxes.
    TuningFileActions(QWidget &window, TuningSession &session, WindowLink link);
    ~TuningFileActions() override;
    TuningFileActions(const TuningFileActions &) = delete;
    TuningFileActions &operator=(const TuningFileActions &) = delete;

    // Qt's own dialogs unless another chooser is set; an empty chooser
    // brings them back. Qt's save dialog asks before anything would be
    // replaced.
    void setFileChooser(FileChooser chooser);
    // A small Danish dialog with one number field unless another asker is set.
    void setPitchAsker(PitchAsker asker);
    // "Lyt og sammenlign" and "Intervaller og svævninger" stay disabled
    // until their window can be made.
    void setListeningWindowFactory(WindowFactory factory);
    void setIntervalsWindowFactory(WindowFactory factory);
    // "Stem instrumentet" (Ctrl+M), likewise.
    void setTunerWindowFactory(WindowFactory factory);
    // "Stemmevejledning" (Ctrl+G), likewise.
    void setGuideWindowFactory(WindowFactory factory);

    // Reads a scale and at most one mapping, in either order, told apart by
    // their suffix (with no mapping, the .kbm of the same base name beside
    // the scale, when there is one) into the session. A refused file is
    // reported, now or once the current event is over, and changes nothing;
    // so is a mapping without its scale, and, unless `refuseSpecialFiles` is
    // false (the files the command line named), a FIFO, device or socket.
    // Ignored while a phrase plays. True when the file was taken.
    bool openTuningFiles(std::span<const std::filesystem::path> paths, bool reportNow,
                         bool refuseSpecialFiles = true);

    // Menu handlers.
    void mnuAabnScalaClick();
    void mnuGemScalaClick();
    void saveWavClick(std::size_t phrase); // the phrase's row in kPhraseKinds
    void mnuGemMtsClick();
    void saveMidiClick(std::size_t phrase);
    void mnuKammertoneClick();
    void historicalTuningClick(std::string_view id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addAction(const char *name, const QString &text, const QKeySequence &keys,
                       std::function<void()> handler, QMenu *into = nullptr);
    void addTuningEntries();
    void addHistoricalEntries(QMenu *historical);
    void addWindowEntries();
    void openWindow(QPointer<QWidget> &open, const WindowFactory &factory);
    void showMenu(QContextMenuEvent *event);
    // The menu on the focused control, as the keyboard opens it.
    void openMenuOnFocus();
    // Takes a drop as a copy, then opens its files; a refusal is shown once
    // the drop has ended, so that the program it came from is not held.
    void takeDrop(QDropEvent *event);
    QString askForFile(FileDialogKind kind, const QString &caption, const QString &filter);
    QString qtDialog(FileDialogKind kind, const QString &caption, const QString &filter);

    QWidget &window_;
    TuningSession &session_;
    WindowLink link_;
    FileChooser chooser_;
    PitchAsker pitchAsker_;
    WindowFactory listeningFactory_;
    WindowFactory intervalsFactory_;
    WindowFactory tunerFactory_;
    WindowFactory guideFactory_;
    QPointer<QWidget> listening_;
    QPointer<QWidget> intervals_;
    QPointer<QWidget> tuner_;
    QPointer<QWidget> guide_;
    QAction *listeningAction_ = nullptr;
    QAction *intervalsAction_ = nullptr;
    QAction *tunerAction_ = nullptr;
    QAction *guideAction_ = nullptr;
    QMenu *menu_ = nullptr;
    QString lastFolder_;
};

} // namespace harmovik
