#include "gui/Main.h"

#include "core/builtin_tunings.h"
#include "core/keys.h"
#include "core/note_names.h"
#include "core/phrases.h"
#include "core/sound.h"
#include "gui/HeldInput.h"
#include "gui/error_messages.h"
#include "gui/file_names.h"
#include "gui/program_name.h"
#include "gui/screen_reader_notice.h"
#include "gui/window_controls.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHelpEvent>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

using harmovik::barActionForKey;
using harmovik::cutNameToWidth;
using harmovik::cutToWidth;
using harmovik::nameForToolTip;
using harmovik::oneLine;
using harmovik::SessionChange;
using harmovik::setColours;
using harmovik::StoreId;
using harmovik::Tenths;
using harmovik::textColourOn;
using harmovik::WholeTextValidator;
using harmovik::windowFont;

namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// ---- The window's controls, one row each ---------------------------------

enum class Frame { Window, Phrases, A440, A415 };

// The eight preset buttons, in the order they are made: name, frame, place
// in the window, caption, and the built-in tuning each loads.
struct PresetButton {
    const char *name;
    Frame frame;
    QRect at;
    const char *caption;
    std::string_view tuning; // one of kBuiltinTuningNames
    TForm1::EventHandler onClick;
};
const std::array<PresetButton, 8> kPresetButtons = {{
    {"btnVohltemp440",
     Frame::A440,
     {56, 248, 97, 17},
     "\"Wohltemperierte\"",
     "well-tempered-440",
     &TForm1::btnVohltemp440Click},
    {"btnPyt440",
     Frame::A440,
     {56, 272, 97, 17},
     "Pytagoræisk",
     "pythagorean-440",
     &TForm1::btnPyt440Click},
    {"btnRen440", Frame::Window, {56, 296, 97, 17}, "Ren", "just-440", &TForm1::btnRen440Click},
    {"btnIndsaetLigesvaev",
     Frame::Window,
     {56, 320, 97, 17},
     "Ligesvævende",
     "equal-440",
     &TForm1::btnIndsaetLigesvaevClick},
    {"btnVohltemp415",
     Frame::A415,
     {264, 248, 97, 17},
     "\"Wohltemperierte\"",
     "well-tempered-415",
     &TForm1::btnVohltemp415Click},
    {"btnPyt415",
     Frame::Window,
     {264, 272, 97, 17},
     "Pytagoræisk",
     "pythagorean-415",
     &TForm1::btnPyt415Click},
    {"btnRen415", Frame::Window, {264, 296, 97, 17}, "Ren", "just-415", &TForm1::btnRen415Click},
    {"btnLigesvaev415",
     Frame::Window,
     {264, 320, 97, 17},
     "Ligesvævende",
     "equal-415",
     &TForm1::btnLigesvaev415Click},
}};

// The three phrase buttons in the frame "Spil en ...", top to bottom, each
// playing the phrase of the registry's id; the caption is the registry's.
struct PhraseButton {
    const char *name;
    QRect at;
    std::string_view phrase; // an id of kPhraseKinds
    const char *accessibleName;
    const char *description;
    TForm1::EventHandler onClick;
};
const std::array<PhraseButton, 3> kPhraseButtons = {{
    {"btnSingleSkala",
     {560, 48, 75, 25},
     "scale",
     "Spil en skala",
     "Spiller durskalaen op og ned i stemningen og tonearten",
     &TForm1::btnSingleSkalaClick},
    {"btnTreklang",
     {560, 88, 75, 25},
     "triad",
     "Spil en treklang",
     "Spiller en durtreklang i stemningen og tonearten",
     &TForm1::btnTreklangClick},
    {"btnKadence",
     {560, 128, 75, 25},
     "cadence",
     "Spil en kadence",
     "Spiller en skala og en kadence i stemningen og tonearten",
     &TForm1::btnKadenceClick},
}};

// The frequency boxes' leave handlers, C to H (edt1 to edt12).
const std::array<TForm1::EventHandler, 12> kBoxExits = {
    &TForm1::edt1Exit, &TForm1::edt2Exit,  &TForm1::edt3Exit,  &TForm1::edt4Exit,
    &TForm1::edt5Exit, &TForm1::edt6Exit,  &TForm1::edt7Exit,  &TForm1::edt8Exit,
    &TForm1::edt9Exit, &TForm1::edt10Exit, &TForm1::edt11Exit, &TForm1::edt12exit,
};

// The row of `rows` whose handler is `handler`: every handler the tables
// name has its row there.
template <class Row, std::size_t N>
const Row &RowOf(const std::array<Row, N> &rows, TForm1::EventHandler handler) {
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [handler](const Row &r) { return r.onClick == handler; });
    if (row == rows.end())
        throw std::logic_error("a handler without its row");
    return *row;
}

int BoxOf(TForm1::EventHandler handler) {
    const auto box = std::find(kBoxExits.begin(), kBoxExits.end(), handler);
    if (box == kBoxExits.end())
        throw std::logic_error("a leave handler without its box");
    return static_cast<int>(box - kBoxExits.begin());
}

// The note names over the white keys' boxes: C D E F G A H.
struct NoteLabel {
    const char *name;
    int x;
    int width;
    int pitchClass;
};
constexpr std::array<NoteLabel, 7> kNoteLabels = {{
    {"Label5", 32, 7, 0},
    {"Label6", 120, 8, 2},
    {"Label7", 200, 7, 4},
    {"Label8", 232, 6, 5},
    {"Label9", 320, 8, 7},
    {"Label10", 400, 7, 9},
    {"Label11", 480, 8, 11},
}};

// The placeholders the boxes are made with, overwritten at start-up.
constexpr std::array<const char *, 12> kDesignTexts = {"23",  "44",  "444", "4",   "44", "44",
                                                       "444", "444", "44",  "444", "4",  "44"};
