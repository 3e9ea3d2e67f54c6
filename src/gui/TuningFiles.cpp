// The window's files: opening and saving Scala scales, saving the phrases as
// WAV files, the context menu and shortcuts that lead there, dropped files,
// and the cents tool tips of the frequency boxes. The reading, writing and
// arithmetic are the core's; this file chooses files and shows messages.
#include "gui/Main.h"

#include "core/file_io.h"
#include "core/phrases.h"
#include "core/scala.h"
#include "core/scala_error.h"
#include "core/scala_paths.h"
#include "core/wav.h"
#include "gui/error_messages.h"
#include "gui/file_names.h"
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
#include <QTimer>
#include <QUrl>

#include <array>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

using harmovik::Tenths;

namespace {

constexpr std::array<const char *, 12> kNoteNames = {"C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb",
                                                     "G", "G#/Ab", "A", "A#/Bb", "H"};

using harmovik::PathFromText;
using harmovik::ShownPath;

const harmovik::SaveKind kScalaSave{QStringLiteral("scl"), true};
const harmovik::SaveKind kWavSave{QStringLiteral("wav"), false};

// "+13.7", "-0.1", and "0.0" for anything that rounds to zero: one decimal,
// always a sign except on zero.
QString centsText(double cents, char decimalSeparator) {
    const double tenths = harmovik::RoundHalfEven(cents * 10.0);
    if (tenths == 0.0)
        return QStringLiteral("0") + QLatin1Char(decimalSeparator) + QStringLiteral("0");
    const auto magnitude = static_cast<long long>(std::fabs(tenths));
    return QLatin1Char(tenths < 0 ? '-' : '+') + QString::number(magnitude / 10) +
           QLatin1Char(decimalSeparator) + QString::number(magnitude % 10);
}

// "C: 263,7 Hz, +13,7 cent fra ligesvævende", or "C: 0 Hz" when the note or
// the table's A is no positive frequency.
QString centsToolTip(const harmovik::MiddleOctave &middleOctave, int pitchClass,
                     char decimalSeparator) {
    const auto p = static_cast<std::size_t>(pitchClass);
    QString text =
        QLatin1String(kNoteNames.at(p)) + QStringLiteral(": ") +
        QString::fromStdString(harmovik::TenthsToText(middleOctave.at(p), decimalSeparator)) +
        QStringLiteral(" Hz");
    const std::optional<double> cents =
        harmovik::CentsFromEqualTemperament(middleOctave, pitchClass);
    // Cents between two 32-bit frequencies lie within some 40000; anything
    // else is no number to show.
    if (cents && std::isfinite(*cents) && std::fabs(*cents) < 1e6)
        text += QStringLiteral(", ") + centsText(*cents, decimalSeparator) +
                QStringLiteral(" cent fra ligesvævende");
    return text;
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
        harmovik::SortScalaFiles(paths);
    } catch (const harmovik::ScalaError &refused) {
        if (refused.reason() != harmovik::ScalaReason::MappingWithoutScale)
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

} // namespace

// The edit boxes take text drops of their own; a dragged Scala file over one
// of them is the window's, so that the file opens wherever it is let go. The
// boxes also see a change of locale, after which the tool tips are shown in
// the new decimal form.
class ScalaDropFilter : public QObject {
public:
    explicit ScalaDropFilter(TForm1 *form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            if (!tuningFilesIn(static_cast<QDropEvent *>(event)->mimeData()))
                return QObject::eventFilter(watched, event);
            if (!acceptScalaDrag(static_cast<QDropEvent *>(event), form_->phrasePlaying()))
                event->ignore();
            return true;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (!tuningFilesIn(drop->mimeData()))
                return QObject::eventFilter(watched, event);
            form_->takeDrop(drop);
            return true;
        }
        case QEvent::LocaleChange:
            QTimer::singleShot(0, form_, [form = form_] { form->showCentsToolTips(); });
            return QObject::eventFilter(watched, event);
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    TForm1 *form_;
};

void TForm1::setUpFileActions() {
    // Qt's own dialogs, never the platform's: they speak the window's
    // language, and the save dialog adds the suffix before it checks what is
    // there.
    chooseFile = [this](FileDialogKind kind, const QString &caption,
                        const QString &filter) -> QString {
        if (kind == FileDialogKind::Open) {
            QFileDialog dialog(this, caption, LastFileFolder, filter);
            dialog.setObjectName(QStringLiteral("OpenDialog"));
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return {};
            return dialog.selectedFiles().front();
        }
        harmovik::SaveDialog dialog(this, caption, LastFileFolder, filter,
                                    kind == FileDialogKind::SaveScala ? kScalaSave : kWavSave);
        return dialog.exec() == QDialog::Accepted ? dialog.chosenFile() : QString();
    };

    FileMenu = new QMenu(this);
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    auto add = [this](QAction *&member, const char *name, const QString &text,
                      const QKeySequence &keys, void (TForm1::*handler)()) {
        member = new QAction(text, this);
        member->setObjectName(QLatin1String(name));
        if (!keys.isEmpty()) {
            member->setShortcut(keys);
            member->setShortcutContext(Qt::WindowShortcut);
        }
        connect(member, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        // On the window for the shortcut, in the menu for the mouse.
        addAction(member);
        FileMenu->addAction(member);
    };
    add(actAabnScala, "actAabnScala", QStringLiteral("Åbn Scala-fil..."),
        QKeySequence(Qt::CTRL | Qt::Key_O), &TForm1::mnuAabnScalaClick);
    add(actGemScala, "actGemScala", QStringLiteral("Gem som Scala-fil..."),
        QKeySequence(Qt::CTRL | Qt::Key_S), &TForm1::mnuGemScalaClick);
    FileMenu->addSeparator();
    add(actGemSkalaWav, "actGemSkalaWav", QStringLiteral("Gem skala som WAV-fil..."), {},
        &TForm1::mnuGemSkalaWavClick);
    add(actGemTreklangWav, "actGemTreklangWav", QStringLiteral("Gem treklang som WAV-fil..."), {},
        &TForm1::mnuGemTreklangWavClick);
    add(actGemKadenceWav, "actGemKadenceWav", QStringLiteral("Gem kadence som WAV-fil..."), {},
        &TForm1::mnuGemKadenceWavClick);

    setAcceptDrops(true);
    auto *filter = new ScalaDropFilter(this);
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->installEventFilter(filter);
}

// ---- The context menu and drops ------------------------------------------

void TForm1::contextMenuEvent(QContextMenuEvent *event) {
    // The free area, the frames and the labels (the tuning name among them)
    // show the menu; a button or a bar does not.
    QWidget *under = childAt(event->pos());
    const bool freeArea =
        !under || qobject_cast<QLabel *>(under) || qobject_cast<QGroupBox *>(under);
    if (!freeArea || Playing) {
        event->ignore();
        return;
    }
    event->accept();
    FileMenu->exec(event->globalPos());
}

void TForm1::dragEnterEvent(QDragEnterEvent *event) {
    if (!acceptScalaDrag(event, Playing))
        event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent *event) {
    if (!acceptScalaDrag(event, Playing))
        event->ignore();
}

void TForm1::dropEvent(QDropEvent *event) {
    takeDrop(event);
}

void TForm1::takeDrop(QDropEvent *event) {
    const auto files = tuningFilesIn(event->mimeData());
    if (!files || !acceptScalaDrag(event, Playing)) {
        event->ignore();
        return;
    }
    // Read at once, so the window shows the tuning when the drop ends; a
    // refusal waits until the drop has been answered.
    takeTuningFiles(*files, false);
}

// ---- Opening a scale ------------------------------------------------------

bool TForm1::openScalaFile(const QString &scalePath, const QString &mappingPath) {
    std::vector<std::filesystem::path> paths{PathFromText(scalePath)};
    if (!mappingPath.isEmpty())
        paths.push_back(PathFromText(mappingPath));
    return openTuningFiles(paths);
}

bool TForm1::openTuningFiles(std::span<const std::filesystem::path> paths) {
    return takeTuningFiles(paths, true);
}

void TForm1::openTuningFilesAtStart(std::span<const std::filesystem::path> paths) {
    takeTuningFiles(paths, false);
}

namespace {

// A file as the name's tool tip lists it: from the root, so that a person
// sees which one of several of the same name it was.
QString sourceLine(const QString &kind, const std::filesystem::path &path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return kind + QStringLiteral(": ") + ShownPath(error ? path : full.lexically_normal());
}

harmovik::ScalaText readScalaText(const std::filesystem::path &path) {
    return {ShownPath(path.filename()).toStdString(),
            harmovik::ReadWholeFile(path, harmovik::kMaxScalaFileSize)};
}

} // namespace

bool TForm1::takeTuningFiles(std::span<const std::filesystem::path> paths, bool reportNow) {
    // The table never changes under a sounding phrase; a file asked for
    // meanwhile is not opened.
    if (Playing)
        return false;
    try {
        // The scale, and the mapping named with it or else the one beside it.
        const harmovik::ScalaFiles files = harmovik::ScalaFilesToOpen(paths);
        const harmovik::ScalaText scale = readScalaText(files.scale);
        std::optional<harmovik::ScalaText> mapping;
        if (files.mapping)
            mapping = readScalaText(*files.mapping);
        const harmovik::ScalaTuning tuning = harmovik::ReadScalaTuning(scale, mapping);

        // Taken: from here on nothing can fail.
        setMiddleOctave(tuning.middleOctave);
        btnRestenAfFREKClick();
        QStringList sources{sourceLine(QStringLiteral("Skala"), files.scale)};
        if (files.mapping)
            sources << sourceLine(QStringLiteral("Tastaturafbildning"), *files.mapping);
        showTuningName(QString::fromStdString(tuning.name), sources);
        Opened = OpenedScala{tuning.scale, tuning.mapping};
        return true;
    } catch (const std::exception &error) {
        if (reportNow)
            reportError(error);
        else
            reportLater(harmovik::DanishErrorMessage(error));
        return false;
    }
}

void TForm1::mnuAabnScalaClick() {
    if (Playing)
        return;
    const QString path = askForFile(FileDialogKind::Open, QStringLiteral("Åbn Scala-fil"),
                                    QStringLiteral("Scala-skalaer (*.scl)"));
    // A mapping chosen on its own is told that it needs its scale.
    if (!path.isEmpty())
        openScalaFile(path);
}

// ---- Saving ---------------------------------------------------------------

QString TForm1::askForFile(FileDialogKind kind, const QString &caption, const QString &filter) {
    if (!chooseFile)
        return {};
    const QString path = chooseFile(kind, caption, filter);
    if (!path.isEmpty())
        LastFileFolder = QFileInfo(path).absolutePath();
    return path;
}

// The box being edited is committed as leaving it would. False when its text
// is no frequency: the box is then empty and has the focus back, and nothing
// is saved.
bool TForm1::commitFocusedBox() {
    // The window's focus child stays the box while a menu or dialog is open.
    const QWidget *editing = focusWidget();
    for (std::size_t p = 0; p < FreqBoxes.size(); ++p) {
        if (!FreqBoxes[p] || FreqBoxes[p] != editing)
            continue;
        leaveBox(p);
        return !FreqBoxes[p]->text().isEmpty();
    }
    return true;
}

void TForm1::mnuGemScalaClick() {
    if (Playing || !commitFocusedBox())
        return;
    try {
        // A table that cannot be written is said so before a name is asked for.
        const harmovik::ScalaPair pair =
            Opened ? harmovik::WriteScalaTuning(middleOctave(), TuningName.toStdString(),
                                                Opened->scale, Opened->mapping)
                   : harmovik::WriteScalaTuning(middleOctave(), TuningName.toStdString());

        const QString chosen =
            askForFile(FileDialogKind::SaveScala, QStringLiteral("Gem som Scala-fil"),
                       QStringLiteral("Scala-skalaer (*.scl)"));
        if (chosen.isEmpty())
            return;
        // The dialog has asked about these very files before they are replaced.
        const QStringList targets = harmovik::SaveTargets(chosen, kScalaSave);
        const std::filesystem::path scalePath = PathFromText(targets.at(0));
        const std::filesystem::path mappingPath = PathFromText(targets.at(1));

        // Each file is replaced whole or not at all, and no new scale is left
        // beside an old mapping.
        harmovik::SaveScalaPair(scalePath, mappingPath, pair);
    } catch (const std::exception &error) {
        reportError(error);
    }
}

void TForm1::saveWav(harmovik::Phrase (*makePhrase)(const harmovik::PhraseSettings &),
                     const QString &caption) {
    if (Playing || !commitFocusedBox())
        return;
    try {
        const QString chosen =
            askForFile(FileDialogKind::SaveWav, caption, QStringLiteral("WAV-filer (*.wav)"));
        if (chosen.isEmpty())
            return;
        const QString path = harmovik::SaveTargets(chosen, kWavSave).at(0);
        const std::vector<std::uint8_t> samples =
            harmovik::RenderPhrase(makePhrase(phraseSettings()), FreqTab, KeyOffset);
        harmovik::WriteFileReplacing(PathFromText(path), harmovik::WavFile(samples));
    } catch (const std::exception &error) {
        reportError(error);
    }
}

void TForm1::mnuGemSkalaWavClick() {
    saveWav(&harmovik::ScalePhrase, QStringLiteral("Gem skala som WAV-fil"));
}

void TForm1::mnuGemTreklangWavClick() {
    saveWav(&harmovik::TriadPhrase, QStringLiteral("Gem treklang som WAV-fil"));
}

void TForm1::mnuGemKadenceWavClick() {
    saveWav(&harmovik::CadencePhrase, QStringLiteral("Gem kadence som WAV-fil"));
}

// ---- Cents ----------------------------------------------------------------

void TForm1::showCentsToolTips() {
    const harmovik::MiddleOctave values = middleOctave();
    for (std::size_t p = 0; p < FreqBoxes.size(); ++p)
        if (FreqBoxes[p])
            FreqBoxes[p]->setToolTip(centsToolTip(values, static_cast<int>(p), DecimalSeparator));
}
