#include "gui/TuningFileActions.h"

#include "core/builtin_tunings.h"
#include "core/concert_pitch.h"
#include "core/file_io.h"
#include "core/midi_file.h"
#include "core/mts.h"
#include "core/phrases.h"
#include "core/scala_error.h"
#include "core/scala_paths.h"
#include "core/scala_reader.h"
#include "core/scala_writer.h"
#include "core/session.h"
#include "core/temperaments.h"
#include "core/wav.h"
#include "gui/error_messages.h"
#include "gui/pitch_field.h"
#include "gui/save_dialog.h"
#include "gui/scala_file_loader.h"
#include "gui/special_files.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <variant>
#include <vector>

namespace harmovik {

namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const SaveKind kScalaSave{QStringLiteral("scl"), true};
const SaveKind kWavSave{QStringLiteral("wav"), false};
const SaveKind kMtsSave{QStringLiteral("syx"), false};
const SaveKind kMidiSave{QStringLiteral("mid"), false};

const SaveKind &saveKindOf(FileDialogKind kind) {
    switch (kind) {
    case FileDialogKind::SaveScala:
        return kScalaSave;
    case FileDialogKind::SaveMts:
        return kMtsSave;
    case FileDialogKind::SaveMidi:
        return kMidiSave;
    case FileDialogKind::Open:
    case FileDialogKind::SaveWav:
        break;
    }
    return kWavSave;
}

// The menu entries that save a phrase, by the phrase's row in kPhraseKinds;
// their captions come from the registry's.
constexpr std::array<const char *, kPhraseKinds.size()> kWavActionNames = {
    "actGemSkalaWav", "actGemTreklangWav", "actGemKadenceWav"};
constexpr std::array<const char *, kPhraseKinds.size()> kMidiActionNames = {
    "actGemSkalaMidi", "actGemTreklangMidi", "actGemKadenceMidi"};

// "Gem skala som MIDI-fil...": the phrase as its button names it.
QString midiMenuText(const PhraseKind &kind) {
    return QStringLiteral("Gem %1 som MIDI-fil").arg(qs(kind.caption).toLower());
}

QString hertzText(Tenths pitch, char decimalSeparator) {
    return QString::fromStdString(TenthsToText(pitch, decimalSeparator));
}

// Why the working tuning cannot be moved to `pitch`, in Danish.
QString concertPitchRefusal(ConcertPitchReason reason, Tenths pitch, char decimalSeparator) {
    switch (reason) {
    case ConcertPitchReason::PitchOutOfRange:
    case ConcertPitchReason::PitchNotPositive:
        return QStringLiteral("Kammertonen skal ligge mellem 100 og 1000 Hz, ikke %1 Hz")
            .arg(hertzText(pitch, decimalSeparator));
    case ConcertPitchReason::ANotPositive:
        return QStringLiteral("Stemningen kan ikke flyttes til A = %1 Hz, for dens A er ikke "
                              "en positiv frekvens")
            .arg(hertzText(pitch, decimalSeparator));
    case ConcertPitchReason::NoteOutsideTable:
        break;
    }
    return QStringLiteral("Stemningen kan ikke flyttes til A = %1 Hz, for en af dens toner ville "
                          "komme uden for de frekvenser, tabellen kan rumme")
        .arg(hertzText(pitch, decimalSeparator));
}

// Keys of a MIDI tuning message set to the ends of the standard's range, in
// Danish; empty when there are none.
QString clampedKeysNotice(int clampedKeys) {
    if (clampedKeys == 1)
        return QStringLiteral("1 tangent lå uden for de frekvenser, MIDI-stemningen kan "
                              "angive, og er sat til den nærmeste af dem");
    if (clampedKeys > 1)
        return QStringLiteral("%1 tangenter lå uden for de frekvenser, MIDI-stemningen kan "
                              "angive, og er sat til den nærmeste af dem")
            .arg(clampedKeys);
    return {};
}

// What a .syx file could not hold as asked, in Danish; empty when it holds
// everything.
QString mtsNotice(const MtsExport &file) {
    QStringList parts;
    if (const QString clamped = clampedKeysNotice(file.clampedKeys); !clamped.isEmpty())
        parts << clamped;
    for (const MtsForm form : file.leftOut) {
        if (form == MtsForm::ScaleOctave)
            parts << QStringLiteral(
                "Filen har ikke skala/oktav-stemningen (Scale/Octave Tuning), som mange "
                "instrumenter bruger, for en tone ligger mere end 100 cent fra ligesvævende "
                "stemning ved A = 440 Hz; den har kun hele stemningstabellen (Bulk Tuning Dump)");
        else
            parts << QStringLiteral("Filen har ikke hele stemningstabellen (Bulk Tuning Dump)");
    }
    return parts.join(QStringLiteral(". "));
}

// A small dialog with one number field: A in hertz with one decimal, in the
// window's decimal form, read with a point or a comma alike.
std::optional<Tenths> askConcertPitch(QWidget *window, Tenths current) {
    QDialog dialog(window);
    dialog.setObjectName(QStringLiteral("KammertoneDialog"));
    dialog.setWindowTitle(QStringLiteral("Kammertone"));
    auto *field = new PitchField(&dialog);
    field->setObjectName(QStringLiteral("edtKammertone"));
    field->setLocale(window->locale());
    field->setDecimals(1);
    field->setRange(kLowestConcertPitch / 10.0, kHighestConcertPitch / 10.0);
    field->setSingleStep(1.0);
    field->setSuffix(QStringLiteral(" Hz"));
    field->setValue(std::clamp(current, kLowestConcertPitch, kHighestConcertPitch) / 10.0);
    field->setAccessibleName(QStringLiteral("Kammertone, A i hertz"));
    field->selectAll();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QFormLayout(&dialog);
    layout->addRow(QStringLiteral("&A i hertz:"), field);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return static_cast<Tenths>(std::lround(field->value() * 10.0));
}

// A dropped file's path with the bytes the dragging program sent: the URL
// carries them percent-encoded, whether or not they are UTF-8.
std::optional<std::filesystem::path> localPath(const QUrl &url) {
    if (!url.isLocalFile())
        return std::nullopt;
#ifdef _WIN32
    return PathFromText(url.toLocalFile());
#else
    const QString host = url.host();
    if (!host.isEmpty() && host != QLatin1String("localhost"))
        return PathFromText(url.toLocalFile());
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (bytes.isEmpty())
        return std::nullopt;
    return std::filesystem::path(
        std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
#endif
}

// The files of a drop that the window takes: a local .scl, a .scl and a
// .kbm in either order, or a .kbm alone (taken, to be told that it needs its
// scale). Nothing for anything else, which the drag is then refused.
std::optional<std::vector<std::filesystem::path>> tuningFilesIn(const QMimeData *mime) {
    if (!mime || !mime->hasUrls())
        return std::nullopt;
    std::vector<std::filesystem::path> paths;
    for (const QUrl &url : mime->urls()) {
        const auto path = localPath(url);
        if (!path)
            return std::nullopt;
        paths.push_back(*path);
    }
    try {
        SortScalaFiles(paths);
    } catch (const ScalaError &refused) {
        if (refused.reason() != ScalaReason::MappingWithoutScale)
            return std::nullopt;
    }
    return paths;
}

// A drop is taken as a copy only: a move would have the source delete the file.
bool acceptScalaDrag(QDropEvent *event, bool playing) {
    if (playing || !(event->possibleActions() & Qt::CopyAction) ||
        !tuningFilesIn(event->mimeData()))
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

// A file as the session keeps it: from the root, so that a person sees which
// one of several of the same name it was.
std::string fullPath(const std::filesystem::path &path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return (error ? path : full.lexically_normal()).string();
}

} // namespace

TuningFileActions::TuningFileActions(QWidget &window, TuningSession &session, WindowLink link)
    : window_(window), session_(session), link_(std::move(link)) {
    menu_ = new QMenu(&window_);
    menu_->setObjectName(QStringLiteral("FileMenu"));
    addAction("actAabnScala", QStringLiteral("Åbn Scala-fil..."),
              QKeySequence(Qt::CTRL | Qt::Key_O), [this] { mnuAabnScalaClick(); });
    addAction("actGemScala", QStringLiteral("Gem som Scala-fil..."),
              QKeySequence(Qt::CTRL | Qt::Key_S), [this] { mnuGemScalaClick(); });
    menu_->addSeparator();
    for (std::size_t i = 0; i < kPhraseKinds.size(); ++i)
        addAction(kWavActionNames[i], qs(kPhraseKinds[i].wavMenuText), {},
                  [this, i] { saveWavClick(i); });
    menu_->addSeparator();
    addAction("actGemMts", QStringLiteral("Gem som MIDI-stemning (.syx)..."), {},
              [this] { mnuGemMtsClick(); });
    for (std::size_t i = 0; i < kPhraseKinds.size(); ++i)
        addAction(kMidiActionNames[i], midiMenuText(kPhraseKinds[i]) + QStringLiteral("..."), {},
                  [this, i] { saveMidiClick(i); });
    menu_->addSeparator();
    addTuningEntries();
    menu_->addSeparator();
    addWindowEntries();
    menu_->addSeparator();
    // Esc reaches the window while a phrase plays: the window lets it, and
    // the right-click that opens this menu, pass the input it holds.
    addAction("actStop", QStringLiteral("Stop"), QKeySequence(Qt::Key_Escape),
              [this] { link_.stopPhrase(); });
    // F10 opens the menu from any control, a text box too.
    auto *openMenu = new QAction(&window_);
    openMenu->setObjectName(QStringLiteral("actMenu"));
    openMenu->setShortcut(QKeySequence(Qt::Key_F10));
    openMenu->setShortcutContext(Qt::WindowShortcut);
    connect(openMenu, &QAction::triggered, this, [this] { openMenuOnFocus(); });
    window_.addAction(openMenu);
    // Shift+F10 asks the focused control for its menu, as the Menu key does
    // (the window system turns that key into the request itself): a text box
    // opens its own, any other control passes it on to the window's.
    auto *askForMenu = new QAction(&window_);
    askForMenu->setObjectName(QStringLiteral("actContextMenu"));
    askForMenu->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    askForMenu->setShortcutContext(Qt::WindowShortcut);
    connect(askForMenu, &QAction::triggered, this, [this] {
        QWidget *focus = window_.focusWidget() ? window_.focusWidget() : &window_;
        QContextMenuEvent request(QContextMenuEvent::Keyboard, focus->rect().center(),
                                  focus->mapToGlobal(focus->rect().center()));
        QCoreApplication::sendEvent(focus, &request);
    });
    window_.addAction(askForMenu);

    window_.setAcceptDrops(true);
    window_.installEventFilter(this);
    for (QLineEdit *edit : window_.findChildren<QLineEdit *>())
        edit->installEventFilter(this);
}

TuningFileActions::~TuningFileActions() {
    // The other windows show the session, which may end with this window.
    delete listening_.data();
    delete intervals_.data();
    delete tuner_.data();
    delete guide_.data();
}

void ShareEntryShortcut(QWidget &main, QWidget &other, const char *entryName) {
    QAction *entry = main.findChild<QAction *>(QLatin1String(entryName));
    if (entry == nullptr || entry->shortcut().isEmpty())
        return;
    auto *shared = new QAction(entry->text(), &other);
    shared->setObjectName(QLatin1String(entryName));
    shared->setShortcut(entry->shortcut());
    shared->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(shared, &QAction::triggered, entry, &QAction::trigger);
    other.addAction(shared);
}

QAction *TuningFileActions::addAction(const char *name, const QString &text,
                                      const QKeySequence &keys, std::function<void()> handler,
                                      QMenu *into) {
    auto *action = new QAction(text, &window_);
    action->setObjectName(QLatin1String(name));
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    connect(action, &QAction::triggered, this, std::move(handler));
    // On the window for the shortcut, in the menu for the mouse.
    window_.addAction(action);
    (into ? into : menu_)->addAction(action);
    return action;
}

void TuningFileActions::addTuningEntries() {
    addAction("actKammertone", QStringLiteral("Kammertone..."), {},
              [this] { mnuKammertoneClick(); });

    // One entry per temperament and pitch, beside the eight buttons' tunings:
    // worked out and made when the menu first opens, not at start-up.
    QMenu *historical = menu_->addMenu(QStringLiteral("Historiske stemninger"));
    historical->setObjectName(QStringLiteral("HistoricalMenu"));
    connect(menu_, &QMenu::aboutToShow, this, [this, historical] {
        if (historical->isEmpty())
            addHistoricalEntries(historical);
    });

    QMenu *timbres = menu_->addMenu(QStringLiteral("Klang"));
    timbres->setObjectName(QStringLiteral("TimbreMenu"));
    auto *group = new QActionGroup(timbres);
    group->setExclusive(true);
    for (const auto &[name, text, timbre] :
         std::array<std::tuple<const char *, const char *, Timbre>, 2>{{
             {"actKlangBlod", "Blød", Timbre::Soft},
             {"actKlangFuld", "Fuld", Timbre::Full},
         }}) {
        QAction *action = addAction(
            name, QString::fromUtf8(text), {}, [this, t = timbre] { session_.setTimbre(t); },
            timbres);
        window_.removeAction(action);
        action->setCheckable(true);
        action->setChecked(timbre == session_.timbre());
        group->addAction(action);
    }
}

void TuningFileActions::addHistoricalEntries(QMenu *historical) {
    for (const TuningListEntry &entry : TuningList()) {
        if (std::find(kBuiltinTuningNames.begin(), kBuiltinTuningNames.end(), entry.name) !=
            kBuiltinTuningNames.end())
            continue;
        QAction *action = addAction(
            entry.name.c_str(), QString::fromStdString(entry.title), {},
            [this, id = entry.name] { historicalTuningClick(id); }, historical);
        window_.removeAction(action); // no shortcut to keep on the window
    }
}

void TuningFileActions::addWindowEntries() {
    listeningAction_ =
        addAction("actLyt", QStringLiteral("Lyt og sammenlign"), QKeySequence(Qt::CTRL | Qt::Key_L),
                  [this] { openWindow(listening_, listeningFactory_); });
    intervalsAction_ = addAction("actIntervaller", QStringLiteral("Intervaller og svævninger"),
                                 QKeySequence(Qt::CTRL | Qt::Key_I),
                                 [this] { openWindow(intervals_, intervalsFactory_); });
    tunerAction_ = addAction("actStem", QStringLiteral("Stem instrumentet"),
                             QKeySequence(Qt::CTRL | Qt::Key_M),
                             [this] { openWindow(tuner_, tunerFactory_); });
    guideAction_ = addAction("actVejledning", QStringLiteral("Stemmevejledning"),
                             QKeySequence(Qt::CTRL | Qt::Key_G),
                             [this] { openWindow(guide_, guideFactory_); });
    listeningAction_->setEnabled(false);
    intervalsAction_->setEnabled(false);
    tunerAction_->setEnabled(false);
    guideAction_->setEnabled(false);
}

void TuningFileActions::setListeningWindowFactory(WindowFactory factory) {
    listeningFactory_ = std::move(factory);
    listeningAction_->setEnabled(static_cast<bool>(listeningFactory_));
}

void TuningFileActions::setGuideWindowFactory(WindowFactory factory) {
    guideFactory_ = std::move(factory);
    guideAction_->setEnabled(static_cast<bool>(guideFactory_));
}

void TuningFileActions::setTunerWindowFactory(WindowFactory factory) {
    tunerFactory_ = std::move(factory);
    tunerAction_->setEnabled(static_cast<bool>(tunerFactory_));
}

void TuningFileActions::setIntervalsWindowFactory(WindowFactory factory) {
    intervalsFactory_ = std::move(factory);
    intervalsAction_->setEnabled(static_cast<bool>(intervalsFactory_));
}

// Made once, then shown and raised again: it stays open beside the main
// window, live while a phrase plays.
void TuningFileActions::openWindow(QPointer<QWidget> &open, const WindowFactory &factory) {
    if (!factory)
        return;
    if (!open) {
        open = factory();
        // The keys that open a file or another window work from every
        // window of the program.
        if (open)
            for (const char *name : {"actAabnScala", "actLyt", "actIntervaller"})
                if (QAction *action = window_.findChild<QAction *>(QLatin1String(name)))
                    open->addAction(action);
    }
    if (!open)
        return;
    open->show();
    open->raise();
    open->activateWindow();
}

void TuningFileActions::setPitchAsker(PitchAsker asker) {
    pitchAsker_ = std::move(asker);
}

void TuningFileActions::setFileChooser(FileChooser chooser) {
    chooser_ = std::move(chooser);
}

// ---- The context menu and drops ------------------------------------------

// The edit boxes take text drops of their own; a dragged Scala file over one
// of them is the window's, so that the file opens wherever it is let go.
bool TuningFileActions::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        if (watched != &window_ && !tuningFilesIn(drag->mimeData()))
            return false;
        if (!acceptScalaDrag(drag, link_.phrasePlaying()))
            event->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (watched != &window_ && !tuningFilesIn(drop->mimeData()))
            return false;
        takeDrop(drop);
        return true;
    }
    case QEvent::ContextMenu:
        if (watched != &window_)
            return false;
        showMenu(static_cast<QContextMenuEvent *>(event));
        return true;
    default:
        return false;
    }
}

