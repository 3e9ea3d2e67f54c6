// The window's files on Qt's offscreen platform: Scala scales dropped,
// opened and saved through the context menu and its shortcuts, refused files
// leaving everything as it was, the cents tool tips, the phrases saved as WAV
// files, and nothing of this changing the table while a phrase sounds.
#include "audio/clip_phrase_player.h"
#include "core/session.h"
#include "core/sound.h"
#include "core/tuning.h"
#include "gui/Main.h"
#include "gui/toolkit_translation.h"
#include "support/clicks.h"
#include "support/locale_text.h"
#include "support/message_boxes.h"
#include "support/recording_output.h"
#include "support/tunings.h"
#include "support/window_parts.h"
#include "support/window_thread.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QtTest>

#include <array>
#include <clocale>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using harmovik::Tenths;
using harmovik::testing::expectedSeparator;
using harmovik::testing::local;
using harmovik::testing::RecordingOutput;
using harmovik::testing::verifyRegisteredLocale;
using Values = std::array<Tenths, 12>;
using FileDialogKind = harmovik::FileDialogKind;
using harmovik::StoreId;
using harmovik::testing::closeNextMessageBox;
using harmovik::testing::freqBox;
using harmovik::testing::kEqual440;
using harmovik::testing::part;
using harmovik::testing::SeenMessage;
using harmovik::testing::typeAndLeave;
using harmovik::testing::typeInto;
// What a row does to the window before its check.
using Step = std::function<void()>;
// Where a row acts: a control of the window, looked up when the row runs.
using Target = std::function<QWidget *()>;
Q_DECLARE_METATYPE(Values)
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Target)

namespace {

// What "Gem som Scala-fil..." writes for just.scl with H at 500 Hz, without
// the comment lines: the description, the count, each note's exact ratio to
// C with its cents (and the 5-limit ratio it lies near), the octave; and a
// linear twelve-key mapping with key 60 at C.
const QStringList kSavedScale = {
    QStringLiteral("Ren stemning fra en fil, 5-grænse"),
    QStringLiteral(" 12"),
    QStringLiteral(" 16/15 ! 111.73 cents"),
    QStringLiteral(" 9/8 ! 203.91 cents"),
    QStringLiteral(" 6/5 ! 315.64 cents"),
    QStringLiteral(" 5/4 ! 386.31 cents"),
    QStringLiteral(" 4/3 ! 498.04 cents"),
    QStringLiteral(" 45/32 ! 590.22 cents"),
    QStringLiteral(" 3/2 ! 701.96 cents"),
    QStringLiteral(" 8/5 ! 813.69 cents"),
    QStringLiteral(" 5/3 ! 884.36 cents"),
    QStringLiteral(" 9/5 ! 1017.60 cents"),
    QStringLiteral(" 125/66 ! 1105.67 cents"),
    QStringLiteral(" 2/1 ! 1200.00 cents"),
};
const QStringList kSavedMapping = {
    QStringLiteral("12"), QStringLiteral("0"),  QStringLiteral("127"),
    QStringLiteral("60"), QStringLiteral("60"), QStringLiteral("264.000000000"),
    QStringLiteral("12"), QStringLiteral("0"),  QStringLiteral("1"),
    QStringLiteral("2"),  QStringLiteral("3"),  QStringLiteral("4"),
    QStringLiteral("5"),  QStringLiteral("6"),  QStringLiteral("7"),
    QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"),
    QStringLiteral("11"),
};

// just.scl placed with A at 440 Hz: C = 440 * 3/5; F#/Gb 371.25 Hz rounds to
// the even 3712.
const Values kJustFile = {2640, 2816, 2970, 3168, 3300, 3520, 3712, 3960, 4224, 4400, 4752, 4950};
// just.scl with c256.kbm: C tuned to 256 Hz.
const Values kJustFromC256 = {2560, 2731, 2880, 3072, 3200, 3413,
                              3600, 3840, 4096, 4267, 4608, 4800};
const QString kJustFileName = QStringLiteral("Ren stemning fra en fil, 5-grænse");

QString fixture(const char *name) {
    return QStringLiteral(HARMOVIK_WINDOW_DATA "/") + QLatin1String(name);
}

QList<int> toList(const Values &values) {
    return QList<int>(values.begin(), values.end());
}

// Everything a refused or ignored file must leave as it was, as one text so
// that a difference shows where it lies.
QString windowState(const TForm1 &form, const harmovik::TuningSession &session) {
    QStringList parts;
    QStringList table;
    for (int slot = harmovik::FreqTable::kLowestSlot; slot <= harmovik::FreqTable::kHighestSlot;
         ++slot)
        table << QString::number(session.table().at(slot));
    parts << QStringLiteral("table ") + table.join(QLatin1Char(' '));
    QStringList boxes;
    for (int p = 0; p < 12; ++p)
        boxes << freqBox(form, p)->text();
    parts << QStringLiteral("boxes ") + boxes.join(QLatin1Char(' '));
    parts << QStringLiteral("name ") + form.tuningName();
    parts << QStringLiteral("shown as ") + part<QLabel>(form, "Label4")->text();
    parts << QStringLiteral("tool tip ") + part<QLabel>(form, "Label4")->toolTip();
    // The stores as their controls show them; their values are checked by
    // recalling them.
    auto store = [](const QLineEdit *name, const QPushButton *save, const QPushButton *recall) {
        return QStringLiteral("store %1%2, save %3, recall %4")
            .arg(name->text(), name->isReadOnly() ? QStringLiteral(" (read-only)") : QString(),
                 save->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"),
                 recall->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
    };
    parts << store(part<QLineEdit>(form, "edtNavn1"), part<QPushButton>(form, "btnGem1"),
                   part<QPushButton>(form, "btnIndsaet1"));
    parts << store(part<QLineEdit>(form, "edtNavn2"), part<QPushButton>(form, "btnGem2"),
                   part<QPushButton>(form, "btnIndsaet2"));
    return parts.join(QLatin1Char('\n'));
}

// The tuning's whole name, and as much of it as the window has room for,
// cut with "…".
void verifyShownName(const TForm1 &form, const QString &name) {
    QCOMPARE(form.tuningName(), name);
    const QString shown = part<QLabel>(form, "Label4")->text();
    if (shown == name)
        return;
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(name.startsWith(shown.chopped(1)), qPrintable(shown));
}

// The lines of a tool tip as a person reads them.
QStringList plainLines(const QString &richText) {
    QString text = QTextDocumentFragment::fromHtml(richText).toPlainText();
    text.replace(QChar(0x2028), QLatin1Char('\n'));
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

using harmovik::testing::pressWaitRelease;

// Drives Qt's own save dialog as a person does, from the moment it opens:
// types `typed` into its name box key by key and presses Enter; answers the
// question whether to replace files with `answer`; when the dialog is still
// open after that, clicks its cancel button. Notes what it saw.
class SaveDialogDriver : public QObject {
public:
    SaveDialogDriver(QString typed, QMessageBox::StandardButton answer)
        : typed_(std::move(typed)), answer_(answer) {
        // Two timers: each goes on while the other's step waits in a
        // dialog of its own.
        connect(&dialogTimer_, &QTimer::timeout, this, &SaveDialogDriver::dialogStep);
        connect(&questionTimer_, &QTimer::timeout, this, &SaveDialogDriver::questionStep);
        dialogTimer_.start(20);
        questionTimer_.start(20);
    }

    bool dialogSeen = false;
    bool cancelled = false;
    QStringList dialogTexts; // its buttons and labels
    QStringList questions;
    QStringList questionButtons;

private:
    void dialogStep() {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("SaveDialog"))
            return;
        if (!dialogSeen) {
            dialogSeen = true;
            for (const QPushButton *button : dialog->findChildren<QPushButton *>())
                dialogTexts << button->text();
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                dialogTexts << label->text();
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setFocus(Qt::MouseFocusReason);
            QTest::keyClicks(name, typed_);
            QTest::keyClick(name, Qt::Key_Return);
            return;
        }
        if (!cancelled) {
            cancelled = true;
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            QVERIFY(buttons && buttons->button(QDialogButtonBox::Cancel));
            pressWaitRelease(buttons->button(QDialogButtonBox::Cancel));
        }
    }

    void questionStep() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == lastQuestion_)
            return;
        lastQuestion_ = box;
        questions << box->text();
        for (const QAbstractButton *button : box->buttons())
            questionButtons << button->text();
        questionButtons.sort();
        if (QAbstractButton *button = box->button(answer_))
            pressWaitRelease(button);
        else
            box->reject();
    }

