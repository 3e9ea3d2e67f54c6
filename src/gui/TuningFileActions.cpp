#include "gui/TuningFileActions.h"

#include "core/file_io.h"
#include "core/phrases.h"
#include "core/scala_paths.h"
#include "core/scala_reader.h"
#include "core/scala_writer.h"
#include "core/session.h"
#include "core/wav.h"
#include "gui/save_dialog.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace harmovik {

namespace {

const SaveKind kScalaSave{QStringLiteral("scl"), true};
const SaveKind kWavSave{QStringLiteral("wav"), false};

// The menu entries that save a phrase, by the phrase's row in kPhraseKinds;
// their captions are the registry's.
constexpr std::array<const char *, kPhraseKinds.size()> kWavActionNames = {
    "actGemSkalaWav", "actGemTreklangWav", "actGemKadenceWav"};

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString mappingNeedsItsScale(const std::filesystem::path &mapping) {
    return QStringLiteral("\"%1\" er et tangentkort, og et tangentkort skal have sin skala. "
                          "Åbn skalaen (.scl), så tages tangentkortet med samme navn ved siden "
                          "af den med, eller træk skala og tangentkort ind sammen")
        .arg(ShownPath(mapping.filename()));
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

// The scale and mapping of a drop: a local .scl, a .scl and a .kbm in either
// order, or a .kbm alone (taken, to be told that it needs its scale).
std::optional<TuningFiles> tuningFilesIn(const QMimeData *mime) {
    if (!mime || !mime->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = mime->urls();
    if (urls.isEmpty() || urls.size() > 2)
        return std::nullopt;
    std::vector<std::filesystem::path> paths;
    for (const QUrl &url : urls) {
        const auto path = localPath(url);
        if (!path || !(IsScaleName(*path) || IsMappingName(*path)))
            return std::nullopt;
        paths.push_back(*path);
    }
    const SortedTuningFiles sorted = SortTuningFiles(paths);
    if (sorted.problem != TuningFilesProblem::None &&
        sorted.problem != TuningFilesProblem::MappingWithoutScale)
        return std::nullopt;
    return sorted.files;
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

ScalaText readScalaText(const std::filesystem::path &path) {
    return {ShownPath(path.filename()).toStdString(), ReadWholeFile(path, kMaxScalaFileSize)};
}

} // namespace

TuningFileActions::TuningFileActions(QWidget &window, TuningSession &session, WindowLink link)
    : QObject(&window), window_(window), session_(session), link_(std::move(link)) {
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
    // Esc reaches the window while a phrase plays: the window lets it, and
    // the right-click that opens this menu, pass the input it holds.
    addAction("actStop", QStringLiteral("Stop"), QKeySequence(Qt::Key_Escape),
              [this] { link_.stopPhrase(); });

    window_.setAcceptDrops(true);
    window_.installEventFilter(this);
    for (QLineEdit *edit : window_.findChildren<QLineEdit *>())
        edit->installEventFilter(this);
}

TuningFileActions::~TuningFileActions() = default;

QAction *TuningFileActions::addAction(const char *name, const QString &text,
                                      const QKeySequence &keys, std::function<void()> handler) {
    auto *action = new QAction(text, &window_);
    action->setObjectName(QLatin1String(name));
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    connect(action, &QAction::triggered, this, std::move(handler));
    // On the window for the shortcut, in the menu for the mouse.
    window_.addAction(action);
    menu_->addAction(action);
    return action;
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

bool TuningFileActions::openTuningFiles(const TuningFiles &files, bool reportNow) {
    // The table never changes under a sounding phrase; a file asked for
    // meanwhile is not opened.
    if (link_.phrasePlaying())
        return false;
    auto refuse = [this, reportNow](const QString &message) {
        (reportNow ? link_.report : link_.reportLater)(message);
        return false;
    };
    if (!files.scale)
        return files.mapping ? refuse(mappingNeedsItsScale(*files.mapping)) : false;
    const std::filesystem::path &scalePath = *files.scale;
    const std::optional<std::filesystem::path> mappingPath =
        files.mapping ? files.mapping : FindMappingBeside(scalePath);
    try {
        const ScalaText scale = readScalaText(scalePath);
        std::optional<ScalaText> mapping;
        if (mappingPath)
            mapping = readScalaText(*mappingPath);
        ScalaTuning tuning = ReadScalaTuning(scale, mapping);

        // Taken: from here on nothing can fail.
        ScalaFileOrigin origin{fullPath(scalePath), mappingPath ? fullPath(*mappingPath) : "", {}};
        const MiddleOctave octave = tuning.middleOctave;
        std::string name = tuning.name;
        origin.source = std::move(tuning);
        session_.takeScalaTuning(octave, std::move(name), std::move(origin));
        return true;
    } catch (const std::exception &error) {
        return refuse(QString::fromUtf8(error.what()));
    }
}

void TuningFileActions::mnuAabnScalaClick() {
    if (link_.phrasePlaying())
        return;
    const QString path = askForFile(FileDialogKind::Open, QStringLiteral("Åbn Scala-fil"),
                                    QStringLiteral("Scala-skalaer (*.scl)"));
    // A mapping chosen on its own is told that it needs its scale.
    if (!path.isEmpty())
        openTuningFiles(SortTuningFiles({PathFromText(path)}).files, true);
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
        QFileDialog dialog(&window_, caption, lastFolder_, filter);
        dialog.setObjectName(QStringLiteral("OpenDialog"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().front();
    }
    SaveDialog dialog(&window_, caption, lastFolder_, filter,
                      kind == FileDialogKind::SaveScala ? kScalaSave : kWavSave);
    return dialog.exec() == QDialog::Accepted ? dialog.chosenFile() : QString();
}

void TuningFileActions::mnuGemScalaClick() {
    if (link_.phrasePlaying() || !link_.commitEditedBox())
        return;
    try {
        // A table that cannot be written is said so before a name is asked for.
        const ScalaPair pair =
            WriteScalaTuning(session_.middleOctave(), link_.tuningName().toStdString());
        const QString chosen =
            askForFile(FileDialogKind::SaveScala, QStringLiteral("Gem som Scala-fil"),
                       QStringLiteral("Scala-skalaer (*.scl)"));
        if (chosen.isEmpty())
            return;
        // The dialog has asked about these very files before they are replaced.
        const QStringList targets = SaveTargets(chosen, kScalaSave);
        SaveScalaPair(PathFromText(targets.at(0)), PathFromText(targets.at(1)), pair);
    } catch (const std::exception &error) {
        link_.report(QString::fromUtf8(error.what()));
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
        const std::vector<std::uint8_t> samples = RenderPhrase(
            kind.chords(session_.phraseSettings()), session_.table(), session_.keyOffset());
        WriteFileReplacing(PathFromText(path), WavFile(samples));
    } catch (const std::exception &error) {
        link_.report(QString::fromUtf8(error.what()));
    }
}

} // namespace harmovik