void TuningFileActions::showMenu(QContextMenuEvent *event) {
    // From the keyboard (the Menu key, Shift+F10) the menu opens on the
    // focused control; a text box has opened its own edit menu before the
    // event could reach the window.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        event->accept();
        openMenuOnFocus();
        return;
    }
    // The free area, the frames and the labels (the tuning name among them)
    // show the menu; a button or a bar does not.
    QWidget *under = window_.childAt(event->pos());
    const bool freeArea =
        !under || qobject_cast<QLabel *>(under) || qobject_cast<QGroupBox *>(under);
    if (!freeArea) {
        event->ignore();
        return;
    }
    event->accept();
    // While a phrase plays the menu opens beside it: the phrase goes on, and
    // its entries other than "Stop" refuse to act until it is over.
    if (link_.phrasePlaying())
        menu_->popup(event->globalPos());
    else
        menu_->exec(event->globalPos());
}

void TuningFileActions::openMenuOnFocus() {
    const QWidget *focus = window_.focusWidget();
    const QPoint at = focus ? focus->mapToGlobal(focus->rect().center())
                            : window_.mapToGlobal(window_.rect().center());
    // Opened from the keyboard, the menu starts on its first entry, as a
    // person using the keys (and a screen reader) expects.
    QTimer::singleShot(0, menu_, [menu = menu_] {
        if (!menu->isVisible() || menu->activeAction())
            return;
        for (QAction *entry : menu->actions())
            if (entry->isEnabled() && !entry->isSeparator() && entry->isVisible()) {
                menu->setActiveAction(entry);
                return;
            }
    });
    if (link_.phrasePlaying())
        menu_->popup(at);
    else
        menu_->exec(at);
}