constexpr std::array<int, 4> kBlackBoxes = {1, 3, 6, 8}; // C#, D#, F#, G#: white on black
constexpr int kMenuColouredBox = 10;                     // A#/Bb

// The rows of the two stores, the second 40 pixels below the first.
constexpr std::array<int, harmovik::kStoreIds.size()> kStoreRowY = {376, 416};

// Tab order of the window's children, with each frame's own buttons in its
// place.
constexpr std::array<const char *, 35> kTabOrder = {
    "ScrollBar1",
    "ScrollBar2",
    "edt1",
    "edt2",
    "edt3",
    "edt4",
    "edt5",
    "edt6",
    "edt7",
    "edt8",
    "edt10",
    "edt9",
    "edt11",
    "edt12",
    "btnGem1",
    "btnIndsaet1",
    "btnGem2",
    "btnIndsaet2",
    "edtNavn1",
    "edtNavn2",
    "btnRyd1",
    "btnRyd2",
    "scbTrans",
    "edtGrundt",
    "btnSingleSkala",
    "btnKadence",
    "btnTreklang",
    "btnIndsaetLigesvaev",
    "btnRen415",
    "btnPyt440",
    "btnVohltemp440",
    "btnVohltemp415",
    "btnRen440",
    "btnPyt415",
    "btnLigesvaev415",
};

std::size_t storeIndex(StoreId id) {
    return static_cast<std::size_t>(id);
}

// The files a tuning was read from, as the name's tool tip lists them.
QStringList sourceFiles(const harmovik::TuningOrigin &origin) {
    const auto *file = std::get_if<harmovik::ScalaFileOrigin>(&origin.source);
    if (!file)
        return {};
    QStringList lines{QStringLiteral("Skala: ") +
                      harmovik::ShownPath(std::filesystem::path(file->scalePath))};
    if (!file->mappingPath.empty())
        lines << QStringLiteral("Tastaturafbildning: ") +
                     harmovik::ShownPath(std::filesystem::path(file->mappingPath));
    return lines;
}

} // namespace