    QString typed_;
    QMessageBox::StandardButton answer_;
    QTimer dialogTimer_;
    QTimer questionTimer_;
    QPointer<QMessageBox> lastQuestion_;
};

std::vector<std::uint8_t> fileBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The lines of a Scala file that are not comments.
QStringList significantLines(const QString &text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back(); // after the final line end
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1Char('!')); });
    return lines;
}

QString fileText(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(file.readAll());
}

std::uint32_t le32(const std::vector<std::uint8_t> &b, std::size_t at) {
    return std::uint32_t{b.at(at)} | std::uint32_t{b.at(at + 1)} << 8 |
           std::uint32_t{b.at(at + 2)} << 16 | std::uint32_t{b.at(at + 3)} << 24;
}

std::uint16_t le16(const std::vector<std::uint8_t> &b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

QByteArray tag(const std::vector<std::uint8_t> &b, std::size_t at) {
    return QByteArray(reinterpret_cast<const char *>(b.data() + at), 4);
}

} // namespace

class TuningFilesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<RecordingOutput> output;
    std::unique_ptr<harmovik::ClipPhrasePlayer> player;
    std::unique_ptr<harmovik::TuningSession> session;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<QTemporaryDir> folder;
    // The file dialog's stand-in: what it was asked and what it answers.
    QString dialogAnswer;
    int dialogsAsked = 0;
    FileDialogKind askedKind = FileDialogKind::Open;
    QString askedCaption;
    QString askedFilter;

    QLineEdit *box(int p) const { return freqBox(*form, p); }

    QString inFolder(const QString &name) const { return folder->filePath(name); }

    void copyInto(const QString &from, const QString &name) const {
        QFile::remove(inFolder(name));
        QVERIFY(QFile::copy(from, inFolder(name)));
    }

    // A click as a person makes it.
    static void click(QWidget *widget) { pressWaitRelease(widget); }

    // Drags local files onto `target` and lets them go there, as a file
    // manager does (it offers the paths as text too). True when the window
    // took the drop; false when it refused the drag already.
    static bool drop(QWidget *target, const QStringList &paths,
                     Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << (path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
        mime.setUrls(urls);
        mime.setText(paths.join(QLatin1Char('\n')));
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        return dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
    }

    // Right-clicks `target` at `at` (the platform's context menu event) and,
    // when the window's menu opens, notes its entries and chooses `entry`
    // with the mouse (or closes the menu when `entry` is empty). Returns the
    // entries, "---" for a separator; nothing when no menu opened.
    static QStringList contextMenu(QWidget *target, QPoint at, const QString &entry = {}) {
        QStringList seen;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll.stop();
            QAction *chosen = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->isSeparator()) {
                    seen << QStringLiteral("---");
                    continue;
                }
                const QString keys = action->shortcut().toString(QKeySequence::PortableText);
                seen << action->text() + (keys.isEmpty() ? QString() : QStringLiteral("\t") + keys);
                if (action->text() == entry)
                    chosen = action;
            }
            if (!chosen) {
                menu->close();
                return;
            }
            const QPoint on = menu->actionGeometry(chosen).center();
            QTest::mouseMove(menu, on);
            harmovik::testing::pressWaitRelease(menu, on, 100);
        });
        poll.start();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QCoreApplication::sendEvent(target, &event);
        poll.stop();
        return seen;
    }

    static void verifyMessageNames(const SeenMessage &seen, const QString &fileName) {
        QVERIFY(seen.shown);
        QVERIFY2(seen.text.contains(fileName), qPrintable(seen.text));
        QCOMPARE(seen.title, QStringLiteral("Harmovik"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
    }

    // Volume 90, length 20, key A#/Bb (its low bass folded up an octave) and
    // just intonation: a phrase unlike the start-up one in every part.
    void setUnusualPhraseSettings() {
        part<QScrollBar>(*form, "ScrollBar1")->setValue(90);
        part<QScrollBar>(*form, "ScrollBar2")->setValue(20);
        part<QScrollBar>(*form, "scbTrans")->setValue(2);
        QCOMPARE(session->keyOffset(), -2);
        click(part<QPushButton>(*form, "btnRen440"));
        QCOMPARE(session->table().at(0), 2637);
    }

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        // As the program does at start, whatever the system's language.
        QVERIFY(harmovik::InstallToolkitTranslation(*qApp));
        QApplication::setQuitOnLastWindowClosed(false);
        verifyRegisteredLocale();
    }

    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        output = std::make_unique<RecordingOutput>();
        player = std::make_unique<harmovik::ClipPhrasePlayer>(*output);
        session = std::make_unique<harmovik::TuningSession>();
        form = std::make_unique<TForm1>(*session, *player);
        dialogAnswer.clear();
        dialogsAsked = 0;
        form->setFileChooser(
            [this](FileDialogKind kind, const QString &caption, const QString &filter) {
                ++dialogsAsked;
                askedKind = kind;
                askedCaption = caption;
                askedFilter = filter;
                return dialogAnswer;
            });
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void cleanup() {
        form.reset();
        session.reset();
        player.reset();
        output.reset();
        folder.reset();
    }

    // ---- Drops ------------------------------------------------------------

    void dropAccepted_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("withCopy");
        QTest::addColumn<bool>("accepted");
        const QString scl = fixture("just.scl"), kbm = fixture("c256.kbm");
        QTest::newRow("one scale") << QStringList{scl} << true << true;
        QTest::newRow("scale and mapping") << QStringList{scl, kbm} << true << true;
        QTest::newRow("mapping and scale") << QStringList{kbm, scl} << true << true;
        QTest::newRow("upper-case suffix")
            << QStringList{QStringLiteral("/tmp/X.SCL")} << true << true;
        // Taken, to be told that it needs its scale.
        QTest::newRow("mapping alone") << QStringList{kbm} << true << true;
        QTest::newRow("two mappings")
            << QStringList{kbm, fixture("e-unmapped.kbm")} << true << false;
        QTest::newRow("two scales") << QStringList{scl, fixture("seven.scl")} << true << false;
        QTest::newRow("three files") << QStringList{scl, kbm, kbm} << true << false;
        QTest::newRow("a text file")
            << QStringList{QStringLiteral("/tmp/notes.txt")} << true << false;
        QTest::newRow("a scale and a text file")
            << QStringList{scl, QStringLiteral("/tmp/notes.txt")} << true << false;
        QTest::newRow("a scale on the web")
            << QStringList{QStringLiteral("https://example.org/just.scl")} << true << false;
        QTest::newRow("a move only") << QStringList{scl} << false << false;
    }

    void dropAccepted() {
        QFETCH(QStringList, paths);
        QFETCH(bool, withCopy);
        QFETCH(bool, accepted);
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << (path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
        mime.setUrls(urls);
        const Qt::DropActions actions =
            withCopy ? Qt::CopyAction | Qt::MoveAction : Qt::DropActions(Qt::MoveAction);
        QVERIFY(form->acceptDrops());
        for (QWidget *target :
             {static_cast<QWidget *>(form.get()), static_cast<QWidget *>(box(3))}) {
            QDragEnterEvent enter(target->rect().center(), actions, &mime, Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            QCOMPARE(enter.isAccepted(), accepted);
            if (accepted)
                QCOMPARE(enter.dropAction(), Qt::CopyAction);
        }
    }

    void dropOpensTheScale_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<Target>("where");
        QTest::addColumn<Values>("expected");
        const QString scl = fixture("just.scl"), kbm = fixture("c256.kbm");
        const Target window = [this] { return static_cast<QWidget *>(form.get()); };
        const Target aBox = [this] { return static_cast<QWidget *>(box(5)); };
        QTest::newRow("scale on the free area") << QStringList{scl} << window << kJustFile;
        QTest::newRow("scale on a frequency box") << QStringList{scl} << aBox << kJustFile;
        QTest::newRow("scale on the tuning name") << QStringList{scl} << Target([this] {
            return static_cast<QWidget *>(part<QLabel>(*form, "Label4"));
        }) << kJustFile;
        QTest::newRow("scale and mapping") << QStringList{scl, kbm} << window << kJustFromC256;
        QTest::newRow("mapping first") << QStringList{kbm, scl} << aBox << kJustFromC256;
    }

    void dropOpensTheScale() {
        QFETCH(QStringList, paths);
        QFETCH(Target, where);
        QFETCH(Values, expected);
        QVERIFY(drop(where(), paths));
        QCOMPARE(toList(session->middleOctave()), toList(expected));
        QStringList boxTexts, expectedTexts;
        for (int p = 0; p < 12; ++p) {
            boxTexts << box(p)->text();
            expectedTexts << local(QString::number(expected[static_cast<std::size_t>(p)] / 10.0));
        }
        QCOMPARE(boxTexts, expectedTexts);
        verifyShownName(*form, kJustFileName);
        // The octaves follow: the C below and the H above.
        QCOMPARE(session->table().at(-12), expected[0] / 2);
        QCOMPARE(session->table().at(23), expected[11] * 2);
        QVERIFY(output->clips.empty());
    }

    // The mapping of the scale's base name beside it is taken, whatever the
    // letter case of either suffix; the name's tool tip says which files the
    // tuning came from.
    void scaleTakesTheMappingBesideIt_data() {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("mapping"); // put beside it; empty: none
        QTest::addColumn<bool>("taken");
        QTest::newRow("lower case") << "pair.scl"
                                    << "pair.kbm" << true;
        QTest::newRow("upper case") << "UP.SCL"
                                    << "UP.KBM" << true;
        QTest::newRow("mixed case") << "Mixed.Scl"
                                    << "Mixed.kBm" << true;
        QTest::newRow("another base name") << "pair.scl"
                                           << "other.kbm" << false;
        QTest::newRow("no mapping") << "pair.scl"
                                    << "" << false;
    }

    void scaleTakesTheMappingBesideIt() {
        QFETCH(QString, scale);
        QFETCH(QString, mapping);
        QFETCH(bool, taken);
        copyInto(fixture("just.scl"), scale);
        if (!mapping.isEmpty())
            copyInto(fixture("c256.kbm"), mapping);
        QVERIFY(drop(form.get(), {inFolder(scale)}));
        QCOMPARE(toList(session->middleOctave()), toList(taken ? kJustFromC256 : kJustFile));
        QStringList expected = {kJustFileName, QStringLiteral("Skala: ") + inFolder(scale)};
        if (taken)
            expected << QStringLiteral("Tastaturafbildning: ") + inFolder(mapping);
        QCOMPARE(plainLines(part<QLabel>(*form, "Label4")->toolTip()), expected);
    }

    // A name that is no UTF-8 opens, dropped or named on the command line;
    // messages and the tool tip show its odd bytes as U+FFFD.
    void nameThatIsNoUtf8_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a good scale") << "just.scl" << true;
        QTest::newRow("a refused scale") << "seven.scl" << false;
    }

    void nameThatIsNoUtf8() {
        QFETCH(QString, content);
        QFETCH(bool, taken);
        const std::string raw =
            QFile::encodeName(folder->path()).toStdString() + "/bad\xff\xfename.scl";
        {
            QFile from(fixture(content.toLatin1().constData()));
            QVERIFY(from.open(QIODevice::ReadOnly));
            std::ofstream to(raw, std::ios::binary);
            const QByteArray bytes = from.readAll();
            to.write(bytes.constData(), bytes.size());
            QVERIFY(to.good());
        }
        const QString shownName = QStringLiteral("bad\uFFFD\uFFFDname.scl");
        const QString url =
            QStringLiteral("file://") +
            QString::fromLatin1(QByteArray::fromStdString(raw).toPercentEncoding("/"));

        // A watch for a message only where one comes: a watch left waiting
        // would take the next test's message.
        const auto seen = taken ? nullptr : closeNextMessageBox();
        QVERIFY(drop(form.get(), {url}));
        if (taken) {
            QCOMPARE(toList(session->middleOctave()), toList(kJustFile));
            QVERIFY2(part<QLabel>(*form, "Label4")->toolTip().contains(shownName),
                     qPrintable(part<QLabel>(*form, "Label4")->toolTip()));
        } else {
            QTRY_VERIFY(seen->shown);
            QVERIFY2(seen->text.contains(shownName), qPrintable(seen->text));
            QCOMPARE(toList(session->middleOctave()), toList(kEqual440));
        }

        // As the command line hands it over: the bytes of argv.
        click(part<QPushButton>(*form, "btnRen440"));
        const auto seenAgain = taken ? nullptr : closeNextMessageBox();
        form->openTuningFilesAtStart(std::vector{std::filesystem::path(raw)});
        if (taken) {
            QCOMPARE(toList(session->middleOctave()), toList(kJustFile));
        } else {
            QTRY_VERIFY(seenAgain->shown);
            QCOMPARE(part<QLabel>(*form, "Label4")->text(), QStringLiteral("Ren stemning"));
        }
    }

    // Hovering the name shows its tool tip: the whole name and its files.
    void nameToolTipOnHover() {
        part<QLineEdit>(*form, "edtNavn1")
            ->setText(QStringLiteral("Et navn med <b>tegn</b> & ") + QString(60, QLatin1Char('M')));
        click(part<QPushButton>(*form, "btnGem1"));
        QVERIFY(part<QLabel>(*form, "Label4")->text().endsWith(QChar(0x2026)));
        const QPoint on = part<QLabel>(*form, "Label4")->geometry().center();
        QTest::mouseMove(form.get(), on);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(plainLines(QToolTip::text()),
                 QStringList{part<QLineEdit>(*form, "edtNavn1")->text()});
    }

    // A mapping chosen in the open dialog on its own is told it needs its
    // scale, and nothing changes.
    void mappingAloneFromTheDialog() {
        const QString before = windowState(*form, *session);
        dialogAnswer = fixture("c256.kbm");
        const auto seen = closeNextMessageBox();
        part<QScrollBar>(*form, "ScrollBar1")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(dialogsAsked, 1);
        QVERIFY(seen->shown);
        verifyMessageNames(*seen, QStringLiteral("c256.kbm"));
        QVERIFY2(seen->text.contains(QStringLiteral("kræver sin skala (.scl)")),
                 qPrintable(seen->text));
        QCOMPARE(windowState(*form, *session), before);
    }

    void refusedFileChangesNothing_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("says"); // a part of the message, in Danish
        QTest::newRow("seven notes, no mapping")
            << QStringList{fixture("seven.scl")} << QStringLiteral("seven.scl")
            << QStringLiteral("skalaen har 7 toner");
        QTest::newRow("no number on a pitch line")
            << QStringList{fixture("bad-pitch.scl")} << QStringLiteral("bad-pitch.scl")
            << QStringLiteral("bad-pitch.scl, linje 9: ");
        QTest::newRow("mapping leaves E unmapped")
            << QStringList{fixture("just.scl"), fixture("e-unmapped.kbm")}
            << QStringLiteral("e-unmapped.kbm") << QStringLiteral("er ikke afbildet");
        QTest::newRow("no such file")
            << QStringList{QStringLiteral("/nonexistent/harmovik/gone.scl")}
            << QStringLiteral("gone.scl") << QStringLiteral("Filen eller mappen findes ikke");
        QTest::newRow("over 1 MiB")
            << QStringList{QStringLiteral("huge.scl")} << QStringLiteral("huge.scl")
            << QStringLiteral("filen er større end 1048576 byte");
        QTest::newRow("a mapping alone")
            << QStringList{fixture("c256.kbm")} << QStringLiteral("c256.kbm")
            << QStringLiteral("kræver sin skala (.scl)");
    }

    void refusedFileChangesNothing() {
        QFETCH(QStringList, paths);
        QFETCH(QString, named);
        QFETCH(QString, says);
        if (paths == QStringList{QStringLiteral("huge.scl")}) {
            // A valid scale behind a mebibyte of comments.
            QFile huge(inFolder(QStringLiteral("huge.scl")));
            QVERIFY(huge.open(QIODevice::WriteOnly));
            const QByteArray comment = QByteArray(1023, '!') + '\n';
            for (int k = 0; k < 1024; ++k)
                huge.write(comment);
            QFile just(fixture("just.scl"));
            QVERIFY(just.open(QIODevice::ReadOnly));
            huge.write(just.readAll());
            huge.close();
            paths = QStringList{huge.fileName()};
        }
        // A window with a tuning, a hand edit and a store in use.
        click(part<QPushButton>(*form, "btnPyt415"));
        typeAndLeave(box(4), local(QStringLiteral("333.3")));
        part<QLineEdit>(*form, "edtNavn2")->setText(QStringLiteral("Gemt"));
        click(part<QPushButton>(*form, "btnGem2"));
        const Values stored = session->middleOctave();
        const QString before = windowState(*form, *session);

        const auto seen = closeNextMessageBox();
        QVERIFY(drop(form.get(), paths));
        // The drop has been answered before the message opens, so the
        // program it came from is not held until OK is clicked.
        QVERIFY(!seen->shown);
        QVERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY(seen->shown);
        verifyMessageNames(*seen, named);
        QVERIFY2(seen->text.contains(says), qPrintable(seen->text));
        QCOMPARE(windowState(*form, *session), before);
        click(part<QPushButton>(*form, "btnIndsaetLigesvaev"));
        click(part<QPushButton>(*form, "btnIndsaet2"));
        QCOMPARE(toList(session->middleOctave()), toList(stored));
        QCOMPARE(part<QLabel>(*form, "Label4")->text(), QStringLiteral("Gemt"));

        // The window goes on: the next good file is taken.
        QVERIFY(drop(form.get(), {fixture("just.scl")}));
        QCOMPARE(toList(session->middleOctave()), toList(kJustFile));
    }

    // ---- The context menu and its shortcuts --------------------------------

    void contextMenuEntries_data() {
        QTest::addColumn<Target>("where");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("shown");
        // Right of the tuning name, above the boxes.
        QTest::newRow("free area") << Target([this] { return static_cast<QWidget *>(form.get()); })
                                   << QPoint(460, 90) << true;
        QTest::newRow("tuning name")
            << Target([this] { return static_cast<QWidget *>(part<QLabel>(*form, "Label4")); })
            << QPoint(4, 4) << true;
        QTest::newRow("inside a frame") << Target([this] {
            return static_cast<QWidget *>(part<QGroupBox>(*form, "GroupBox1"));
        }) << QPoint(140, 170) << true;
        QTest::newRow("a button") << Target([this] {
            return static_cast<QWidget *>(part<QPushButton>(*form, "btnTreklang"));
        }) << QPoint(10, 10) << false;
    }

    void contextMenuEntries() {
        QFETCH(Target, where);
        QFETCH(QPoint, at);
        QFETCH(bool, shown);
        QWidget *target = where();
        const QStringList expected = {
            QStringLiteral("Åbn Scala-fil...\tCtrl+O"),
            QStringLiteral("Gem som Scala-fil...\tCtrl+S"),
            QStringLiteral("---"),
            QStringLiteral("Gem skala som WAV-fil..."),
            QStringLiteral("Gem treklang som WAV-fil..."),
            QStringLiteral("Gem kadence som WAV-fil..."),
            QStringLiteral("---"),
            QStringLiteral("Gem som MIDI-stemning (.syx)..."),
            QStringLiteral("Gem skala som MIDI-fil..."),
            QStringLiteral("Gem treklang som MIDI-fil..."),
            QStringLiteral("Gem kadence som MIDI-fil..."),
            QStringLiteral("---"),
            QStringLiteral("Kammertone..."),
            QStringLiteral("Historiske stemninger"),
            QStringLiteral("Klang"),
            QStringLiteral("---"),
            QStringLiteral("Lyt og sammenlign\tCtrl+L"),
            QStringLiteral("Intervaller og svævninger\tCtrl+I"),
            QStringLiteral("Stem instrumentet\tCtrl+M"),
            QStringLiteral("Stemmevejledning\tCtrl+G"),
            QStringLiteral("---"),
            QStringLiteral("Stop\tEsc"),
        };
        QCOMPARE(contextMenu(target, at), shown ? expected : QStringList{});
        // Nothing in the window's look: no menu bar, no new control.
        QVERIFY(form->findChildren<QMenuBar *>().isEmpty());
        QCOMPARE(form->size(), QSize(TForm1::kClientWidth, TForm1::kClientHeight));
    }

    void openWithCtrlO() {
        copyInto(fixture("just.scl"), QStringLiteral("opened.scl"));
        dialogAnswer = inFolder(QStringLiteral("opened.scl"));
        part<QScrollBar>(*form, "ScrollBar1")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(dialogsAsked, 1);
        QCOMPARE(askedKind, FileDialogKind::Open);
        QCOMPARE(askedCaption, QStringLiteral("Åbn Scala-fil"));
        QCOMPARE(askedFilter, QStringLiteral("Scala-skalaer (*.scl)"));
        QCOMPARE(toList(session->middleOctave()), toList(kJustFile));
        verifyShownName(*form, kJustFileName);

        // Cancelled: nothing changes.
        click(part<QPushButton>(*form, "btnIndsaetLigesvaev"));
        dialogAnswer.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(dialogsAsked, 2);
        QCOMPARE(toList(session->middleOctave()), toList(kEqual440));
    }

    void openFromTheMenu() {
        dialogAnswer = fixture("just.scl");
        contextMenu(form.get(), QPoint(460, 90), QStringLiteral("Åbn Scala-fil..."));
        QCOMPARE(dialogsAsked, 1);
        QCOMPARE(toList(session->middleOctave()), toList(kJustFile));
    }

    // A scale opened and not changed since is saved with its own pitch lines:
    // 45/32 stays 45/32. Changed by hand, it is saved as exact ratios of its
    // exact pitches: F# still 45/32, with its cents as a comment.
    void savedScaleKeepsTheFilesLines_data() {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("fSharp"); // the pitch line of F#/Gb
        QTest::newRow("as opened") << false << " 45/32";
        QTest::newRow("H changed") << true << " 45/32 ! 590.22 cents";
    }

    void savedScaleKeepsTheFilesLines() {
        QFETCH(bool, changed);
        QFETCH(QString, fSharp);
        QVERIFY(drop(form.get(), {fixture("just.scl")}));
        if (changed)
            typeAndLeave(box(11), QStringLiteral("500"));
        dialogAnswer = inFolder(QStringLiteral("again"));
        part<QScrollBar>(*form, "ScrollBar1")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        const QStringList lines = significantLines(fileText(inFolder(QStringLiteral("again.scl"))));
        QCOMPARE(lines.value(0), kJustFileName);
        QCOMPARE(lines.value(7), fSharp);
        // Read back, it gives what the window showed.
        const Values saved = session->middleOctave();
        click(part<QPushButton>(*form, "btnIndsaetLigesvaev"));
        QVERIFY(drop(form.get(), {inFolder(QStringLiteral("again.scl"))}));
        QCOMPARE(toList(session->middleOctave()), toList(saved));
    }

    void saveWithCtrlSAndReadBack() {
        QVERIFY(drop(form.get(), {fixture("just.scl")}));
        // H typed but not yet left: the save commits it first.
        typeInto(box(11), QStringLiteral("500"));
        dialogAnswer = inFolder(QStringLiteral("mine"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogsAsked, 1);
        QCOMPARE(askedKind, FileDialogKind::SaveScala);
        QCOMPARE(askedCaption, QStringLiteral("Gem som Scala-fil"));
        QCOMPARE(askedFilter, QStringLiteral("Scala-skalaer (*.scl)"));
        QCOMPARE(session->table().at(11), 5000);

        QCOMPARE(significantLines(fileText(inFolder(QStringLiteral("mine.scl")))), kSavedScale);
        QCOMPARE(significantLines(fileText(inFolder(QStringLiteral("mine.kbm")))), kSavedMapping);
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("mine.kbm"), QStringLiteral("mine.scl")}));

        // Read back: the same twelve values and the same name.
        const Values saved = session->middleOctave();
        click(part<QPushButton>(*form, "btnIndsaetLigesvaev"));
        dialogAnswer = inFolder(QStringLiteral("mine.scl"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(toList(session->middleOctave()), toList(saved));
        verifyShownName(*form, kJustFileName);
    }

    void saveRefused_data() {
        QTest::addColumn<Step>("cause");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("dialogAsked");
        const Step mappingIsAFolder = [this] {
            QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("mine.kbm")));
        };
        QTest::newRow("a zero frequency")
            << Step([this] { typeAndLeave(box(2), QStringLiteral("0")); }) << "mine.scl" << false;
        QTest::newRow("a negative frequency")
            << Step([this] { typeAndLeave(box(9), QStringLiteral("-440")); }) << "mine.scl"
            << false;
        QTest::newRow("no such folder") << Step([] {}) << "missing/mine.scl" << true;
        QTest::newRow("mapping cannot be written, no scale before")
            << mappingIsAFolder << "mine.scl" << true;
        QTest::newRow("mapping cannot be written, old scale kept")
            << Step([this, mappingIsAFolder] {
                   mappingIsAFolder();
                   QFile old(inFolder(QStringLiteral("mine.scl")));
                   QVERIFY(old.open(QIODevice::WriteOnly));
                   old.write("! the old scale\n");
               })
            << "mine.scl" << true;
    }

    void saveRefused() {
        QFETCH(Step, cause);
        QFETCH(QString, answer);
        QFETCH(bool, dialogAsked);
        QDir dir(folder->path());
        cause();
        const QStringList filesBefore = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QString oldScale = fileText(inFolder(QStringLiteral("mine.scl")));
        dialogAnswer = inFolder(answer);

        const auto seen = closeNextMessageBox();
        click(part<QPushButton>(*form, "btnGem1")); // the focus away from the boxes first
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(seen->shown);
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QVERIFY(!seen->text.isEmpty());
        QCOMPARE(dialogsAsked, dialogAsked ? 1 : 0);
        // Nothing written, nothing left half-written, no temporary file.
        QCOMPARE(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
        QCOMPARE(fileText(inFolder(QStringLiteral("mine.scl"))), oldScale);
    }

    void saveStopsAtATextThatIsNoFrequency() {
        // The box being edited fails its commit as leaving it would: emptied,
        // the cursor back in it, and nothing asked or written.
        typeInto(box(3), QStringLiteral("abc"));
        dialogAnswer = inFolder(QStringLiteral("mine.scl"));
        QTest::keyClick(box(3), Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(dialogsAsked, 0);
        QCOMPARE(box(3)->text(), QString());
        QVERIFY(box(3)->hasFocus());
        QCOMPARE(session->table().at(3), 3111);
        QVERIFY(QDir(folder->path()).entryList(QDir::Files).isEmpty());
    }

    // ---- Qt's own save dialog ----------------------------------------------
    // Driven for real: the name typed without its suffix, Enter, and the one
    // question naming every file that is there already.

    void saveDialogAsksOnce_data() {
        QTest::addColumn<QString>("entry"); // in the context menu
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("asked");   // the files the question names
        QTest::addColumn<QStringList>("written"); // the files with new content after
        const QString wav = QStringLiteral("Gem skala som WAV-fil...");
        const QString scala = QStringLiteral("Gem som Scala-fil...");
        const QStringList none;
        QTest::newRow("WAV over an existing one, no") << wav << QStringList{"take1.wav"} << "take1"
                                                      << false << QStringList{"take1.wav"} << none;
        QTest::newRow("WAV over an existing one, yes")
            << wav << QStringList{"take1.wav"} << "take1" << true << QStringList{"take1.wav"}
            << QStringList{"take1.wav"};
        QTest::newRow("WAV, nothing there") << wav << QStringList{"take1.txt"} << "take1" << false
                                            << none << QStringList{"take1.wav"};
        QTest::newRow("scale over an existing scale, no")
            << scala << QStringList{"mine.scl"} << "mine" << false << QStringList{"mine.scl"}
            << none;
        QTest::newRow("the mapping beside it exists, no")
            << scala << QStringList{"mine.kbm"} << "mine" << false << QStringList{"mine.kbm"}
            << none;
        QTest::newRow("the mapping beside it exists, yes")
            << scala << QStringList{"mine.kbm"} << "mine" << true << QStringList{"mine.kbm"}
            << QStringList{"mine.scl", "mine.kbm"};
        QTest::newRow("both exist, no") << scala << QStringList{"mine.scl", "mine.kbm"} << "mine"
                                        << false << QStringList{"mine.scl", "mine.kbm"} << none;
        QTest::newRow("both exist, yes")
            << scala << QStringList{"mine.scl", "mine.kbm"} << "mine" << true
            << QStringList{"mine.scl", "mine.kbm"} << QStringList{"mine.scl", "mine.kbm"};
        QTest::newRow("scale, nothing there")
            << scala << none << "mine" << false << none << QStringList{"mine.scl", "mine.kbm"};
    }

    void saveDialogAsksOnce() {
        QFETCH(QString, entry);
        QFETCH(QStringList, existing);
        QFETCH(QString, typed);
        QFETCH(bool, yes);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, written);
        // A scale opened from the folder first: the dialog opens there, and
        // the name is typed alone.
        copyInto(fixture("just.scl"), QStringLiteral("opened.scl"));
        dialogAnswer = inFolder(QStringLiteral("opened.scl"));
        part<QScrollBar>(*form, "ScrollBar1")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(toList(session->middleOctave()), toList(kJustFile));
        QVERIFY(QFile::remove(dialogAnswer));
        form->setFileChooser({}); // Qt's own dialogs

        const QByteArray old = "old content\n";
        for (const QString &name : existing) {
            QFile file(inFolder(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }

        SaveDialogDriver driver(typed, yes ? QMessageBox::Yes : QMessageBox::No);
        contextMenu(form.get(), QPoint(460, 100), entry);
        QVERIFY(driver.dialogSeen);
        QCOMPARE(driver.questions.size(), asked.isEmpty() ? 0 : 1);
        if (!asked.isEmpty()) {
            const QString question = driver.questions.front();
            for (const QString &name :
                 {typed + QStringLiteral(".wav"), typed + QStringLiteral(".scl"),
                  typed + QStringLiteral(".kbm")})
                QVERIFY2(question.contains(inFolder(name)) == asked.contains(name),
                         qPrintable(question));
            // In Danish, as the window is.
            QCOMPARE(driver.questionButtons, (QStringList{"&Ja", "&Nej"}));
        }
        QVERIFY(driver.dialogTexts.contains(QStringLiteral("&Gem")));
        QVERIFY(driver.dialogTexts.contains(QStringLiteral("Annuller")));
        QVERIFY(driver.dialogTexts.contains(QStringLiteral("&Filnavn:")));
        // Cancelled after a no: nothing written.
        QCOMPARE(driver.cancelled, written.isEmpty());

        QStringList expectedFiles = existing + written;
        expectedFiles.removeDuplicates();
        expectedFiles.sort();
        QCOMPARE(QDir(folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 expectedFiles);
        for (const QString &name : expectedFiles) {
            QFile file(inFolder(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            QVERIFY2((content == old) != written.contains(name), qPrintable(name));
        }
    }

    // Qt's own menus speak Danish too: the name box's menu.
    void textBoxMenuInDanish() {
        const QPoint at = part<QLineEdit>(*form, "edtNavn1")->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                part<QLineEdit>(*form, "edtNavn1")->mapToGlobal(at));
        QCoreApplication::sendEvent(part<QLineEdit>(*form, "edtNavn1"), &event);
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QStringList entries;
        for (const QAction *action : menu->actions())
            if (!action->isSeparator())
                entries << action->text().section(QLatin1Char('\t'), 0, 0);
        menu->close();
        QCOMPARE(entries, (QStringList{"&Fortryd", "&Omgør", "K&lip", "&Kopiér", "&Sæt ind", "Slet",
                                       "Markér alt"}));
    }

    // ---- Cents -------------------------------------------------------------

    // The cents come from the exact pitches: equal temperament's C is 0.0;
    // the opened file's F# is 45/32 of C, 590.224 cents, and its A 5/3,
    // 884.359: 590.224 - 884.359 + 300 = +5.865 from equal temperament at
    // that A.
    void centsToolTips_data() {
        QTest::addColumn<Step>("before");
        QTest::addColumn<int>("pitch");
        QTest::addColumn<QString>("toolTip"); // with a point; checked in the locale's form
        const Step nothing = [] {};
        const Step just = [this] { click(part<QPushButton>(*form, "btnRen440")); };
        const Step opened = [this] { QVERIFY(drop(form.get(), {fixture("just.scl")})); };
        const Step aAtZero = [this] { typeAndLeave(box(9), QStringLiteral("0")); };
        QTest::newRow("start-up C") << nothing << 0 << "C: 261.6 Hz, 0.0 cent fra ligesvævende";
        QTest::newRow("start-up A, exactly zero")
            << nothing << 9 << "A: 440 Hz, 0.0 cent fra ligesvævende";
        QTest::newRow("just C") << just << 0 << "C: 263.7 Hz, +13.7 cent fra ligesvævende";
        QTest::newRow("just E") << just << 4 << "E: 329.6 Hz, -0.1 cent fra ligesvævende";
        QTest::newRow("just G#/Ab") << just << 8 << "G#/Ab: 412.1 Hz, -13.4 cent fra ligesvævende";
        QTest::newRow("opened file F#/Gb")
            << opened << 6 << "F#/Gb: 371.2 Hz, +5.9 cent fra ligesvævende";
        QTest::newRow("opened file A#/Bb")
            << opened << 10 << "A#/Bb: 475.2 Hz, +33.2 cent fra ligesvævende";
        QTest::newRow("typed H") << Step([this] { typeAndLeave(box(11), QStringLiteral("500")); })
                                 << 11 << "H: 500 Hz, +21.3 cent fra ligesvævende";
        QTest::newRow("rounds to zero from below") << Step([this] {
            typeAndLeave(box(9), QStringLiteral("14080"));
            typeAndLeave(box(0), QStringLiteral("8372"));
        }) << 0 << "C: 8372 Hz, 0.0 cent fra ligesvævende";
        QTest::newRow("A at zero: the A") << aAtZero << 9 << "A: 0 Hz";
        QTest::newRow("A at zero: another note") << aAtZero << 0 << "C: 261.6 Hz";
        QTest::newRow("negative C")
            << Step([this] { typeAndLeave(box(0), QStringLiteral("-5")); }) << 0 << "C: -5 Hz";
        QTest::newRow("recalled store") << Step([this] {
            click(part<QPushButton>(*form, "btnRen440"));
            click(part<QPushButton>(*form, "btnGem1"));
            click(part<QPushButton>(*form, "btnIndsaetLigesvaev"));
            QCOMPARE(box(7)->toolTip(),
                     local(QStringLiteral("G: 392 Hz, 0.0 cent fra ligesvævende")));
            click(part<QPushButton>(*form, "btnIndsaet1"));
        }) << 7 << "G: 395.6 Hz, +15.8 cent fra ligesvævende";
    }

    void centsToolTips() {
        QFETCH(Step, before);
        QFETCH(int, pitch);
        QFETCH(QString, toolTip);
        before();
        QCOMPARE(box(pitch)->toolTip(), local(toolTip));
    }

    // ---- WAV files ---------------------------------------------------------

    void phraseAsWav_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("button");
        QTest::newRow("scale") << "Gem skala som WAV-fil..."
                               << "Gem skala som WAV-fil"
                               << "btnSingleSkala";
        QTest::newRow("triad") << "Gem treklang som WAV-fil..."
                               << "Gem treklang som WAV-fil"
                               << "btnTreklang";
        QTest::newRow("cadence") << "Gem kadence som WAV-fil..."
                                 << "Gem kadence som WAV-fil"
                                 << "btnKadence";
    }

    void phraseAsWav() {
        QFETCH(QString, entry);
        QFETCH(QString, caption);
        QFETCH(QString, button);
        setUnusualPhraseSettings();
        // The G typed but not left: the file has the new G.
        typeInto(box(7), QStringLiteral("400"));
        dialogAnswer = inFolder(QStringLiteral("phrase"));
        contextMenu(form.get(), QPoint(460, 90), entry);
        QCOMPARE(dialogsAsked, 1);
        QCOMPARE(askedKind, FileDialogKind::SaveWav);
        QCOMPARE(askedCaption, caption);
        QCOMPARE(askedFilter, QStringLiteral("WAV-filer (*.wav)"));
        QCOMPARE(session->table().at(7), 4000);
        QVERIFY2(output->clips.empty(), "saving played the phrase");

        const std::vector<std::uint8_t> wav = fileBytes(inFolder(QStringLiteral("phrase.wav")));
        QVERIFY(wav.size() >= 44);
        const std::uint32_t dataSize = le32(wav, 40);
        const std::size_t pad = dataSize % 2;
        QCOMPARE(tag(wav, 0), QByteArray("RIFF"));
        QCOMPARE(le32(wav, 4), 36 + dataSize + pad);
        QCOMPARE(tag(wav, 8), QByteArray("WAVE"));
        QCOMPARE(tag(wav, 12), QByteArray("fmt "));
        QCOMPARE(le32(wav, 16), 16u);    // the plain PCM format chunk
        QCOMPARE(le16(wav, 20), 1);      // PCM
        QCOMPARE(le16(wav, 22), 1);      // mono
        QCOMPARE(le32(wav, 24), 11025u); // samples per second
        QCOMPARE(le32(wav, 28), 11025u); // bytes per second
        QCOMPARE(le16(wav, 32), 1);      // block align
        QCOMPARE(le16(wav, 34), 8);      // bits per sample
        QCOMPARE(tag(wav, 36), QByteArray("data"));
        QCOMPARE(wav.size(), 44 + dataSize + pad);

        // The samples are what playing the phrase sends to the output.
        click(form->findChild<QPushButton *>(button));
        QTRY_VERIFY(!form->phrasePlaying());
        std::vector<std::uint8_t> played;
        for (const auto &clip : output->clips)
            played.insert(played.end(), clip.begin() + harmovik::kWavClipHeadSize, clip.end());
        QVERIFY(!played.empty());
        QCOMPARE(std::size_t{dataSize}, played.size());
        QVERIFY(std::equal(played.begin(), played.end(), wav.begin() + 44));
    }

    void wavWriteFailureReported() {
        dialogAnswer = inFolder(QStringLiteral("missing/triad.wav"));
        const auto seen = closeNextMessageBox();
        part<QAction>(*form, "actGemTreklangWav")->trigger();
        QVERIFY(seen->shown);
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QVERIFY2(seen->text.contains(QLatin1String("triad.wav")), qPrintable(seen->text));
        QVERIFY(QDir(folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // ---- While a phrase sounds ----------------------------------------------
    // Mouse and keys wait for the phrase's end (the window holds them back);
    // a drop, or an entry's handler reached all the same, is refused then and
    // not done later.

    void ignoredWhilePhrasePlays_data() {
        QTest::addColumn<QString>("request");
        QTest::newRow("drop") << "drop";
        QTest::newRow("open") << "actAabnScala";
        QTest::newRow("save as Scala") << "actGemScala";
        QTest::newRow("scale as WAV") << "actGemSkalaWav";
        QTest::newRow("cadence as WAV") << "actGemKadenceWav";
    }

    void ignoredWhilePhrasePlays() {
        QFETCH(QString, request);
        dialogAnswer = inFolder(QStringLiteral("during.scl"));
        copyInto(fixture("just.scl"), QStringLiteral("during.scl"));
        const QString before = windowState(*form, *session);
        const QStringList filesBefore = QDir(folder->path()).entryList(QDir::Files);
        bool playingThen = false;
        bool dropTaken = false;
        output->onClip = harmovik::testing::OnWindowThread([&](int clip) {
            if (clip != 2)
                return;
            playingThen = form->phrasePlaying();
            if (request == QLatin1String("drop"))
                dropTaken = drop(form.get(), {dialogAnswer});
            else
                form->findChild<QAction *>(request)->trigger();
            QCOMPARE(windowState(*form, *session), before);
        });
        click(part<QPushButton>(*form, "btnKadence"));
        QTRY_VERIFY(!form->phrasePlaying());
        QVERIFY(playingThen);
        QVERIFY(!dropTaken);
        QCOMPARE(output->clips.size(), std::size_t{16});
        QCoreApplication::processEvents();
        QCOMPARE(dialogsAsked, 0);
        QCOMPARE(windowState(*form, *session), before);
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files), filesBefore);
    }
};

QTEST_MAIN(TuningFilesTest)
#include "tuning_files_test.moc"