void TuningFileActions::takeDrop(QDropEvent *event) {
    const auto files = tuningFilesIn(event->mimeData());
    if (!files || !acceptScalaDrag(event, link_.phrasePlaying())) {
        event->ignore();
        return;
    }
    // Read at once, so the window shows the tuning when the drop ends; a
    // refusal waits until the drop has been answered.
    openTuningFiles(*files, false);
}

// ---- Opening a scale ------------------------------------------------------

bool TuningFileActions::openTuningFiles(std::span<const std::filesystem::path> paths,
                                        bool reportNow, bool refuseSpecialFiles) {
    // The table never changes under a sounding phrase; a file asked for
    // meanwhile is not opened.
    if (link_.phrasePlaying())
        return false;
    ScalaLoad load =
        LoadScalaFiles(paths, refuseSpecialFiles ? SpecialFiles::Refuse : SpecialFiles::Read);
    if (!load.loaded) {
        (reportNow ? link_.report : link_.reportLater)(load.refusal);
        return false;
    }
    const ScalaFiles &files = load.loaded->files;
    ScalaTuning &tuning = load.loaded->tuning;

    // Taken: from here on nothing can fail. What was read goes with it, so
    // that a save can write the file's own pitch lines.
    ScalaFileOrigin origin{fullPath(files.scale), files.mapping ? fullPath(*files.mapping) : "",
                           std::move(tuning.scale), std::move(tuning.mapping)};
    session_.takeScalaTuning(tuning.middleOctave, tuning.exact, std::move(tuning.name),
                             std::move(origin));
    return true;
}