TForm1::TForm1(harmovik::TuningSession &session, harmovik::PhrasePlayer &player, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      Session(session), Player(player), Input(std::make_unique<harmovik::HeldInput>(this)) {
    Input->setPassingRule([this](const QObject *receiver, const QEvent *event) {
        return passesHold(receiver, event);
    });
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(harmovik::ProgramName());
    setWindowIcon(windowIconImage());
    setFixedSize(kClientWidth, kClientHeight);
    setFont(windowFont(11));
    readDecimalSeparator(locale());

    harmovik::InstallBarReadouts();
    createControls();
    describeControls();
    setTabOrderChain();
    connectHandlers();
    // The context menu, its shortcuts, the files and drops.
    FileActions = std::make_unique<harmovik::TuningFileActions>(
        *this, Session,
        harmovik::WindowLink{
            .phrasePlaying = [this] { return Playing; },
            .commitEditedBox = [this] { return commitFocusedBox(); },
            .report = [this](const QString &message) { reportMessage(message); },
            .reportLater = [this](const QString &message) { reportLater(message); },
            .notice =
                [this](const QString &message) {
                    reportMessage(message, harmovik::MessageKind::Notice);
                },
            .stopPhrase = [this] { stopPhrase(); },
        });
    Presenter = [](QWidget *window, const QString &message, harmovik::MessageKind kind) {
        QMessageBox box(kind == harmovik::MessageKind::Error ? QMessageBox::Critical
                                                             : QMessageBox::Information,
                        harmovik::ProgramName(), message, QMessageBox::Ok, window);
        // The message can quote what the user typed.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };

    // What a screen reader is told after an action whose result shows
    // elsewhere than on the control used.
    Notice = new harmovik::ScreenReaderNotice(this);
    Input->setOnKeyHeld(
        [this] { Notice->announce(QStringLiteral("Tasten venter, til der er spillet færdigt")); });

    Subscription = Session.subscribe([this](const SessionChange &change) { showSession(change); });
    FormCreate();
    ScrollBar1->setFocus(Qt::OtherFocusReason);
    centreOnScreen();
}

TForm1::~TForm1() {
    // No news of a phrase may come for a window that is gone.
    Player.stopAndWait();
    Subscription.reset();
    FileActions.reset();
    for (QLineEdit *box : FreqBoxes)
        if (box)
            box->removeEventFilter(this);
    for (QScrollBar *bar : {ScrollBar1, ScrollBar2, scbTrans})
        bar->removeEventFilter(this);
}

namespace {

// An icon of the PNG sizes under `stem`. Made of pixmaps, not file names:
// a file name has QIcon look through the toolkit's icon engines for one
// that reads its suffix, which loads the SVG module's plugin list at
// start-up for nothing. Read as PNG without guessing the format, so that
// the image reader takes its own PNG decoder at once instead of loading
// every image format plugin (and Qt SVG with them) to ask it first.
QIcon iconOfSizes(const QString &stem) {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        QImageReader reader(stem.arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

} // namespace

QIcon TForm1::applicationIcon() {
    // Sizes for the program's own windows and the window list; launchers and
    // the task bar take the larger sizes from the installed icon theme.
    // Every size here is decoded at start-up, so it stays small.
    return iconOfSizes(QStringLiteral(":/icons/harmovik-%1.png"));
}

QIcon TForm1::windowIconImage() {
    return iconOfSizes(QStringLiteral(":/icons/harmovik-window-%1.png"));
}

void TForm1::setFileChooser(harmovik::FileChooser chooser) {
    FileActions->setFileChooser(std::move(chooser));
}

void TForm1::setMessagePresenter(MessagePresenter presenter) {
    Presenter = std::move(presenter);
}

void TForm1::setPitchAsker(harmovik::PitchAsker asker) {
    FileActions->setPitchAsker(std::move(asker));
}

void TForm1::setListeningWindowFactory(harmovik::WindowFactory factory) {
    FileActions->setListeningWindowFactory(std::move(factory));
}

void TForm1::setGuideWindowFactory(harmovik::WindowFactory factory) {
    FileActions->setGuideWindowFactory(std::move(factory));
}

void TForm1::setTunerWindowFactory(harmovik::WindowFactory factory) {
    FileActions->setTunerWindowFactory(std::move(factory));
}

void TForm1::setIntervalsWindowFactory(harmovik::WindowFactory factory) {
    FileActions->setIntervalsWindowFactory(std::move(factory));
}

void TForm1::openTuningFilesAtStart(std::span<const std::filesystem::path> paths) {
    // The command line may name a pipe ("harmovik <(make-scale)"): it is
    // read before the window is shown, as the display-free modes read it.
    FileActions->openTuningFiles(paths, false, false);
}

// ---- The controls ----------------------------------------------------------

void TForm1::createControls() {
    auto label = [this](const char *name, int x, int y, int w, int h, const QString &caption) {
        auto *made = new QLabel(this);
        made->setObjectName(QLatin1String(name));
        // Captions can be names the user typed: never markup, never a link.
        made->setTextFormat(Qt::PlainText);
        made->setText(oneLine(caption));
        made->setGeometry(x, y, w, h);
        made->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A label lies under every other control and never takes a click,
        // however far its caption reaches.
        made->setAttribute(Qt::WA_TransparentForMouseEvents);
        return made;
    };
    // A button's place is given in the window; one inside a frame is its child.
    auto button = [this](const char *name, QWidget *parent, const QRect &at,
                         const QString &caption) {
        auto *made = new QPushButton(caption, parent);
        made->setObjectName(QLatin1String(name));
        made->setGeometry(at.translated(-parent->mapTo(this, QPoint(0, 0))));
        made->setAutoDefault(false);
        return made;
    };
    auto edit = [this](const char *name, const QRect &at, const QString &text) {
        auto *made = new QLineEdit(text, this);
        made->setObjectName(QLatin1String(name));
        made->setGeometry(at);
        return made;
    };
    auto bar = [this](const char *name, Qt::Orientation orientation, const QRect &at,
                      const harmovik::BarRange &range, const char *readout) {
        auto *made = new QScrollBar(orientation);
        made->setObjectName(QLatin1String(name));
        harmovik::SetBarReadout(made, QLatin1String(readout));
        made->setParent(this);
        made->setGeometry(at);
        made->setRange(range.minimum, range.maximum);
        made->setSingleStep(1);
        made->setPageStep(1);
        made->setValue(range.start);
        made->setFocusPolicy(Qt::StrongFocus);
        made->installEventFilter(this);
        return made;
    };
    auto frame = [this](const char *name, const QRect &at, const QString &caption) {
        auto *made = new QGroupBox(caption, this);
        made->setObjectName(QLatin1String(name));
        made->setGeometry(at);
        return made;
    };

    // The frames first, so that the window's own buttons inside them lie on top.
    GroupBox1 = frame("GroupBox1", {528, 16, 161, 185}, QStringLiteral("Spil en ..."));
    GroupBox2 = frame("GroupBox2", {40, 208, 201, 145}, QStringLiteral("A = 440Hz"));
    GroupBox3 =
        frame("GroupBox3", {256, 208, 185, 145}, QStringLiteral("A = 415Hz C = 249 Hz (Barok)"));

    Label1 = label("Label1", 18, 14, 41, 13, QStringLiteral("Volumen"));
    Label2 = label("Label2", 18, 76, 40, 13, QStringLiteral("Længde"));
    VolumeLbl = label("VolumeLbl", 184, 31, 49, 13, QStringLiteral("VolumeLbl"));
    DurationLbl = label("DurationLbl", 184, 94, 32, 13, QStringLiteral("Label4"));
    Label4 = label("Label4", 280, 64, 56, 24, QStringLiteral("Label4"));
    {
        QFont font = windowFont(19);
        Label4->setFont(font);
        QPalette palette = Label4->palette();
        palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
        Label4->setPalette(palette);
    }
    for (std::size_t i = 0; i < kNoteLabels.size(); ++i) {
        const NoteLabel &row = kNoteLabels[i];
        NoteLabels[i] =
            label(row.name, row.x, 136, row.width, 13, qs(harmovik::NoteName(row.pitchClass)));
    }
    Label3 = label("Label3", 560, 320, 134, 13, QStringLiteral("TRANSPONER MELODIEN"));
    for (QLabel *l : findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        l->adjustSize();
        l->lower();
    }

    ScrollBar1 =
        bar("ScrollBar1", Qt::Horizontal, {16, 30, 150, 16}, harmovik::kVolumeBar, "VolumeLbl");
    ScrollBar2 =
        bar("ScrollBar2", Qt::Horizontal, {16, 92, 150, 16}, harmovik::kLengthBar, "DurationLbl");
    scbTrans = bar("scbTrans", Qt::Vertical, {536, 312, 17, 121}, harmovik::kTranspositionBar,
                   "edtGrundt");

    for (std::size_t p = 0; p < FreqBoxes.size(); ++p) {
        const QByteArray name = QStringLiteral("edt%1").arg(p + 1).toLatin1();
        QLineEdit *box = edit(name.constData(), {24 + 40 * static_cast<int>(p), 160, 33, 21},
                              QLatin1String(kDesignTexts[p]));
        box->setValidator(new WholeTextValidator(box->maxLength(), box));
        box->installEventFilter(this);
        FreqBoxes[p] = box;
    }
    for (int black : kBlackBoxes)
        setColours(FreqBoxes.at(static_cast<std::size_t>(black)), Qt::black, Qt::white);
    // A#/Bb takes its face from the system's menu-text colour, which is light
    // in a dark desktop; its text is written in whatever stands out from it.
    const QColor menuText =
        QApplication::palette("QMenu").color(QPalette::Active, QPalette::WindowText);
    setColours(FreqBoxes.at(kMenuColouredBox), menuText, textColourOn(menuText));

    for (const PresetButton &row : kPresetButtons) {
        QWidget *parent = row.frame == Frame::A440   ? static_cast<QWidget *>(GroupBox2)
                          : row.frame == Frame::A415 ? static_cast<QWidget *>(GroupBox3)
                                                     : static_cast<QWidget *>(this);
        QPushButton *made = button(row.name, parent, row.at, QString::fromUtf8(row.caption));
        // Over the frames they stand in.
        if (parent == this)
            made->raise();
    }
    for (const PhraseButton &row : kPhraseButtons)
        button(row.name, GroupBox1, row.at, qs(harmovik::FindPhraseKind(row.phrase)->caption));

    for (const StoreId id : harmovik::kStoreIds) {
        const int y = kStoreRowY.at(storeIndex(id));
        const int number = static_cast<int>(storeIndex(id)) + 1;
        auto name = [number](const char *stem) {
            return QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(number).toLatin1();
        };
        StoreControls &row = Stores.at(storeIndex(id));
        row.save = button(name("btnGem").constData(), this, {40, y, 89, 25},
                          QStringLiteral("Gem stemning %1").arg(number));
        row.recall = button(name("btnIndsaet").constData(), this, {136, y, 105, 25},
                            QStringLiteral("Indsæt stemning %1").arg(number));
        row.name =
            edit(name("edtNavn").constData(), {256, y, 81, 21}, qs(harmovik::DefaultStoreName(id)));
        row.clear = button(name("btnRyd").constData(), this, {352, y, 89, 25},
                           QStringLiteral("Ryd stemning %1").arg(number));
    }

    edtGrundt = edit("edtGrundt", {584, 352, 81, 37}, QStringLiteral(" C"));
    edtGrundt->setFont(windowFont(24));
}

void TForm1::describeControls() {
    auto describe = [](QWidget *control, const QString &name, const QString &description = {}) {
        control->setAccessibleName(name);
        if (!description.isEmpty())
            control->setAccessibleDescription(description);
    };
    // Each bar reads out what the window shows for it (set where the bars
    // are made); the captions and readouts are tied to the control they
    // belong to.
    auto bar = [&](QScrollBar *b, const QString &name, const QString &description,
                   std::initializer_list<QLabel *> labels) {
        describe(b, name, description);
        for (QLabel *label : labels)
            label->setBuddy(b);
    };
    bar(ScrollBar1, QStringLiteral("Volumen"), QStringLiteral("Lydstyrke fra 0 til 127"),
        {Label1, VolumeLbl});
    bar(ScrollBar2, QStringLiteral("Længde"),
        QStringLiteral("Længden af skalaens første, midterste og sidste tone"),
        {Label2, DurationLbl});
    bar(scbTrans, QStringLiteral("Transponer melodien"),
        QStringLiteral("Tonearten, som skala, treklang og kadence spilles i"), {Label3});

    // The boxes' own descriptions are their cents tool tips.
    for (std::size_t p = 0; p < FreqBoxes.size(); ++p)
        describe(FreqBoxes[p], qs(harmovik::SpokenNoteName(static_cast<int>(p))) +
                                   QStringLiteral(", frekvens i hertz"));
    for (std::size_t i = 0; i < kNoteLabels.size(); ++i)
        NoteLabels[i]->setBuddy(FreqBoxes.at(static_cast<std::size_t>(kNoteLabels[i].pitchClass)));

    // "Ren" at 440 and at 415 sound alike without their pitch.
    for (const PresetButton &row : kPresetButtons) {
        const std::optional<harmovik::NamedTuning> tuning = harmovik::FindBuiltinTuning(row.tuning);
        if (!tuning)
            throw std::logic_error("a preset button names no built-in tuning");
        describe(findChild<QPushButton *>(QLatin1String(row.name)),
                 QStringLiteral("%1, A = %2 Hz")
                     .arg(qs(tuning->name))
                     .arg(tuning->middleOctave[harmovik::kSlotOfA] / 10));
    }
    for (const PhraseButton &row : kPhraseButtons)
        describe(findChild<QPushButton *>(QLatin1String(row.name)),
                 QString::fromUtf8(row.accessibleName), QString::fromUtf8(row.description));

    for (const StoreId id : harmovik::kStoreIds) {
        const StoreControls &row = Stores.at(storeIndex(id));
        const int number = static_cast<int>(storeIndex(id)) + 1;
        // Alt+1 and Alt+2 press the store's save button from any control,
        // an empty frequency box (which Tab does not leave) among them.
        auto *save = new QAction(this);
        save->setObjectName(QStringLiteral("actGemStemning%1").arg(number));
        save->setShortcut(QKeySequence(Qt::ALT | (number == 1 ? Qt::Key_1 : Qt::Key_2)));
        save->setShortcutContext(Qt::WindowShortcut);
        connect(save, &QAction::triggered, row.save, [button = row.save] { button->click(); });
        addAction(save);
        describe(row.save, row.save->text(),
                 QStringLiteral("Gemmer frekvenserne i boksene under navnet i feltet til "
                                "stemning %1. Alt+%1")
                     .arg(number));
        describe(row.recall, row.recall->text(),
                 QStringLiteral("Sætter den gemte stemning %1 ind i boksene").arg(number));
        describe(row.name, QStringLiteral("Navn til stemning %1").arg(number));
        describe(row.clear, row.clear->text(),
                 QStringLiteral("Tømmer stemning %1, så den kan gemmes igen").arg(number));
    }
    describe(edtGrundt, QStringLiteral("Toneart"),
             QStringLiteral("Tonearten, som transponeringsbjælken har valgt"));
}

void TForm1::setTabOrderChain() {
    for (std::size_t i = 1; i < kTabOrder.size(); ++i)
        QWidget::setTabOrder(findChild<QWidget *>(QLatin1String(kTabOrder[i - 1])),
                             findChild<QWidget *>(QLatin1String(kTabOrder[i])));
}

void TForm1::connectHandlers() {
    auto onClick = [this](QPushButton *b, std::function<void()> handler) {
        connect(b, &QPushButton::clicked, this,
                [this, handler = std::move(handler)] { guarded(handler); });
    };
    for (const PresetButton &row : kPresetButtons)
        onClick(findChild<QPushButton *>(QLatin1String(row.name)),
                [this, handler = row.onClick] { (this->*handler)(); });
    for (const PhraseButton &row : kPhraseButtons)
        onClick(findChild<QPushButton *>(QLatin1String(row.name)),
                [this, handler = row.onClick] { (this->*handler)(); });
    const StoreControls &one = Stores.at(storeIndex(StoreId::One));
    const StoreControls &two = Stores.at(storeIndex(StoreId::Two));
    onClick(one.save, [this] { btnGem1Click(); });
    onClick(one.recall, [this] { btnIndsaet1Click(); });
    onClick(one.clear, [this] { btnRyd1Click(); });
    onClick(two.save, [this] { btnGem2Click(); });
    onClick(two.recall, [this] { btnIndsaet2Click(); });
    onClick(two.clear, [this] { btnRyd2Click(); });
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { ScrollBar1Change(); });
    connect(ScrollBar2, &QScrollBar::valueChanged, this, [this] { ScrollBar2Change(); });
    connect(scbTrans, &QScrollBar::valueChanged, this, [this] { scbTransChange(); });
}

void TForm1::centreOnScreen() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

// ---- Messages --------------------------------------------------------------

template <class Handler> void TForm1::guarded(Handler &&handler) {
    try {
        handler();
    } catch (const std::exception &error) {
        reportError(error);
    } catch (...) {
        reportError(std::runtime_error("Ukendt fejl"));
    }
}

void TForm1::reportError(const std::exception &error) {
    // Scala and file errors in Danish; the conversion errors of a box keep
    // their own wording.
    reportMessage(harmovik::DanishErrorMessage(error));
}

void TForm1::reportMessage(const QString &text, harmovik::MessageKind kind) {
    QString message = text;
    if (!message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
    if (Playing) {
        WaitingMessages.emplace_back(message, kind);
        return;
    }
    if (Presenter)
        Presenter(this, message, kind);
}

void TForm1::reportLater(const QString &message, harmovik::MessageKind kind) {
    QTimer::singleShot(0, this, [this, message, kind] { reportMessage(message, kind); });
}

// Messages that came up during a phrase, once the input held meanwhile has
// been handled.
void TForm1::showWaitingMessages() {
    for (const auto &[message, kind] : std::exchange(WaitingMessages, {}))
        reportLater(message, kind);
}

// ---- Start-up and redrawing ------------------------------------------------

void TForm1::FormCreate() {
    ScrollBar1->setValue(Session.volume());
    ScrollBar2->setValue(Session.length());
    scbTrans->setValue(Session.keyPosition());
    ShownStores = {};
    showSession({.table = true,
                 .name = true,
                 .origin = true,
                 .stores = true,
                 .volume = true,
                 .length = true,
                 .key = true});
}

void TForm1::showSession(const SessionChange &change) {
    if (change.volume) {
        ScrollBar1->setValue(Session.volume());
        setCaption(VolumeLbl, QString::number(Session.volume()));
    }
    if (change.length) {
        ScrollBar2->setValue(Session.length());
        setCaption(DurationLbl, QString::number(10 * Session.length()) + QStringLiteral(" ms"));
    }
    if (change.key) {
        scbTrans->setValue(Session.keyPosition());
        // Until the bar first moves, the key box shows its own start text.
        if (KeyShown || Session.keyPosition() != harmovik::kTranspositionBar.start) {
            edtGrundt->setText(qs(Session.key().name));
            KeyShown = true;
        }
    }
    // A load puts its values into every box, a box being corrected among
    // them; an edit or a new concert pitch only into the boxes it changed.
    if (change.load)
        ShownOctave.fill(std::nullopt);
    if (change.table || change.origin)
        btnRestenAfFREKClick();
    if (change.name || change.origin)
        showTuningName(Session.name(), sourceFiles(Session.origin()));
    // A load, a recall or an opened file names the tuning it brought.
    if (change.load && isVisible())
        Notice->announce(qs(harmovik::TuningNameText(Session.name(), Session.decimalSeparator())));
    if (change.stores) {
        for (const StoreId id : harmovik::kStoreIds)
            showStore(id);
        btnlagerClick();
    }
}

void TForm1::btnRestenAfFREKClick() {
    const harmovik::MiddleOctave octave = Session.middleOctave();
    for (std::size_t p = 0; p < FreqBoxes.size(); ++p) {
        if (ShownOctave[p] == octave[p])
            continue;
        FreqBoxes[p]->setText(qs(harmovik::TenthsToText(octave[p], Session.decimalSeparator())));
        ShownOctave[p] = octave[p];
    }
    showCentsToolTips();
}

// Each frequency box's tool tip: its note, frequency and cents from equal
// temperament, the cents from the exact pitches as they are now.
void TForm1::showCentsToolTips() {
    const harmovik::MiddleOctave values = Session.middleOctave();
    const harmovik::ExactPitches &exact = Session.exactPitches();
    for (std::size_t p = 0; p < FreqBoxes.size(); ++p) {
        FreqBoxes[p]->setToolTip(
            harmovik::CentsToolTip(values, exact, static_cast<int>(p), Session.decimalSeparator()));
        FreqBoxes[p]->setAccessibleDescription(harmovik::SpokenCentsText(
            values, exact, static_cast<int>(p), Session.decimalSeparator()));
    }
}

void TForm1::readDecimalSeparator(const QLocale &locale) {
    const char separator = harmovik::decimalSeparatorOf(locale);
    if (separator == Session.decimalSeparator())
        return;
    // Boxes that show a number in the old form are shown in the new one, so
    // that leaving them still reads the same value.
    const char old = Session.decimalSeparator();
    Session.setDecimalSeparator(separator);
    for (QLineEdit *box : FreqBoxes) {
        if (!box)
            continue;
        try {
            const Tenths value = harmovik::TextToTenths(box->text().toStdString(), old);
            box->setText(qs(harmovik::TenthsToText(value, separator)));
        } catch (const std::exception &) {
            // A box the user is still correcting keeps its text.
        }
    }
    if (Label4) {
        showCentsToolTips();
        showTuningName(Session.name(), sourceFiles(Session.origin()));
    }
}

// The window's locale changes when it is set on the window or on a parent,
// and when the system's changes (the application then hands the new one to
// every window that has none of its own).
void TForm1::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        readDecimalSeparator(locale());
    QWidget::changeEvent(event);
}

void TForm1::showTuningName(const harmovik::TuningName &name, const QStringList &files) {
    TuningName = qs(harmovik::TuningNameText(name, Session.decimalSeparator()));
    const QString shown = oneLine(TuningName);
    const harmovik::NameParts parts = harmovik::namePartsOf(name, Session.decimalSeparator());
    Label4->setText(cutNameToWidth(parts, Label4->fontMetrics(), freeWidthForName()));
    Label4->adjustSize();
    Label4->resize(std::min(Label4->width(), freeWidthForName()), Label4->height());

    // The whole name and the files, as plain text: a name is never markup.
    QString tip;
    if (!shown.isEmpty())
        tip += QStringLiteral("<p style=\"white-space:pre-wrap\">") +
               nameForToolTip(parts).toHtmlEscaped() + QStringLiteral("</p>");
    if (!files.isEmpty()) {
        QStringList lines;
        for (const QString &file : files)
            lines << file.toHtmlEscaped();
        tip += QStringLiteral("<p style=\"white-space:pre\">") +
               lines.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
    }
    Label4->setToolTip(tip);
    Label4->setAccessibleName(shown);
    Label4->setAccessibleDescription(files.join(QLatin1Char('\n')));
}

// From the name's corner to the nearest control on its right that reaches
// into the name's line, less a small gap.
int TForm1::freeWidthForName() const {
    constexpr int kGap = 8;
    const QRect line(Label4->pos(), QSize(width() - Label4->x(), Label4->sizeHint().height()));
    int right = width();
    for (const QWidget *other : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (other == Label4 || other->isHidden() || other->isWindow())
            continue;
        const QRect at = other->geometry();
        if (at.x() > line.x() && at.intersects(line))
            right = std::min(right, at.x());
    }
    return std::max(0, right - kGap - line.x());
}

// A label keeps its top left corner and takes the size of its caption.
void TForm1::setCaption(QLabel *label, const QString &text) {
    label->setText(oneLine(text));
    label->adjustSize();
}

// ---- Readouts and transposition ------------------------------------------

void TForm1::ScrollBar1Change() {
    Session.setVolume(ScrollBar1->value());
}

void TForm1::ScrollBar2Change() {
    Session.setLength(ScrollBar2->value());
}

void TForm1::scbTransChange() {
    Session.setKeyPosition(scbTrans->value());
}

// ---- Bar keys and frequency boxes -----------------------------------------

bool TForm1::event(QEvent *event) {
    // The name lets the mouse through to the window beneath it, so the window
    // shows the name's tool tip.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (Label4->geometry().contains(help->pos()) && !Label4->toolTip().isEmpty()) {
            QToolTip::showText(help->globalPos(), Label4->toolTip(), this, Label4->geometry());
            return true;
        }
    }
    return QWidget::event(event);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event) {
    const bool isBar = watched == ScrollBar1 || watched == ScrollBar2 || watched == scbTrans;
    // A menu asked for from the keyboard on a bar is the window's, as on
    // every control but a text box; the mouse's right-click keeps the bar's
    // own scrolling menu.
    if (isBar && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        event->ignore();
        QCoreApplication::sendEvent(this, event);
        return true;
    }
    if (event->type() == QEvent::KeyPress && isBar) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // With or without modifiers: the keypad's arrows come with one.
        const auto action = barActionForKey(key->key());
        if (!action)
            return QWidget::eventFilter(watched, event);
        static_cast<QScrollBar *>(watched)->triggerAction(*action);
        return true;
    }
    if (event->type() != QEvent::FocusOut)
        return QWidget::eventFilter(watched, event);
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    // The window losing activation or the box's own menu opening is no
    // leaving of the box.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return QWidget::eventFilter(watched, event);
    const auto box = std::find(FreqBoxes.begin(), FreqBoxes.end(), watched);
    if (box == FreqBoxes.end())
        return QWidget::eventFilter(watched, event);
    // The box finishes its own focus handling first; then it is committed.
    watched->event(event);
    const auto p = static_cast<std::size_t>(box - FreqBoxes.begin());
    guarded([this, p] { (this->*kBoxExits.at(p))(); });
    return true;
}

