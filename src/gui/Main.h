// The main window: the tuning controls, the phrase buttons, the
// transposition bar and the two tuning stores.
#pragma once

#include "core/audio_output.h"
#include "core/phrases.h"
#include "core/scala.h"
#include "core/tuning.h"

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
#include <string>

class QGroupBox;
class QIcon;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
// For the files, menu and drops.
class QAction;
class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMenu;

// A tuning the user keeps for the length of the run: the twelve values the
// boxes showed, the name it was saved under, and whether it holds one.
struct TuningStore {
    harmovik::MiddleOctave values{};
    QString name;
    bool used = false;
};

class TForm1 : public QWidget, public harmovik::TuningDisplay {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 701;
    static constexpr int kClientHeight = 493;

    explicit TForm1(harmovik::AudioOutput &output, QWidget *parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1 &) = delete;
    TForm1 &operator=(const TForm1 &) = delete;

    // The icon that stands for the program on the desktop and in the task
    // bar, and the window's own, different icon.
    static QIcon applicationIcon();
    static QIcon windowIconImage();

    // The decimal separator numbers in the boxes are shown and read with.
    char decimalSeparator() const { return DecimalSeparator; }
    // True while a phrase is sounding.
    bool phrasePlaying() const { return Playing; }

    // TuningDisplay: what a tuning load writes to the window.
    bool hasBoxes() const override { return true; }
    void setBoxText(int pitchClass, const std::string &text) override;
    std::string boxText(int pitchClass) const override;
    void setTuningName(const std::string &name) override;

    // The tuning's whole name; `Label4` shows as much of it as fits.
    const QString &tuningName() const { return TuningName; }

    // Handlers, named after their control and event.
    void FormCreate();
    void ScrollBar1Change();
    void ScrollBar2Change();
    void scbTransChange();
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
    void btnGem1Click();
    void btnIndsaet1Click();
    void btnRyd1Click();
    void btnGem2Click();
    void btnIndsaet2Click();
    void btnRyd2Click();

    // Shared routines: derive the outer octaves; set both stores' controls
    // from their flags.
    void btnRestenAfFREKClick();
    void btnlagerClick();

    // Controls.
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *VolumeLbl = nullptr;
    QLabel *DurationLbl = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *Label10 = nullptr;
    QLabel *Label11 = nullptr;
    QLabel *Label3 = nullptr;
    QScrollBar *ScrollBar1 = nullptr;
    QScrollBar *ScrollBar2 = nullptr;
    QScrollBar *scbTrans = nullptr;
    QLineEdit *edt1 = nullptr;
    QLineEdit *edt2 = nullptr;
    QLineEdit *edt3 = nullptr;
    QLineEdit *edt4 = nullptr;
    QLineEdit *edt5 = nullptr;
    QLineEdit *edt6 = nullptr;
    QLineEdit *edt7 = nullptr;
    QLineEdit *edt8 = nullptr;
    QLineEdit *edt9 = nullptr;
    QLineEdit *edt10 = nullptr;
    QLineEdit *edt11 = nullptr;
    QLineEdit *edt12 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QPushButton *btnVohltemp440 = nullptr;
    QPushButton *btnPyt440 = nullptr;
    QPushButton *btnRen440 = nullptr;
    QPushButton *btnIndsaetLigesvaev = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QPushButton *btnVohltemp415 = nullptr;
    QPushButton *btnPyt415 = nullptr;
    QPushButton *btnRen415 = nullptr;
    QPushButton *btnLigesvaev415 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QPushButton *btnSingleSkala = nullptr;
    QPushButton *btnTreklang = nullptr;
    QPushButton *btnKadence = nullptr;
    QPushButton *btnGem1 = nullptr;
    QPushButton *btnIndsaet1 = nullptr;
    QLineEdit *edtNavn1 = nullptr;
    QPushButton *btnRyd1 = nullptr;
    QPushButton *btnGem2 = nullptr;
    QPushButton *btnIndsaet2 = nullptr;
    QLineEdit *edtNavn2 = nullptr;
    QPushButton *btnRyd2 = nullptr;
    QLineEdit *edtGrundt = nullptr;

    // State for the length of the run.
    harmovik::FreqTable FreqTab;
    int KeyOffset = 0;
    std::array<QLineEdit *, 12> FreqBoxes{};
    TuningStore Store1;
    TuningStore Store2;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Holds the user's input back while a phrase sounds and tells whether a
    // mouse button is down.
    class HeldInput;

    void createControls();
    // Names and descriptions for screen readers, and the labels tied to the
    // controls they name.
    void describeControls();
    void connectHandlers();
    void setTabOrderChain();
    void centreOnScreen();

