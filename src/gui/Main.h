// The main window: the tuning controls, the phrase buttons, the
// transposition bar and the two tuning stores. A view of the shared session:
// it shows what the session holds, redrawn whenever the session says it
// changed, and turns a person's clicks, keys and typing into the session's
// operations.
#pragma once

#include "core/session.h"
#include "gui/TuningFileActions.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <bitset>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

class QGroupBox;
class QIcon;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace harmovik {
class HeldInput;
class PhrasePlayer;
class ScreenReaderNotice;
struct PhraseKind;
} // namespace harmovik

class TForm1 : public QWidget {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 701;
    static constexpr int kClientHeight = 493;

    // The phrases sound through `player`, off the window's thread.
    TForm1(harmovik::TuningSession &session, harmovik::PhrasePlayer &player,
           QWidget *parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1 &) = delete;
    TForm1 &operator=(const TForm1 &) = delete;

    // The icon that stands for the program on the desktop and in the task
    // bar, and the window's own, different icon.
    static QIcon applicationIcon();
    static QIcon windowIconImage();

    // The decimal separator numbers in the boxes are shown and read with.
    char decimalSeparator() const { return Session.decimalSeparator(); }
    // True while a phrase is sounding.
    bool phrasePlaying() const { return Playing; }
    // The working tuning's whole name; `Label4` shows as much of it as fits.
    const QString &tuningName() const { return TuningName; }

    // Where the window asks for a file: Qt's own dialogs unless another
    // chooser is set (an empty one brings them back).
    void setFileChooser(harmovik::FileChooser chooser);

    // Shows a message to the person: by default a modal box with the
    // program's name, OK, and a stop icon for an error or an information
    // icon for a notice. While a phrase sounds no message is
    // shown; those that come up meanwhile wait for its end, so that no box
    // opens that the held input could not reach and no phrase waits for a
    // box to be closed.
    using MessagePresenter =
        std::function<void(QWidget *window, const QString &message, harmovik::MessageKind kind)>;
    void setMessagePresenter(MessagePresenter presenter);

    // Where "Kammertone..." asks for the pitch: a small dialog by default.
    void setPitchAsker(harmovik::PitchAsker asker);
    // The windows "Lyt og sammenlign" (Ctrl+L) and "Intervaller og
    // svævninger" (Ctrl+I) open; their entries are disabled without one.
    void setListeningWindowFactory(harmovik::WindowFactory factory);
    void setIntervalsWindowFactory(harmovik::WindowFactory factory);
    // "Stem instrumentet" (Ctrl+M), the tuner, likewise.
    void setTunerWindowFactory(harmovik::WindowFactory factory);
    // "Stemmevejledning" (Ctrl+G), the plan for tuning by ear, likewise.
    void setGuideWindowFactory(harmovik::WindowFactory factory);

    // The files named on the command line: a refusal is shown once the
    // event loop runs, after the window has appeared.
    void openTuningFilesAtStart(std::span<const std::filesystem::path> paths);

    // The handlers of the twelve frequency boxes, the eight preset buttons
    // and the three phrase buttons, named after their control and event.
    // The window's row tables point at them; each finds its own row there
    // and runs the one routine of its kind for it.
    using EventHandler = void (TForm1::*)();
    void edt1Exit();
    void edt2Exit();
    void edt3Exit();
    void edt4Exit();
    void edt5Exit();
    void edt6Exit();
    void edt7Exit();
    void edt8Exit();
    void edt9Exit();
    void edt10Exit();
    void edt11Exit();
    void edt12exit();
    void btnIndsaetLigesvaevClick();
    void btnLigesvaev415Click();
    void btnRen440Click();
    void btnRen415Click();
    void btnPyt440Click();
    void btnPyt415Click();
    void btnVohltemp440Click();
    void btnVohltemp415Click();
    void btnSingleSkalaClick();
    void btnTreklangClick();
    void btnKadenceClick();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Handlers, named after their control and event; each turns the event
    // into the session's operation.
    void FormCreate();
    void ScrollBar1Change();
    void ScrollBar2Change();
    void scbTransChange();
    // Leaving frequency box p commits its text.
    void edtExit(int pitchClass);
    // A preset button: loads its built-in tuning.
    void presetClick(std::string_view builtinId);
    // A phrase button: plays its phrase.
    void phraseClick(const harmovik::PhraseKind &kind);
    void btnGem1Click();
    void btnIndsaet1Click();
    void btnRyd1Click();
    void btnGem2Click();
    void btnIndsaet2Click();
    void btnRyd2Click();