void TForm1::edtExit(int pitchClass) {
    QLineEdit *box = FreqBoxes.at(static_cast<std::size_t>(pitchClass));
    const auto p = static_cast<std::size_t>(pitchClass);
    if (Playing) {
        // The table stays as it is while a phrase sounds.
        CommitsAfterPhrase.set(p);
        return;
    }
    try {
        const Tenths value = Session.commitBoxText(pitchClass, box->text().toStdString(),
                                                   Session.decimalSeparator());
        // Shown in the window's own form even when the value was there before.
        box->setText(qs(harmovik::TenthsToText(value, Session.decimalSeparator())));
        ShownOctave[p] = value;
    } catch (const harmovik::ConversionError &) {
        box->clear();
        refocusLater(box);
        // The box empties without a message; a screen reader is told why.
        Notice->announce(QStringLiteral("Ikke et tal; feltet er tømt"));
    }
}

bool TForm1::commitFocusedBox() {
    // The window's focus child stays the box while a menu or dialog is open.
    const auto box = std::find(FreqBoxes.begin(), FreqBoxes.end(), focusWidget());
    if (box == FreqBoxes.end())
        return true;
    edtExit(static_cast<int>(box - FreqBoxes.begin()));
    return !(*box)->text().isEmpty();
}

// The focus goes back once the focus change under way has ended and, when
// the box was left by pressing a button, once that button's click has been
// delivered: a button that loses the focus while pressed drops its click.
// While one box waits for it, another failing on the way does not take it
// over.
void TForm1::refocusLater(QLineEdit *box) {
    if (RefocusPending)
        return;
    RefocusPending = box;
    QTimer::singleShot(0, this, &TForm1::refocusPendingBox);
}

