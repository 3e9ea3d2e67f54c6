#include "gui/ListeningWindow.h"

#include "core/builtin_tunings.h"
#include "core/file_io.h"
#include "core/note_names.h"
#include "core/temperaments.h"
#include "gui/ElidedLabel.h"
#include "gui/KeyboardStrip.h"
#include "gui/accessible_widgets.h"
#include "gui/error_messages.h"
#include "gui/file_names.h"
#include "gui/save_dialog.h"
#include "gui/scala_file_loader.h"
#include "gui/screen_reader_notice.h"
#include "gui/special_files.h"
#include "gui/tuning_choices.h"
#include "gui/tuning_chooser.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <utility>

using harmovik::BlindChoice;
using harmovik::FreqTable;
using harmovik::StoreId;

namespace {

constexpr int kStatusPollMs = 100;
// The most a name or the sounding line asks of the window's width, in
// average characters; a longer one is cut short with "…".
constexpr int kNameChars = 40;
constexpr int kSoundingChars = 60;

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString fromUtf8(const std::string &text) {
    return QString::fromUtf8(text.data(), text.size());
}

QString sideLetter(ListeningWindow::Side side) {
    switch (side) {
    case ListeningWindow::Side::A:
        return QStringLiteral("A");
    case ListeningWindow::Side::B:
        return QStringLiteral("B");
    case ListeningWindow::Side::X:
        return QStringLiteral("X");
    }
    return {};
}

QString choiceLetter(BlindChoice choice) {
    return choice == BlindChoice::A ? QStringLiteral("A") : QStringLiteral("B");
}

struct PhraseRow {
    ListeningWindow::PhraseChoice phrase;
    const char *caption;
    const char *accessibleName;
    harmovik::Phrase (*chords)(const harmovik::PhraseSettings &);
};

constexpr std::array<PhraseRow, 3> kPhrases = {{
    {ListeningWindow::PhraseChoice::Scale, "Skala", "Spil skalaen", harmovik::ScalePhrase},
    {ListeningWindow::PhraseChoice::Triad, "Treklang", "Spil treklangen", harmovik::TriadPhrase},
    {ListeningWindow::PhraseChoice::Cadence, "Kadence", "Spil kadencen", harmovik::CadencePhrase},
}};

const PhraseRow &phraseRow(ListeningWindow::PhraseChoice phrase) {
    for (const PhraseRow &row : kPhrases)
        if (row.phrase == phrase)
            return row;
    return kPhrases.front();
}

// `keys`: the shortcut the caption shows, as a screen reader says it, told
// as the button's description.
QPushButton *button(const QString &caption, const QString &accessibleName, QWidget *parent,
                    const QString &keys = QString()) {
    auto *b = new QPushButton(caption, parent);
    b->setAccessibleName(accessibleName);
    b->setAccessibleDescription(keys);
    b->setAutoDefault(false);
    return b;
}

} // namespace

ListeningWindow::ListeningWindow(harmovik::TuningSession &session,
                                 harmovik::ListeningSettings &kept,
                                 std::unique_ptr<harmovik::HeldChordOutput> output, QWidget *parent)
    : QWidget(parent), session_(session), output_(std::move(output)), kept_(kept),
      seeds_(harmovik::FreshSeed), clock_(steadyMs) {
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Lyt og sammenlign"));
    setAccessibleName(QStringLiteral("Lyt og sammenlign"));
    harmovik::InstallAccessibleWidgets();

    // The first opening of the run chooses; later ones show what was left.
    if (!kept_.a)
        kept_.a = Choice::working();
    if (!kept_.b)
        kept_.b = session_.store(StoreId::One).used ? Choice::ofStore(StoreId::One)
                                                    : Choice::named("just-440");

    buildLayout();
    const harmovik::StripNotes opening = harmovik::OpeningChord(session_.keyOffset());
    strip_->setNotes(opening);
    strip_->setMarked(
        static_cast<int>(std::find(opening.begin(), opening.end(), true) - opening.begin()));
    fillChoices();
    output_->setVolume(session_.volume());
    output_->setTimbre(harmovik::Timbre::Full);

    statusTimer_ = new QTimer(this);
    connect(statusTimer_, &QTimer::timeout, this, [this] { pollStatus(); });
    statusTimer_->start(kStatusPollMs);

    subscription_ = session_.subscribe(
        [this](const harmovik::SessionChange &change) { sessionChanged(change); });
    showSounding();
    showBlindTest();
}

ListeningWindow::~ListeningWindow() {
    subscription_.reset();
    if (output_)
        output_->stop();
}

void ListeningWindow::setSeedSource(SeedSource seeds) {
    seeds_ = std::move(seeds);
}

void ListeningWindow::setClock(Clock clock) {
    clock_ = std::move(clock);
}

void ListeningWindow::setFileChooser(FileChooser chooser) {
    chooseFile_ = std::move(chooser);
}

