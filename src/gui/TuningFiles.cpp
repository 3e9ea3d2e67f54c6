// The window's files: opening and saving Scala scales, saving the phrases as
// WAV files, the context menu and shortcuts that lead there, dropped files,
// and the cents tool tips of the frequency boxes. The reading, writing and
// arithmetic are the core's; this file chooses files and shows messages.
#include "gui/Main.h"

#include "core/file_io.h"
#include "core/phrases.h"
#include "core/scala.h"
#include "core/wav.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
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

using harmovik::Tenths;

namespace {

constexpr std::array<const char *, 12> kNoteNames = {"C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb",
                                                     "G", "G#/Ab", "A", "A#/Bb", "H"};

std::filesystem::path fsPath(const QString &path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

bool hasSuffix(const QString &path, const char *suffix) {
    return QFileInfo(path).suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0;
}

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

// The scale and mapping of a drop: one local .scl, or a .scl and a .kbm.
struct DroppedFiles {
    QString scale;
    QString mapping;
};

std::optional<DroppedFiles> scalaFilesIn(const QMimeData *mime) {
    if (!mime || !mime->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = mime->urls();
    if (urls.isEmpty() || urls.size() > 2)
        return std::nullopt;
    DroppedFiles files;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            return std::nullopt;
        const QString path = url.toLocalFile();
        QString *slot = hasSuffix(path, "scl")   ? &files.scale
                        : hasSuffix(path, "kbm") ? &files.mapping
                                                 : nullptr;
        if (!slot || !slot->isEmpty()) // another kind of file, or two of one kind
            return std::nullopt;
        *slot = path;
    }
    if (files.scale.isEmpty())
        return std::nullopt;
    return files;
}

// A drop is taken as a copy only: a move would have the source delete the file.
bool acceptScalaDrag(QDropEvent *event, bool playing) {
    if (playing || !(event->possibleActions() & Qt::CopyAction) || !scalaFilesIn(event->mimeData()))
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
            if (!scalaFilesIn(static_cast<QDropEvent *>(event)->mimeData()))
                return QObject::eventFilter(watched, event);
            if (!acceptScalaDrag(static_cast<QDropEvent *>(event), form_->phrasePlaying()))
                event->ignore();
            return true;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const auto files = scalaFilesIn(drop->mimeData());
            if (!files)
                return QObject::eventFilter(watched, event);
            if (acceptScalaDrag(drop, form_->phrasePlaying()))
                form_->openScalaFile(files->scale, files->mapping);
            else
                event->ignore();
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
    chooseFile = [this](FileDialogKind kind, const QString &caption, const QString &filter) {
        return kind == FileDialogKind::Open
                   ? QFileDialog::getOpenFileName(this, caption, LastFileFolder, filter)
                   : QFileDialog::getSaveFileName(this, caption, LastFileFolder, filter);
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
    const auto files = scalaFilesIn(event->mimeData());
    if (!files || !acceptScalaDrag(event, Playing)) {
        event->ignore();
        return;
    }
    openScalaFile(files->scale, files->mapping);
}

// ---- Opening a scale ------------------------------------------------------

bool TForm1::openScalaFile(const QString &scalePath, const QString &mappingPath) {
    return takeScalaFile(scalePath, mappingPath, true);
}

void TForm1::openScalaFileAtStart(const QString &scalePath, const QString &mappingPath) {
    takeScalaFile(scalePath, mappingPath, false);
}

bool TForm1::takeScalaFile(const QString &scalePath, const QString &mappingPath, bool reportNow) {
    // The table never changes under a sounding phrase; a file asked for
    // meanwhile is not opened.
    if (Playing)
        return false;
    QString mapping = mappingPath;
    if (mapping.isEmpty()) {
        const QFileInfo scale(scalePath);
        const QString beside =
            scale.dir().filePath(scale.completeBaseName() + QStringLiteral(".kbm"));
        if (QFileInfo(beside).isFile())
            mapping = beside;
    }
    try {
        const harmovik::ScalaText scale{
            QFileInfo(scalePath).fileName().toStdString(),
            harmovik::ReadWholeFile(fsPath(scalePath), harmovik::kMaxScalaFileSize)};
        std::optional<harmovik::ScalaText> map;
        if (!mapping.isEmpty())
            map = harmovik::ScalaText{
                QFileInfo(mapping).fileName().toStdString(),
                harmovik::ReadWholeFile(fsPath(mapping), harmovik::kMaxScalaFileSize)};
        const harmovik::ScalaTuning tuning = harmovik::ReadScalaTuning(scale, map);

        // Taken: from here on nothing can fail.
        setMiddleOctave(tuning.middleOctave);
        btnRestenAfFREKClick();
        setTuningName(tuning.name);
        return true;
    } catch (const std::exception &error) {
        if (reportNow) {
            reportError(error);
        } else {
            const std::string message = error.what();
            QTimer::singleShot(0, this,
                               [this, message] { reportError(std::runtime_error(message)); });
        }
        return false;
    }
}

void TForm1::mnuAabnScalaClick() {
    if (Playing)
        return;
    const QString path = askForFile(FileDialogKind::Open, QStringLiteral("Åbn Scala-fil"),
                                    QStringLiteral("Scala-skalaer (*.scl)"));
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
            harmovik::WriteScalaTuning(middleOctave(), Label4->text().toStdString());

        QString scalePath = askForFile(FileDialogKind::Save, QStringLiteral("Gem som Scala-fil"),
                                       QStringLiteral("Scala-skalaer (*.scl)"));
        if (scalePath.isEmpty())
            return;
        if (!hasSuffix(scalePath, "scl"))
            scalePath += QStringLiteral(".scl");
        const QFileInfo scaleInfo(scalePath);
        const QString mappingPath =
            scaleInfo.dir().filePath(scaleInfo.completeBaseName() + QStringLiteral(".kbm"));

        // Each file is replaced whole or not at all; when the mapping cannot
        // be written, the scale written just before goes back to what it was,
        // so that no new scale stands beside an old mapping.
        std::optional<QByteArray> oldScale;
        if (QFile old(scalePath); old.exists() && old.open(QIODevice::ReadOnly))
            oldScale = old.readAll();
        harmovik::WriteFileReplacing(fsPath(scalePath), pair.scale);
        try {
            harmovik::WriteFileReplacing(fsPath(mappingPath), pair.mapping);
        } catch (...) {
            try {
                if (oldScale)
                    harmovik::WriteFileReplacing(
                        fsPath(scalePath),
                        std::string_view(oldScale->constData(),
                                         static_cast<std::size_t>(oldScale->size())));
                else {
                    std::error_code ignored;
                    std::filesystem::remove(fsPath(scalePath), ignored);
                }
            } catch (const std::exception &) {
                // The mapping's failure is the one to report.
            }
            throw;
        }
    } catch (const std::exception &error) {
        reportError(error);
    }
}

void TForm1::saveWav(harmovik::Phrase (*makePhrase)(const harmovik::PhraseSettings &),
                     const QString &caption) {
    if (Playing || !commitFocusedBox())
        return;
    try {
        QString path =
            askForFile(FileDialogKind::Save, caption, QStringLiteral("WAV-filer (*.wav)"));
        if (path.isEmpty())
            return;
        if (!hasSuffix(path, "wav"))
            path += QStringLiteral(".wav");
        const std::vector<std::uint8_t> samples =
            harmovik::RenderPhrase(makePhrase(phraseSettings()), FreqTab, KeyOffset);
        harmovik::WriteFileReplacing(fsPath(path), harmovik::WavFile(samples));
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