void TForm1::refocusPendingBox() {
    if (Input->mouseButtonDown()) {
        Input->afterMouseUp([this] { refocusPendingBox(); });
        return;
    }
    QLineEdit *target = std::exchange(RefocusPending, nullptr);
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

// ---- The handlers the row tables point at -----------------------------------

void TForm1::edt1Exit() {
    edtExit(BoxOf(&TForm1::edt1Exit));
}

void TForm1::edt2Exit() {
    edtExit(BoxOf(&TForm1::edt2Exit));
}

void TForm1::edt3Exit() {
    edtExit(BoxOf(&TForm1::edt3Exit));
}

void TForm1::edt4Exit() {
    edtExit(BoxOf(&TForm1::edt4Exit));
}

void TForm1::edt5Exit() {
    edtExit(BoxOf(&TForm1::edt5Exit));
}

void TForm1::edt6Exit() {
    edtExit(BoxOf(&TForm1::edt6Exit));
}

void TForm1::edt7Exit() {
    edtExit(BoxOf(&TForm1::edt7Exit));
}

void TForm1::edt8Exit() {
    edtExit(BoxOf(&TForm1::edt8Exit));
}

void TForm1::edt9Exit() {
    edtExit(BoxOf(&TForm1::edt9Exit));
}

void TForm1::edt10Exit() {
    edtExit(BoxOf(&TForm1::edt10Exit));
}

void TForm1::edt11Exit() {
    edtExit(BoxOf(&TForm1::edt11Exit));
}

void TForm1::edt12exit() {
    edtExit(BoxOf(&TForm1::edt12exit));
}

void TForm1::btnIndsaetLigesvaevClick() {
    presetClick(RowOf(kPresetButtons, &TForm1::btnIndsaetLigesvaevClick).tuning);
}

void TForm1::btnLigesvaev415Click() {
    presetClick(RowOf(kPresetButtons, &TForm1::btnLigesvaev415Click).tuning);
}

void TForm1::btnRen440Click() {
    presetClick(RowOf(kPresetButtons, &TForm1::btnRen440Click).tuning);
}

void TForm1::btnRen415Click() {
    presetClick(RowOf(kPresetButtons, &TForm1::btnRen415Click).tuning);
}

void TForm1::btnPyt440Click() {
    presetClick(RowOf(kPresetButtons, &TForm1::btnPyt440Click).tuning);
}

void TForm1::btnPyt415Click() {
    presetClick(RowOf(kPresetButtons, &TForm1::btnPyt415Click).tuning);
}

void TForm1::btnVohltemp440Click() {
    presetClick(RowOf(kPresetButtons, &TForm1::btnVohltemp440Click).tuning);
}

void TForm1::btnVohltemp415Click() {
    presetClick(RowOf(kPresetButtons, &TForm1::btnVohltemp415Click).tuning);
}

void TForm1::btnSingleSkalaClick() {
    phraseClick(
        *harmovik::FindPhraseKind(RowOf(kPhraseButtons, &TForm1::btnSingleSkalaClick).phrase));
}

void TForm1::btnTreklangClick() {
    phraseClick(*harmovik::FindPhraseKind(RowOf(kPhraseButtons, &TForm1::btnTreklangClick).phrase));
}

void TForm1::btnKadenceClick() {
    phraseClick(*harmovik::FindPhraseKind(RowOf(kPhraseButtons, &TForm1::btnKadenceClick).phrase));
}

// ---- Tunings -------------------------------------------------------------

void TForm1::presetClick(std::string_view builtinId) {
    if (!Playing)
        Session.loadBuiltin(builtinId);
}

// ---- Phrases -------------------------------------------------------------

void TForm1::phraseClick(const harmovik::PhraseKind &kind) {
    if (Playing)
        return;
    Notice->announce(QStringLiteral("Spiller ") + qs(kind.caption).toLower());
    play(kind.chords(Session.phraseSettings()));
}

void TForm1::play(const harmovik::Phrase &phrase) {
    if (Playing)
        return;
    // The phrase sounds in the tuning it started in, whatever another window
    // does to the session meanwhile.
    harmovik::PhraseClips clips =
        harmovik::PhraseClipImages(phrase, Session.table(), Session.keyOffset(), Session.timbre());
    // While it sounds, the window goes on repainting and answering the
    // desktop, and a close request ends the phrase; mouse and keys are held
    // back (HeldInput) until it is over.
    Playing = true;
    Input->hold();
    const bool started = Player.start(std::move(clips), [this](std::exception_ptr failure) {
        // On the player's thread: the news goes to the window's own.
        QMetaObject::invokeMethod(
            this, [this, failure] { phraseFinished(failure); }, Qt::QueuedConnection);
    });
    if (!started) // the last phrase's news is still on its way: this one is dropped
        phraseFinished(nullptr);
}

void TForm1::phraseFinished(std::exception_ptr failure) {
    if (!Playing)
        return;
    // Every way out of the phrase, a failing output included, ends here, so
    // that neither the hold nor a close request outlives it.
    Playing = false;
    if (std::exchange(CloseAfterPhrase, false)) {
        // The user is leaving: what they did meanwhile is dropped, and a
        // failure of the phrase has nobody left to be shown to.
        Input->drop();
        Input->release();
        CommitsAfterPhrase.reset();
        WaitingMessages.clear();
        close();
        return;
    }
    Input->release();
    Notice->announce(QStringLiteral("Færdig"));
    // Boxes left while the phrase sounded are committed now, before the
    // input held back meanwhile is handled.
    const std::bitset<12> pending = CommitsAfterPhrase;
    CommitsAfterPhrase.reset();
    for (std::size_t p = 0; p < pending.size(); ++p)
        if (pending.test(p))
            guarded([this, p] { edtExit(static_cast<int>(p)); });
    showWaitingMessages();
    if (failure)
        guarded([&failure] { std::rethrow_exception(failure); });
}

void TForm1::stopPhrase() {
    if (!Playing)
        return;
    // The player ends the phrase within a few milliseconds and plays nothing
    // more of it; what the person did meanwhile is dropped with it.
    Input->drop();
    Player.stop();
}

bool TForm1::passesHold(const QObject *receiver, const QEvent *event) const {
    switch (event->type()) {
    case QEvent::Shortcut:
        return static_cast<const QShortcutEvent *>(event)->key() == QKeySequence(Qt::Key_Escape);
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return static_cast<const QKeyEvent *>(event)->key() == Qt::Key_Escape;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        if (static_cast<const QMouseEvent *>(event)->button() != Qt::RightButton)
            return false;
        [[fallthrough]];
    case QEvent::ContextMenu:
        // Where the window's own menu opens: the free area and the frames
        // (the labels let the mouse through to what lies beneath them).
        return receiver == this || qobject_cast<const QGroupBox *>(receiver);
    default:
        return false;
    }
}

void TForm1::closeEvent(QCloseEvent *event) {
    if (Playing) {
        // The rest of the phrase is dropped and the window closes as soon as
        // the player says it is over, within a few milliseconds.
        CloseAfterPhrase = true;
        Input->drop();
        Player.stop();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// ---- Tuning stores -------------------------------------------------------

void TForm1::btnGem1Click() {
    if (Playing)
        return;
    std::array<std::string, harmovik::FreqTable::kPitchClasses> texts;
    for (std::size_t p = 0; p < texts.size(); ++p)
        texts[p] = FreqBoxes[p]->text().toStdString();
    Session.saveStoreFromBoxes(StoreId::One,
                               Stores[storeIndex(StoreId::One)].name->text().toStdString(), texts,
                               Session.decimalSeparator());
}

void TForm1::btnIndsaet1Click() {
    if (!Playing)
        Session.recallStore(StoreId::One);
}

void TForm1::btnRyd1Click() {
    if (!Playing)
        Session.clearStore(StoreId::One);
}

void TForm1::btnGem2Click() {
    if (Playing)
        return;
    std::array<std::string, harmovik::FreqTable::kPitchClasses> texts;
    for (std::size_t p = 0; p < texts.size(); ++p)
        texts[p] = FreqBoxes[p]->text().toStdString();
    Session.saveStoreFromBoxes(StoreId::Two,
                               Stores[storeIndex(StoreId::Two)].name->text().toStdString(), texts,
                               Session.decimalSeparator());
}

void TForm1::btnIndsaet2Click() {
    if (!Playing)
        Session.recallStore(StoreId::Two);
}

void TForm1::btnRyd2Click() {
    if (!Playing)
        Session.clearStore(StoreId::Two);
}

// A store's name box shows the store's name when the store has changed; a
// name typed into the other one stays as it is.
void TForm1::showStore(StoreId id) {
    const harmovik::TuningStore &store = Session.store(id);
    harmovik::TuningStore &shown = ShownStores.at(storeIndex(id));
    if (store.name != shown.name || store.used != shown.used)
        Stores.at(storeIndex(id)).name->setText(qs(store.name));
    shown = store;
}

void TForm1::btnlagerClick() {
    for (const StoreId id : harmovik::kStoreIds) {
        const StoreControls &row = Stores.at(storeIndex(id));
        const bool used = Session.store(id).used;
        // Enable before disabling, so that the focus leaving a disabled
        // button finds the one that has just become usable.
        if (used) {
            row.recall->setEnabled(true);
            row.save->setEnabled(false);
        } else {
            row.save->setEnabled(true);
            row.recall->setEnabled(false);
        }
        row.name->setVisible(true);
        QPalette palette = row.name->palette();
        palette.setColor(QPalette::Base, used ? QApplication::palette().color(QPalette::Midlight)
                                              : QApplication::palette().color(QPalette::Base));
        row.name->setPalette(palette);
        row.name->setReadOnly(used);
    }
}