    // Runs a handler and shows whatever it throws in the error report, so
    // that no exception reaches the event dispatch.
    template <class Handler> void guarded(Handler &&handler);
    void reportError(const std::exception &error);
    void reportMessage(const QString &message);
    // The same once the current event has been handled: a drop is finished,
    // the window is up.
    void reportLater(const QString &message);

    void commitBox(int pitchClass);
    // Runs the leave handler of box p (edt1Exit ... edt12exit).
    void leaveBox(std::size_t p);
    // Slots 0 to 11 of the table, C to H.
    harmovik::MiddleOctave middleOctave() const;
    // Puts twelve values into slots 0 to 11 and the boxes; the octaves are
    // the caller's to derive.
    void setMiddleOctave(const harmovik::MiddleOctave &values);
    void refocusLater(QLineEdit *box);
    void refocusPendingBox();
    void play(const harmovik::Phrase &phrase);
    harmovik::PhraseSettings phraseSettings() const;
    void loadPreset(harmovik::Temperament temperament, int pitchA);
    void loadEqual(int pitchA);
    void readDecimalSeparator();
    void setCaption(QLabel *label, const QString &text);
    // Shows a tuning's name in `Label4`, cut with "…" where it would run out
    // of the free space beside it, and the whole name, with the files it was
    // read from, in its tool tip.
    void showTuningName(const QString &name, const QStringList &files = {});
    int freeWidthForName() const;

    void saveStore(TuningStore &store, const QLineEdit *nameBox);
    void recallStore(const TuningStore &store);
    void clearStore(TuningStore &store, QLineEdit *nameBox, const QString &defaultName);
    void showStoreState(const TuningStore &store, QPushButton *save, QPushButton *recall,
                        QLineEdit *nameBox);

    harmovik::AudioOutput &Output;
    std::unique_ptr<HeldInput> Input;
    char DecimalSeparator = '.';
    bool Playing = false;
    bool CloseAfterPhrase = false;
    std::bitset<12> CommitsAfterPhrase;
    QLineEdit *RefocusPending = nullptr;
    QString TuningName;

    // ---- Scala files, WAV files, the context menu, drops and the cents tool
    // tips (TuningFiles.cpp) ----
public:
    enum class FileDialogKind { Open, SaveScala, SaveWav };
    // Asks the user for a file; an empty text means cancelled. Qt's own file
    // dialog by default, which for a save asks before anything there would
    // be replaced; tests can put a fixed path in its place.
    std::function<QString(FileDialogKind kind, const QString &caption, const QString &filter)>
        chooseFile;

    // Reads a scale (with `mappingPath`, or else the .kbm of the same base
    // name beside it, when there is one) into the table. A refused file is
    // reported in a message box and changes nothing; so is a mapping without
    // its scale. Ignored while a phrase plays. True when the file was taken.
    bool openScalaFile(const QString &scalePath, const QString &mappingPath = {});
    // The same for a scale and a mapping in either order, told apart by
    // their suffix, with the bytes of their names as given.
    bool openTuningFiles(std::span<const std::filesystem::path> paths);
    // The same for the files named on the command line: a refusal is shown
    // once the event loop runs, after the window has appeared.
    void openTuningFilesAtStart(std::span<const std::filesystem::path> paths);

    // Menu handlers.
    void mnuAabnScalaClick();
    void mnuGemScalaClick();
    void mnuGemSkalaWavClick();
    void mnuGemTreklangWavClick();
    void mnuGemKadenceWavClick();

    // Each frequency box's tool tip: its note, frequency and cents from equal
    // temperament, from the table as it is now.
    void showCentsToolTips();

    QMenu *FileMenu = nullptr;
    QAction *actAabnScala = nullptr;
    QAction *actGemScala = nullptr;
    QAction *actGemSkalaWav = nullptr;
    QAction *actGemTreklangWav = nullptr;
    QAction *actGemKadenceWav = nullptr;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class ScalaDropFilter;
    void setUpFileActions();
    // Takes a drop as a copy, then opens its files; a refusal is shown once
    // the drop has ended, so that the program it came from is not held.
    void takeDrop(QDropEvent *event);
    bool takeTuningFiles(std::span<const std::filesystem::path> paths, bool reportNow);
    bool commitFocusedBox();
    void saveWav(harmovik::Phrase (*makePhrase)(const harmovik::PhraseSettings &),
                 const QString &caption);
    QString askForFile(FileDialogKind kind, const QString &caption, const QString &filter);
    QString LastFileFolder;
    // The Scala files the tuning shown was read from, as read: a save writes
    // their own pitch lines and values while the table still agrees with
    // them. Nothing once another tuning is shown.
    struct OpenedScala {
        harmovik::Scale scale;
        std::optional<harmovik::KeyboardMapping> mapping;
    };
    std::optional<OpenedScala> Opened;
};