    // btnRestenAfFREKClick: shows the outer octaves' source, the middle
    // octave, in the boxes and their cents tool tips.
    void btnRestenAfFREKClick();
    // btnlagerClick: sets both stores' controls from whether each holds a
    // tuning.
    void btnlagerClick();

    void createControls();
    // Names and descriptions for screen readers, and the labels tied to the
    // controls they name.
    void describeControls();
    void connectHandlers();
    void setTabOrderChain();
    void centreOnScreen();

    // Redraws what `change` touched from the session.
    void showSession(const harmovik::SessionChange &change);
    void showStore(harmovik::StoreId id);

    // Runs a handler and shows whatever it throws, so that no exception
    // reaches the event dispatch.
    template <class Handler> void guarded(Handler &&handler);
    void reportError(const std::exception &error);
    void reportMessage(const QString &message,
                       harmovik::MessageKind kind = harmovik::MessageKind::Error);
    // The same once the current event has been handled: a drop is finished,
    // the window is up.
    void reportLater(const QString &message,
                     harmovik::MessageKind kind = harmovik::MessageKind::Error);
    void showWaitingMessages();

    // The box being edited is committed as leaving it would. False when its
    // text is no frequency: the box is then empty and has the focus back.
    bool commitFocusedBox();
    void refocusLater(QLineEdit *box);
    void refocusPendingBox();
    // Idle -> playing: holds the input and hands the phrase's clips to the
    // player. Playing -> idle comes with the player's news, in
    // phraseFinished().
    void play(const harmovik::Phrase &phrase);
    void phraseFinished(std::exception_ptr failure);
    // Esc and the menu's "Stop": ends the phrase and drops the input held
    // during it.
    void stopPhrase();
    // What goes on to the window while a phrase plays: Esc, and the
    // right-click on the free area that opens the context menu.
    bool passesHold(const QObject *receiver, const QEvent *event) const;
    void readDecimalSeparator(const QLocale &locale);
    void setCaption(QLabel *label, const QString &text);
    // Shows a tuning's name in `Label4`, cut with "…" where it would run out
    // of the free space beside it (in its title, so that a concert pitch
    // stays in view), and the whole name, with the files it was read from,
    // in its tool tip.
    void showTuningName(const harmovik::TuningName &name, const QStringList &files = {});
    int freeWidthForName() const;
    void showCentsToolTips();

    harmovik::TuningSession &Session;
    harmovik::PhrasePlayer &Player;
    harmovik::SessionSubscription Subscription;
    std::unique_ptr<harmovik::HeldInput> Input;
    harmovik::ScreenReaderNotice *Notice = nullptr; // a child of the window
    std::unique_ptr<harmovik::TuningFileActions> FileActions;
    MessagePresenter Presenter;
    std::vector<std::pair<QString, harmovik::MessageKind>> WaitingMessages;

    // Controls.
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *VolumeLbl = nullptr;
    QLabel *DurationLbl = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label3 = nullptr;
    std::array<QLabel *, 7> NoteLabels{}; // Label5 ... Label11: C D E F G A H
    QScrollBar *ScrollBar1 = nullptr;
    QScrollBar *ScrollBar2 = nullptr;
    QScrollBar *scbTrans = nullptr;
    std::array<QLineEdit *, 12> FreqBoxes{}; // edt1 ... edt12, C to H
    QGroupBox *GroupBox1 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    struct StoreControls {
        QPushButton *save = nullptr;
        QPushButton *recall = nullptr;
        QLineEdit *name = nullptr;
        QPushButton *clear = nullptr;
    };
    std::array<StoreControls, harmovik::kStoreIds.size()> Stores{};
    QLineEdit *edtGrundt = nullptr;

    // What the boxes and store controls last showed, so that a redraw leaves
    // alone what has not changed (a box being corrected keeps its text).
    std::array<std::optional<harmovik::Tenths>, 12> ShownOctave{};
    std::array<harmovik::TuningStore, harmovik::kStoreIds.size()> ShownStores{};

    bool KeyShown = false; // edtGrundt shows the key, not its start text
    bool Playing = false;
    bool CloseAfterPhrase = false;
    std::bitset<12> CommitsAfterPhrase;
    QLineEdit *RefocusPending = nullptr;
    QString TuningName;
};