const harmovik::StripNotes &ListeningWindow::notes() const {
    return strip_->notes();
}

// ---- Layout ----------------------------------------------------------------

void ListeningWindow::buildLayout() {
    auto *layout = new QVBoxLayout(this);

    auto *tunings = new QGroupBox(QStringLiteral("Stemninger"), this);
    auto *tuningGrid = new QGridLayout(tunings);
    auto addTuningRow = [&](int row, const QString &caption, harmovik::TuningChooser *&box,
                            ElidedLabel *&name, Side side) {
        auto *label = new QLabel(caption, tunings);
        // As wide as the longest of the choices every run has; a store's
        // or a file's longer name is cut short there and shown in full in
        // the list, so that the window keeps its width.
        {
            harmovik::TuningChooser everyRun(session_, {}, QString());
            everyRun.setSizeAdjustPolicy(QComboBox::AdjustToContents);
            box = new harmovik::TuningChooser(session_, {.stores = true, .files = true},
                                              QStringLiteral("Stemning ") + sideLetter(side),
                                              tunings);
            box->setMinimumWidth(everyRun.sizeHint().width());
        }
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(1);
        label->setBuddy(box);
        name = new ElidedLabel(kNameChars, tunings);
        name->setObjectName(QStringLiteral("Navn på stemning ") + sideLetter(side));
        tuningGrid->addWidget(label, row, 0);
        tuningGrid->addWidget(box, row, 1);
        tuningGrid->addWidget(name, row, 2);
        connect(box, &harmovik::TuningChooser::chosen, this, [this, side] { choiceMade(side); });
    };
    addTuningRow(0, QStringLiteral("Stemning &A:"), boxA_, nameA_, Side::A);
    addTuningRow(1, QStringLiteral("Stemning &B:"), boxB_, nameB_, Side::B);
    sameRootBox_ = new QCheckBox(QStringLiteral("Samme &grundtone"), tunings);
    sameRootBox_->setAccessibleName(QStringLiteral("Samme grundtone"));
    sameRootBox_->setChecked(kept_.sameRoot);
    connect(sameRootBox_, &QCheckBox::toggled, this, [this](bool on) {
        kept_.sameRoot = on;
        retuneSound();
        showSounding();
    });
    rootLabel_ = new QLabel(tunings);
    rootLabel_->setObjectName(QStringLiteral("Grundtonen"));
    rootLabel_->setWordWrap(true);
    alikeLabel_ = new QLabel(tunings);
    alikeLabel_->setObjectName(QStringLiteral("A og B ens"));
    alikeLabel_->setWordWrap(true);
    QFont bold = alikeLabel_->font();
    bold.setBold(true);
    alikeLabel_->setFont(bold);
    // A line kept for the notice from the start, so that it does not push
    // the window's parts about when it comes.
    alikeLabel_->setMinimumHeight(alikeLabel_->fontMetrics().lineSpacing());
    tuningGrid->addWidget(sameRootBox_, 2, 0, 1, 3, Qt::AlignLeft);
    tuningGrid->addWidget(rootLabel_, 3, 0, 1, 3);
    tuningGrid->addWidget(alikeLabel_, 4, 0, 1, 3);
    tuningGrid->setColumnStretch(2, 1);
    layout->addWidget(tunings);

    auto *chord = new QGroupBox(QStringLiteral("Akkord"), this);
    auto *chordLayout = new QVBoxLayout(chord);
    strip_ = new KeyboardStrip(chord);
    chordLayout->addWidget(strip_);
    connect(strip_, &KeyboardStrip::notesChanged, this, [this] { retuneSound(); });
    auto *keys = new QHBoxLayout;
    holdButton_ =
        button(QStringLiteral("Hold akkorden (mellemrum)"),
               QStringLiteral("Hold eller stop akkorden"), chord, QStringLiteral("Mellemrum"));
    buttonA_ = button(QStringLiteral("Spil A (A)"), QStringLiteral("Spil stemning A"), chord,
                      QStringLiteral("A"));
    buttonB_ = button(QStringLiteral("Spil B (B)"), QStringLiteral("Spil stemning B"), chord,
                      QStringLiteral("B"));
    stopButton_ = button(QStringLiteral("Stop (Esc)"), QStringLiteral("Stop lyden"), chord,
                         QStringLiteral("Escape"));
    connect(holdButton_, &QPushButton::clicked, this, [this] { toggleHold(); });
    connect(buttonA_, &QPushButton::clicked, this, [this] { sound(Side::A); });
    connect(buttonB_, &QPushButton::clicked, this, [this] { sound(Side::B); });
    connect(stopButton_, &QPushButton::clicked, this, [this] { stopSound(); });
    // A and B stay down while they sound: the one heard is the one pressed.
    buttonA_->setCheckable(true);
    buttonB_->setCheckable(true);
    for (QPushButton *b : {holdButton_, buttonA_, buttonB_, stopButton_})
        keys->addWidget(b);
    keys->addStretch(1);
    auto *timbreLabel = new QLabel(QStringLiteral("&Klang:"), chord);
    timbreBox_ = new QComboBox(chord);
    timbreBox_->setAccessibleName(QStringLiteral("Klang"));
    for (harmovik::Timbre timbre : {harmovik::Timbre::Soft, harmovik::Timbre::Full})
        timbreBox_->addItem(fromUtf8(std::string(harmovik::TimbreCaption(timbre))),
                            static_cast<int>(timbre));
    timbreBox_->setCurrentIndex(1); // "Fuld": mistuned intervals beat
    timbreLabel->setBuddy(timbreBox_);
    connect(timbreBox_, &QComboBox::currentIndexChanged, this, [this](int) {
        output_->setTimbre(static_cast<harmovik::Timbre>(timbreBox_->currentData().toInt()));
    });
    keys->addWidget(timbreLabel);
    keys->addWidget(timbreBox_);
    chordLayout->addLayout(keys);
    layout->addWidget(chord);

    auto *phrases = new QGroupBox(QStringLiteral("Spil en frase"), this);
    auto *phraseLayout = new QHBoxLayout(phrases);
    for (const PhraseRow &row : kPhrases) {
        QPushButton *b =
            button(QString::fromUtf8(row.caption), QString::fromUtf8(row.accessibleName), phrases);
        const PhraseChoice phrase = row.phrase;
        connect(b, &QPushButton::clicked, this, [this, phrase] { playPhrase(phrase); });
        phraseLayout->addWidget(b);
    }
    phraseLayout->addStretch(1);
    layout->addWidget(phrases);

    auto *blind = new QGroupBox(QStringLiteral("Blindtest"), this);
    auto *blindLayout = new QVBoxLayout(blind);
    auto *blindKeys = new QHBoxLayout;
    auto *countLabel = new QLabel(QStringLiteral("Antal &forsøg:"), blind);
    trialCount_ = new QSpinBox(blind);
    trialCount_->setRange(harmovik::BlindTest::kMinTrials, harmovik::BlindTest::kMaxTrials);
    trialCount_->setValue(harmovik::BlindTest::kDefaultTrials);
    trialCount_->setAccessibleName(QStringLiteral("Antal forsøg"));
    countLabel->setBuddy(trialCount_);
    trialCount_->installEventFilter(this);
    blindButton_ = button(QStringLiteral("Blindtest (Ctrl+T)"),
                          QStringLiteral("Begynd en blindtest"), blind, QStringLiteral("Ctrl+T"));
    buttonX_ =
        button(QStringLiteral("Spil X (X)"), QStringLiteral("Spil X"), blind, QStringLiteral("X"));
    answerA_ = button(QStringLiteral("X er A (1)"), QStringLiteral("Svar: X er A"), blind,
                      QStringLiteral("1"));
    answerB_ = button(QStringLiteral("X er B (2)"), QStringLiteral("Svar: X er B"), blind,
                      QStringLiteral("2"));
    connect(blindButton_, &QPushButton::clicked, this, [this] { startBlindTest(); });
    connect(buttonX_, &QPushButton::clicked, this, [this] { sound(Side::X); });
    connect(answerA_, &QPushButton::clicked, this, [this] { answer(BlindChoice::A); });
    connect(answerB_, &QPushButton::clicked, this, [this] { answer(BlindChoice::B); });
    buttonX_->setCheckable(true);
    blindKeys->addWidget(countLabel);
    blindKeys->addWidget(trialCount_);
    for (QPushButton *b : {blindButton_, buttonX_, answerA_, answerB_})
        blindKeys->addWidget(b);
    blindKeys->addStretch(1);
    blindLayout->addLayout(blindKeys);
    auto *blindMore = new QHBoxLayout;
    practiceBox_ = new QCheckBox(QStringLiteral("Ø&velse"), blind);
    practiceBox_->setAccessibleName(QStringLiteral("Øvelse"));
    practiceBox_->setChecked(kept_.practice);
    connect(practiceBox_, &QCheckBox::toggled, this, [this](bool on) {
        kept_.practice = on;
        // Leaving practice ends it; a test begins with Ctrl+T.
        if (!on && practice_) {
            if (side_ == Side::X)
                stopSound();
            practice_.reset();
        }
        showBlindTest();
    });
    saveButton_ = button(QStringLiteral("Gem forløb..."), QStringLiteral("Gem forløbet"), blind);
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveTrials(); });
    blindMore->addWidget(practiceBox_);
    blindMore->addWidget(saveButton_);
    blindMore->addStretch(1);
    blindLayout->addLayout(blindMore);
    trialLabel_ = new QLabel(blind);
    trialLabel_->setObjectName(QStringLiteral("Blindtestens forløb"));
    trialLabel_->setWordWrap(true);
    trialLabel_->setMinimumHeight(2 * trialLabel_->fontMetrics().lineSpacing());
    trialLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    resultLabel_ = new QLabel(blind);
    resultLabel_->setObjectName(QStringLiteral("Blindtestens resultat"));
    resultLabel_->setFont(bold);
    trialList_ = new QListWidget(blind);
    trialList_->setAccessibleName(QStringLiteral("Forsøgene"));
    trialList_->setMinimumHeight(90);
    blindLayout->addWidget(trialLabel_);
    blindLayout->addWidget(resultLabel_);
    blindLayout->addWidget(trialList_);
    layout->addWidget(blind, 1);

    soundingLabel_ = new ElidedLabel(kSoundingChars, this);
    soundingLabel_->setObjectName(QStringLiteral("Hvad der lyder"));
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("Lydens tilstand"));
    statusLabel_->setWordWrap(true);
    // Room for a message from the start, so that one does not push the
    // window's parts about when it comes.
    statusLabel_->setMinimumHeight(2 * statusLabel_->fontMetrics().lineSpacing());
    statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(soundingLabel_);
    notice_ = new harmovik::ScreenReaderNotice(this);
    layout->addWidget(statusLabel_);

    // The window's keys act whatever control has focus: shortcuts of the
    // whole window come before a button's Space or a list's letter search.
    // A field that takes typed text claims its printable keys first (Qt
    // asks it before any shortcut), so the trial count keeps its digits.
    addShortcut(QKeySequence(Qt::Key_Space), [this] { toggleHold(); });
    addShortcut(QKeySequence(Qt::Key_A), [this] { sound(Side::A); });
    addShortcut(QKeySequence(Qt::Key_B), [this] { sound(Side::B); });
    addShortcut(QKeySequence(Qt::Key_X), [this] { sound(Side::X); });
    addShortcut(QKeySequence(Qt::Key_1), [this] { answer(BlindChoice::A); });
    addShortcut(QKeySequence(Qt::Key_2), [this] { answer(BlindChoice::B); });
    addShortcut(QKeySequence(Qt::Key_Escape), [this] {
        if (focusTakesText())
            blindButton_->setFocus(Qt::ShortcutFocusReason);
        else
            stopSound();
    });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), [this] { startBlindTest(); });

    setTabOrder(boxA_, boxB_);
    setTabOrder(boxB_, strip_);
    setTabOrder(strip_, holdButton_);
}