void TuningFileActions::mnuAabnScalaClick() {
    if (link_.phrasePlaying())
        return;
    const QString path = askForFile(FileDialogKind::Open, QStringLiteral("Åbn Scala-fil"),
                                    QStringLiteral("Scala-skalaer (*.scl)"));
    // A mapping chosen on its own is told that it needs its scale.
    if (!path.isEmpty())
        openTuningFiles(std::vector{PathFromText(path)}, true);
}

// ---- Saving ---------------------------------------------------------------

QString TuningFileActions::askForFile(FileDialogKind kind, const QString &caption,
                                      const QString &filter) {
    const QString path =
        chooser_ ? chooser_(kind, caption, filter) : qtDialog(kind, caption, filter);
    if (!path.isEmpty())
        lastFolder_ = QFileInfo(path).absolutePath();
    return path;
}

// Qt's own dialogs, never the platform's: they speak the window's language,
// and the save dialog adds the suffix before it checks what is there.
QString TuningFileActions::qtDialog(FileDialogKind kind, const QString &caption,
                                    const QString &filter) {
    if (kind == FileDialogKind::Open) {
        PlainFileDialog dialog(&window_, caption, lastFolder_, filter);
        dialog.setObjectName(QStringLiteral("OpenDialog"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().front();
    }
    SaveDialog dialog(&window_, caption, lastFolder_, filter, saveKindOf(kind));
    return dialog.exec() == QDialog::Accepted ? dialog.chosenFile() : QString();
}

void TuningFileActions::mnuGemScalaClick() {
    if (link_.phrasePlaying() || !link_.commitEditedBox())
        return;
    try {
        // A table that cannot be written is said so before a name is asked for.
        // A scale opened and shown since is written with its own pitch lines
        // while the table still agrees with it.
        const std::string description =
            TuningNameText(session_.name(), session_.decimalSeparator());
        const auto *file = std::get_if<ScalaFileOrigin>(&session_.origin().source);
        const bool read = file && file->scale;
        const ScalaPair pair =
            read ? WriteScalaTuning(session_.middleOctave(), session_.exactPitches(), description,
                                    *file->scale, file->mapping)
                 : WriteScalaTuning(session_.middleOctave(), session_.exactPitches(), description);
        const QString chosen =
            askForFile(FileDialogKind::SaveScala, QStringLiteral("Gem som Scala-fil"),
                       QStringLiteral("Scala-skalaer (*.scl)"));
        if (chosen.isEmpty())
            return;
        // The dialog has asked about these very files before they are replaced.
        const QStringList targets = SaveTargets(chosen, kScalaSave);
        if (const QString refusal = SpecialFileRefusal(targets); !refusal.isEmpty()) {
            link_.report(refusal);
            return;
        }
        SaveScalaPair(PathFromText(targets.at(0)), PathFromText(targets.at(1)), pair);
    } catch (const std::exception &error) {
        link_.report(DanishErrorMessage(error));
    }
}

void TuningFileActions::saveWavClick(std::size_t phrase) {
    if (link_.phrasePlaying() || !link_.commitEditedBox())
        return;
    const PhraseKind &kind = kPhraseKinds.at(phrase);
    try {
        const QString chosen = askForFile(FileDialogKind::SaveWav, qs(kind.wavDialogTitle),
                                          QStringLiteral("WAV-filer (*.wav)"));
        if (chosen.isEmpty())
            return;
        const QString path = SaveTargets(chosen, kWavSave).at(0);
        if (const QString refusal = SpecialFileRefusal(QStringList{path}); !refusal.isEmpty()) {
            link_.report(refusal);
            return;
        }
        const std::vector<std::uint8_t> samples =
            RenderPhrase(kind.chords(session_.phraseSettings()), session_.table(),
                         session_.keyOffset(), session_.timbre());
        WriteFileReplacing(PathFromText(path), WavFile(samples));
    } catch (const std::exception &error) {
        link_.report(DanishErrorMessage(error));
    }
}

void TuningFileActions::mnuGemMtsClick() {
    if (link_.phrasePlaying() || !link_.commitEditedBox())
        return;
    try {
        const QString chosen =
            askForFile(FileDialogKind::SaveMts, QStringLiteral("Gem som MIDI-stemning"),
                       QStringLiteral("MIDI-stemninger (*.syx)"));
        if (chosen.isEmpty())
            return;
        const QString path = SaveTargets(chosen, kMtsSave).at(0);
        if (const QString refusal = SpecialFileRefusal(QStringList{path}); !refusal.isEmpty()) {
            link_.report(refusal);
            return;
        }
        // A Scala mapping whose size is not 12 gives keys of its own, as
        // long as the tuning is still the file's.
        const auto *scalaFile = std::get_if<ScalaFileOrigin>(&session_.origin().source);
        const bool read = scalaFile && scalaFile->scale && !session_.origin().handEdited;
        const KeyFrequencies keys =
            read ? KeyFrequenciesOf(session_.exactPitches(), *scalaFile->scale, scalaFile->mapping)
                 : KeyFrequenciesOf(session_.exactPitches());
        const MtsExport file =
            BuildMtsFile(keys, session_.exactPitches(),
                         TuningNameText(session_.name(), session_.decimalSeparator()));
        WriteFileReplacing(PathFromText(path), file.bytes);
        if (const QString notice = mtsNotice(file); !notice.isEmpty())
            link_.notice(notice);
    } catch (const std::exception &error) {
        link_.report(DanishErrorMessage(error));
    }
}

void TuningFileActions::saveMidiClick(std::size_t phrase) {
    if (link_.phrasePlaying() || !link_.commitEditedBox())
        return;
    const PhraseKind &kind = kPhraseKinds.at(phrase);
    try {
        const QString chosen = askForFile(FileDialogKind::SaveMidi, midiMenuText(kind),
                                          QStringLiteral("MIDI-filer (*.mid)"));
        if (chosen.isEmpty())
            return;
        const QString path = SaveTargets(chosen, kMidiSave).at(0);
        if (const QString refusal = SpecialFileRefusal(QStringList{path}); !refusal.isEmpty()) {
            link_.report(refusal);
            return;
        }
        const MidiFileExport file = BuildMidiFile(kind.chords(session_.phraseSettings()),
                                                  session_.exactPitches(), session_.keyOffset());
        WriteFileReplacing(PathFromText(path), file.bytes);
        if (const QString notice = clampedKeysNotice(file.clampedKeys); !notice.isEmpty())
            link_.notice(notice);
    } catch (const std::exception &error) {
        link_.report(DanishErrorMessage(error));
    }
}

// ---- Tunings --------------------------------------------------------------

void TuningFileActions::mnuKammertoneClick() {
    // The pitch moves the tuning as a box last committed it.
    if (link_.phrasePlaying() || !link_.commitEditedBox())
        return;
    const Tenths current = session_.table().at(kSlotOfA);
    const std::optional<Tenths> chosen =
        pitchAsker_ ? pitchAsker_(&window_, current) : askConcertPitch(&window_, current);
    if (!chosen || link_.phrasePlaying())
        return;
    try {
        session_.setConcertPitch(*chosen);
    } catch (const ConcertPitchError &error) {
        link_.report(concertPitchRefusal(error.reason(), *chosen, session_.decimalSeparator()));
    }
}

void TuningFileActions::historicalTuningClick(std::string_view id) {
    if (!link_.phrasePlaying())
        session_.loadNamedTuning(id);
}

} // namespace harmovik