void ListeningWindow::addShortcut(const QKeySequence &keys, const std::function<void()> &act) {
    auto *shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, this, [this, keys, act] {
        // A field that did not claim a key of its own still takes no action.
        if (focusTakesText() && keys != QKeySequence(Qt::Key_Escape) &&
            keys != QKeySequence(Qt::CTRL | Qt::Key_T))
            return;
        act();
    });
}

bool ListeningWindow::focusTakesText() const {
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != this)
        return false;
    return qobject_cast<const QAbstractSpinBox *>(focus) || qobject_cast<const QLineEdit *>(focus);
}

bool ListeningWindow::eventFilter(QObject *watched, QEvent *event) {
    // Esc leaves the trial count before it stops anything.
    if (watched == trialCount_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        blindButton_->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ListeningWindow::closeEvent(QCloseEvent *event) {
    stopSound();
    QWidget::closeEvent(event);
}

// ---- The choices of A and B ---------------------------------------------

void ListeningWindow::fillChoices() {
    std::vector<QString> titles;
    for (const harmovik::ListeningFile &file : kept_.files)
        titles.push_back(fromUtf8(file.title));
    // A store cleared while chosen leaves the choice: the working tuning,
    // the first entry, takes its place.
    for (Side side : {Side::A, Side::B}) {
        harmovik::TuningChooser *box = side == Side::A ? boxA_ : boxB_;
        box->setFileTitles(titles);
        box->setChoice(choiceOf(side));
        choiceOf(side) = box->choice();
        // The whole caption where the box cuts it short.
        box->setToolTip(box->currentText());
    }
    nameA_->setFullText(titleOf(Side::A));
    nameB_->setFullText(titleOf(Side::B));
}

const ListeningWindow::Choice &ListeningWindow::chosen(Side side) const {
    if (side == Side::X)
        if (const auto hidden = hiddenNow())
            side = *hidden == BlindChoice::A ? Side::A : Side::B;
    return side == Side::B ? *kept_.b : *kept_.a;
}

ListeningWindow::Choice &ListeningWindow::choiceOf(Side side) {
    return side == Side::B ? *kept_.b : *kept_.a;
}

std::optional<BlindChoice> ListeningWindow::hiddenNow() const {
    if (practice_)
        return practice_->hidden();
    if (blind_ && !blind_->finished())
        return blind_->hidden();
    return std::nullopt;
}

bool ListeningWindow::trialRunning() const {
    return hiddenNow().has_value();
}

void ListeningWindow::choiceMade(Side side) {
    Choice choice = (side == Side::A ? boxA_ : boxB_)->choice();
    Choice &target = choiceOf(side);
    if (choice.kind == Choice::Kind::OpenFile) {
        if (openFile())
            choice = Choice::ofFile(kept_.files.size() - 1);
        else
            choice = target;
    }
    target = choice;
    fillChoices();
    retuneSound();
    showBlindTest();
}

bool ListeningWindow::openFile() {
    QString path;
    if (chooseFile_) {
        path = chooseFile_(this);
    } else {
        // Qt's own dialog, which refuses a FIFO, device or socket chosen.
        harmovik::PlainFileDialog dialog(this, QStringLiteral("Åbn Scala-fil"), {},
                                         QStringLiteral("Scala-skalaer (*.scl)"));
        dialog.setObjectName(QStringLiteral("ListeningOpenDialog"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().front();
    }
    if (path.isEmpty())
        return false;
    const std::vector<std::filesystem::path> chosen{harmovik::PathFromText(path)};
    harmovik::ScalaLoad load = harmovik::LoadScalaFiles(chosen);
    if (!load.loaded) {
        fileMessage_ = QStringLiteral("Filen kan ikke bruges: ") + load.refusal;
        showStatus();
        return false;
    }
    const harmovik::ScalaTuning &tuning = load.loaded->tuning;
    kept_.files.push_back({tuning.middleOctave, tuning.exact, tuning.name});
    fileMessage_.clear();
    showStatus();
    return true;
}

FreqTable ListeningWindow::tableFor(const Choice &choice) const {
    switch (choice.kind) {
    case Choice::Kind::Store:
        return harmovik::TableFromMiddleOctave(session_.store(choice.store).values);
    case Choice::Kind::Named:
        if (const auto tuning = harmovik::FindNamedTuning(choice.name))
            return harmovik::TableFromMiddleOctave(tuning->middleOctave);
        break;
    case Choice::Kind::File:
        if (choice.file < kept_.files.size())
            return harmovik::TableFromMiddleOctave(kept_.files[choice.file].middleOctave);
        break;
    case Choice::Kind::None:
    case Choice::Kind::Working:
    case Choice::Kind::OpenFile:
        break;
    }
    return session_.table();
}

harmovik::ExactPitches ListeningWindow::exactFor(const Choice &choice) const {
    switch (choice.kind) {
    case Choice::Kind::Store:
        return session_.storeExactPitches(choice.store);
    case Choice::Kind::Named:
        if (const auto tuning = harmovik::FindNamedTuning(choice.name))
            return tuning->exact;
        break;
    case Choice::Kind::File:
        if (choice.file < kept_.files.size())
            return kept_.files[choice.file].exact;
        break;
    case Choice::Kind::None:
    case Choice::Kind::Working:
    case Choice::Kind::OpenFile:
        break;
    }
    return session_.exactPitches();
}

std::string ListeningWindow::titleFor(const Choice &choice) const {
    switch (choice.kind) {
    case Choice::Kind::Working: {
        const std::string name = harmovik::TuningNameText(session_.name(), decimalSeparator());
        return name.empty() ? std::string("Arbejdsstemning") : "Arbejdsstemning: " + name;
    }
    case Choice::Kind::Store:
        return session_.store(choice.store).name;
    case Choice::Kind::Named:
        return harmovik::NamedTuningTitle(choice.name).toStdString();
    case Choice::Kind::File:
        return choice.file < kept_.files.size() ? kept_.files[choice.file].title : std::string();
    case Choice::Kind::None:
    case Choice::Kind::OpenFile:
        break;
    }
    return {};
}

FreqTable ListeningWindow::tableOf(Side side) const {
    return tableFor(chosen(side));
}

harmovik::ExactPitches ListeningWindow::exactOf(Side side) const {
    return exactFor(chosen(side));
}

QString ListeningWindow::titleOf(Side side) const {
    return fromUtf8(titleFor(side == Side::B ? *kept_.b : *kept_.a));
}

char ListeningWindow::decimalSeparator() const {
    return session_.decimalSeparator();
}

// ---- Sound -------------------------------------------------------------------

void ListeningWindow::toggleHold() {
    if (holding_) {
        stopSound();
        return;
    }
    if (playingPhrase())
        endPhrase();
    if (side_ == Side::X && !trialRunning())
        side_ = Side::A;
    output_->setVolume(session_.volume());
    output_->start(chordVoices(side_));
    holding_ = true;
    startTimingX();
    showSounding();
}

void ListeningWindow::sound(Side side) {
    if (side == Side::X && !trialRunning()) {
        trialLabel_->setText(QStringLiteral("X findes kun under en blindtest: tryk Ctrl+T."));
        return;
    }
    side_ = side;
    if (holding_ || playingPhrase())
        retuneSound();
    else
        toggleHold();
    startTimingX();
    showSounding();
}

void ListeningWindow::stopSound() {
    if (playingPhrase())
        endPhrase();
    output_->stop();
    holding_ = false;
    showSounding();
}

void ListeningWindow::retuneSound() {
    nameA_->setFullText(titleOf(Side::A));
    nameB_->setFullText(titleOf(Side::B));
    showComparison();
    if (holding_)
        output_->retune(chordVoices(side_));
    if (playingPhrase()) // the same chords at the same times, read from the other table
        output_->retunePhrase(phraseTimelineOf(side_));
}

void ListeningWindow::playPhrase(PhraseChoice phrase) {
    stopSound();
    if (side_ == Side::X && !trialRunning())
        side_ = Side::A;
    phrase_ = phrase;
    // The bars and key as the phrase began: a switch of A and B reads the
    // same chords at the same times from the other table.
    phraseSettings_ = session_.phraseSettings();
    phraseKey_ = session_.keyOffset();
    // The stream plays it on its own clock and says when it has ended.
    output_->playPhrase(phraseTimelineOf(side_));
    phrasePlaying_ = true;
    startTimingX();
    showSounding();
}

void ListeningWindow::noticePhraseEnd() {
    if (!playingPhrase() || output_->playingPhrase())
        return;
    phrasePlaying_ = false; // played out: the stream has faded it already
    showSounding();
}

void ListeningWindow::endPhrase() {
    phrasePlaying_ = false;
    output_->stop();
}

// ---- The same root ---------------------------------------------------------------

bool ListeningWindow::movesB(Side side) const {
    if (!kept_.sameRoot)
        return false;
    if (side == Side::X)
        return hiddenNow() == BlindChoice::B;
    return side == Side::B;
}

double ListeningWindow::chordFactor() const {
    const std::optional<int> lowest = harmovik::LowestNote(strip_->notes());
    return lowest ? harmovik::SameRootFactor(exactOf(Side::A), exactOf(Side::B), *lowest) : 1.0;
}

double ListeningWindow::phraseFactor() const {
    return harmovik::SameRootFactor(exactOf(Side::A), exactOf(Side::B),
                                    harmovik::KeyNoteSlot(phraseKey_));
}

std::vector<double> ListeningWindow::chordVoices(Side side) const {
    std::vector<double> voices = harmovik::StripVoices(exactOf(side), strip_->notes());
    return movesB(side) ? harmovik::MovedVoices(std::move(voices), chordFactor()) : voices;
}

std::vector<harmovik::TimedChord> ListeningWindow::phraseTimelineOf(Side side) const {
    std::vector<harmovik::TimedChord> timeline = harmovik::PhraseTimeline(
        phraseRow(phrase_).chords(phraseSettings_), exactOf(side), phraseKey_);
    return movesB(side) ? harmovik::MovedTimeline(std::move(timeline), phraseFactor()) : timeline;
}

// Beside the choices: how B is moved, and whether A and B are the same.
void ListeningWindow::showComparison() {
    const bool phrase = playingPhrase();
    const std::optional<int> note = phrase ? std::optional<int>(harmovik::KeyNoteSlot(phraseKey_))
                                           : harmovik::LowestNote(strip_->notes());
    const QString noteName =
        note ? fromUtf8(std::string(harmovik::NoteName(*note % FreqTable::kPitchClasses)))
             : QString();
    const QString which = phrase ? QStringLiteral("frasens grundtone, %1,").arg(noteName)
                                 : QStringLiteral("akkordens laveste tone, %1,").arg(noteName);
    QString root;
    if (!kept_.sameRoot) {
        root = QStringLiteral("A og B spilles, som de er.");
    } else if (!note) {
        root = QStringLiteral("Vælg en tone: B flyttes, så akkordens laveste tone lyder ens i A "
                              "og B.");
    } else {
        const double cents = harmovik::FactorCents(phrase ? phraseFactor() : chordFactor());
        const long tenths = std::lround(std::abs(cents) * 10);
        if (tenths == 0) {
            root =
                QStringLiteral("B spilles, som den er: %1 lyder allerede ens i A og B.").arg(which);
        } else {
            const QString amount = QString::number(tenths / 10) + QLatin1Char(decimalSeparator()) +
                                   QString::number(tenths % 10);
            root =
                QStringLiteral("B flyttes %1 cent %2, så %3 lyder ens i A og B.")
                    .arg(amount, cents < 0 ? QStringLiteral("ned") : QStringLiteral("op"), which);
        }
    }
    rootLabel_->setText(root);

    // The same tuning: every note of both octaves alike, as they sound.
    harmovik::StripNotes every{};
    every.fill(true);
    const std::vector<double> a = harmovik::StripVoices(exactOf(Side::A), every);
    const std::vector<double> b = harmovik::StripVoices(exactOf(Side::B), every);
    QString alike;
    if (harmovik::SoundAlike(a, b))
        alike = QStringLiteral("A og B er den samme stemning.");
    else if (kept_.sameRoot && harmovik::SoundAlike(a, harmovik::MovedVoices(b, chordFactor())))
        alike = QStringLiteral("A og B er den samme stemning, når B flyttes til samme grundtone.");
    alikeLabel_->setText(alike);
}

void ListeningWindow::showSounding() {
    QString what;
    if (holding_)
        what = QStringLiteral("akkorden");
    else if (playingPhrase())
        what = QString::fromUtf8(phraseRow(phrase_).caption).toLower();
    if (what.isEmpty()) {
        soundingLabel_->setFullText(QStringLiteral("Lyder nu: intet"));
    } else {
        QString text =
            QStringLiteral("Lyder nu: ") + what + QStringLiteral(" i ") + sideLetter(side_);
        if (side_ != Side::X)
            text += QStringLiteral(" – ") + titleOf(side_);
        soundingLabel_->setFullText(text);
    }
    // The start, the change and the end of what sounds are told as they
    // come; the focus is on the button or key that made them.
    // The window's first state is not news.
    if (soundingLabel_->text() != toldSounding_) {
        const bool first = toldSounding_.isEmpty();
        toldSounding_ = soundingLabel_->text();
        if (!first)
            notice_->announce(toldSounding_);
    }
    holdButton_->setText(holding_ ? QStringLiteral("Slip akkorden (mellemrum)")
                                  : QStringLiteral("Hold akkorden (mellemrum)"));
    const bool sounding = holding_ || playingPhrase();
    buttonA_->setChecked(sounding && side_ == Side::A);
    buttonB_->setChecked(sounding && side_ == Side::B);
    buttonX_->setChecked(sounding && side_ == Side::X);
    showComparison();
}

// ---- The blind test ------------------------------------------------------------

void ListeningWindow::startBlindTest() {
    // A test between two chords that sound alike cannot be passed but by
    // luck, and one without a note has nothing to hear.
    if (!harmovik::LowestNote(strip_->notes())) {
        trialLabel_->setText(QStringLiteral("Blindtesten kræver mindst én tone i akkorden."));
        return;
    }
    if (harmovik::SoundAlike(chordVoices(Side::A), chordVoices(Side::B))) {
        trialLabel_->setText(QStringLiteral("A og B lyder ens i akkordens toner: vælg to "
                                            "stemninger, der er forskellige, før en blindtest."));
        return;
    }
    if (side_ == Side::X)
        stopSound();
    blind_.reset();
    practice_.reset();
    practiceTold_.clear();
    toldTrial_.clear();
    if (kept_.practice)
        practice_.emplace(seeds_());
    else
        blind_.emplace(trialCount_->value(), seeds_());
    xFirstSounded_.reset();
    trialList_->clear();
    resultLabel_->clear();
    showBlindTest();
}

void ListeningWindow::startTimingX() {
    if (side_ == Side::X && trialRunning() && !xFirstSounded_)
        xFirstSounded_ = clock_();
}

void ListeningWindow::answer(BlindChoice choice) {
    if (!trialRunning())
        return;
    if (practice_) {
        const harmovik::BlindTrial told = practice_->answer(choice);
        practiceTold_ =
            QStringLiteral("X var %1 – du svarede %2, %3.")
                .arg(choiceLetter(told.hidden), choiceLetter(choice),
                     told.correct() ? QStringLiteral("rigtigt") : QStringLiteral("forkert"));
    } else {
        const int number = blind_->current() + 1;
        std::optional<std::int64_t> listened;
        if (xFirstSounded_)
            listened = clock_() - *xFirstSounded_;
        const bool right = blind_->answer(choice, listened);
        const harmovik::BlindTrial &trial =
            blind_->trials().at(static_cast<std::size_t>(number - 1));
        trialList_->addItem(
            QStringLiteral("Forsøg %1: X var %2, svaret %3 – %4")
                .arg(number)
                .arg(choiceLetter(trial.hidden))
                .arg(choiceLetter(choice))
                .arg(right ? QStringLiteral("rigtigt") : QStringLiteral("forkert")));
        trialList_->scrollToBottom();
    }
    xFirstSounded_.reset();
    // The next X is heard afresh: going on from the answered one would tell
    // by the change whether it is the same.
    if (side_ == Side::X) {
        stopSound();
        side_ = Side::A;
        showSounding();
    }
    showBlindTest();
}

void ListeningWindow::showBlindTest() {
    const bool running = trialRunning();
    const bool counting = blind_ && !blind_->finished();
    boxA_->setEnabled(!running);
    boxB_->setEnabled(!running);
    // What the test compares and how many trials it has are fixed while it
    // runs; practice is left by its own box.
    sameRootBox_->setEnabled(!running);
    trialCount_->setEnabled(!running);
    practiceBox_->setEnabled(!counting);
    buttonX_->setEnabled(running);
    answerA_->setEnabled(running);
    answerB_->setEnabled(running);
    saveButton_->setEnabled(blind_ && blind_->current() > 0 && !counting);
    if (practice_) {
        QString text = QStringLiteral("Øvelse, intet tælles: er X stemning A (%1) eller B (%2)?")
                           .arg(titleOf(Side::A), titleOf(Side::B));
        if (!practiceTold_.isEmpty())
            text = practiceTold_ + QStringLiteral(" Nyt X: ") + text;
        trialLabel_->setText(text);
    } else if (!blind_) {
        trialLabel_->setText(
            QStringLiteral("Tryk Ctrl+T eller «Blindtest» for at begynde. X er skjult A eller B."));
    } else if (counting) {
        trialLabel_->setText(QStringLiteral("Forsøg %1 af %2: er X stemning A (%3) eller B (%4)?")
                                 .arg(blind_->current() + 1)
                                 .arg(blind_->trialCount())
                                 .arg(titleOf(Side::A), titleOf(Side::B)));
    } else {
        trialLabel_->setText(QStringLiteral("Blindtesten er færdig: A var %1, B var %2.")
                                 .arg(titleOf(Side::A), titleOf(Side::B)));
        resultLabel_->setText(
            fromUtf8(harmovik::BlindResultLine(blind_->correctCount(), blind_->trialCount())));
    }
    // Each trial's question, the verdict on the answer before it and the
    // score are told as they come: the focus stays on the key that answered.
    QString news = practice_ || counting ? trialLabel_->text()
                   : blind_              ? resultLabel_->text()
                                         : QString();
    if (blind_ && blind_->current() > 0 && trialList_->count() > 0)
        news = trialList_->item(trialList_->count() - 1)->text() + QStringLiteral(". ") + news;
    if (!news.isEmpty() && news != toldTrial_) {
        toldTrial_ = news;
        notice_->announce(news);
    }
}

void ListeningWindow::saveTrials() {
    if (!blind_ || blind_->current() == 0)
        return;
    harmovik::SaveDialog dialog(this, QStringLiteral("Gem forløb"), lastFolder_,
                                QStringLiteral("CSV-filer (*.csv)"), {QStringLiteral("csv")});
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString path = dialog.chosenFile();
    if (path.isEmpty())
        return;
    lastFolder_ = QFileInfo(path).absolutePath();
    try {
        harmovik::WriteFileReplacing(harmovik::PathFromText(path),
                                     harmovik::BlindTrialsCsv(*blind_));
    } catch (const std::exception &error) {
        QMessageBox box(QMessageBox::Critical, windowTitle(), harmovik::DanishErrorMessage(error),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("ListeningError"));
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

// ---- Session and sound server ------------------------------------------------

void ListeningWindow::sessionChanged(const harmovik::SessionChange &change) {
    if (change.stores || change.decimalSeparator)
        fillChoices();
    if (change.table || change.stores || change.name || change.decimalSeparator) {
        retuneSound();
        showSounding();
        showBlindTest();
    }
    if (change.volume) // a phrase's chords keep their own
        output_->setVolume(session_.volume());
}

void ListeningWindow::pollStatus() {
    noticePhraseEnd();
    const harmovik::HeldChordStatus status = output_->status();
    if (status == lastStatus_)
        return;
    lastStatus_ = status;
    // Every failed attempt drops the hold, also one that failed the way the
    // one before did: the window never says a chord sounds that does not.
    if (status.state == harmovik::HeldChordStatus::State::Failed && (holding_ || playingPhrase())) {
        if (playingPhrase())
            endPhrase();
        holding_ = false;
        showSounding();
    }
    showStatus();
}

void ListeningWindow::showStatus() {
    const QString sound =
        harmovik::DanishSoundLine(lastStatus_, QStringLiteral("Næste akkord prøver igen."));
    QStringList lines;
    for (const QString &line : {fileMessage_, sound})
        if (!line.isEmpty())
            lines << line;
    statusLabel_->setText(lines.join(QLatin1Char('\n')));
    statusLabel_->setToolTip(harmovik::DanishSoundDetail(lastStatus_));
}

// ---- Opening -------------------------------------------------------------------

ListeningWindow *
OpenListeningWindow(harmovik::TuningSession &session, harmovik::ListeningSettings &kept,
                    QWidget *owner,
                    const std::function<std::unique_ptr<harmovik::HeldChordOutput>()> &makeOutput) {
    if (owner)
        if (auto *open =
                owner->findChild<ListeningWindow *>(QString(), Qt::FindDirectChildrenOnly)) {
            open->show();
            open->raise();
            open->activateWindow();
            return open;
        }
    auto *window = new ListeningWindow(session, kept, makeOutput(), owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}
