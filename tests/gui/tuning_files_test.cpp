// The window's files on Qt's offscreen platform: Scala scales dropped,
// opened and saved through the context menu and its shortcuts, refused files
// leaving everything as it was, the cents tool tips, the phrases saved as WAV
// files, and nothing of this changing the table while a phrase sounds.
#include "core/sound.h"
#include "core/tuning.h"
#include "gui/Main.h"
#include "support/locale_text.h"
#include "support/recording_output.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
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
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <array>
#include <clocale>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using harmovik::Tenths;
using harmovik::testing::expectedSeparator;
using harmovik::testing::local;
using harmovik::testing::RecordingOutput;
using harmovik::testing::verifyRegisteredLocale;
using Values = std::array<Tenths, 12>;
using FileDialogKind = TForm1::FileDialogKind;
Q_DECLARE_METATYPE(Values)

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
    QStringLiteral(" 232/165 ! 589.99 cents, 45/32 -0.23"),
    QStringLiteral(" 3/2 ! 701.96 cents"),
    QStringLiteral(" 8/5 ! 813.69 cents"),
    QStringLiteral(" 5/3 ! 884.36 cents"),
    QStringLiteral(" 9/5 ! 1017.60 cents"),
    QStringLiteral(" 125/66 ! 1105.67 cents"),
    QStringLiteral(" 2/1 ! 1200.00 cents"),
};
const QStringList kSavedMapping = {
    QStringLiteral("12"), QStringLiteral("0"),     QStringLiteral("127"), QStringLiteral("60"),
    QStringLiteral("60"), QStringLiteral("264.0"), QStringLiteral("12"),  QStringLiteral("0"),
    QStringLiteral("1"),  QStringLiteral("2"),     QStringLiteral("3"),   QStringLiteral("4"),
    QStringLiteral("5"),  QStringLiteral("6"),     QStringLiteral("7"),   QStringLiteral("8"),
    QStringLiteral("9"),  QStringLiteral("10"),    QStringLiteral("11"),
};

// just.scl placed with A at 440 Hz: C = 440 * 3/5; F#/Gb 371.25 Hz rounds to
// the even 3712.
const Values kJustFile = {2640, 2816, 2970, 3168, 3300, 3520, 3712, 3960, 4224, 4400, 4752, 4950};
// just.scl with c256.kbm: C tuned to 256 Hz.
const Values kJustFromC256 = {2560, 2731, 2880, 3072, 3200, 3413,
                              3600, 3840, 4096, 4267, 4608, 4800};
const Values kEqual440 = {2616, 2772, 2937, 3111, 3296, 3492, 3700, 3920, 4153, 4400, 4662, 4939};
const QString kJustFileName = QStringLiteral("Ren stemning fra en fil, 5-grænse");

QString fixture(const char *name) {
    return QStringLiteral(HARMOVIK_WINDOW_DATA "/") + QLatin1String(name);
}

QList<int> toList(const Values &values) {
    return QList<int>(values.begin(), values.end());
}

Values middleOctave(const TForm1 &form) {
    Values values{};
    for (int p = 0; p < 12; ++p)
        values[static_cast<std::size_t>(p)] = form.FreqTab.at(p);
    return values;
}

// Everything a refused or ignored file must leave as it was, as one text so
// that a difference shows where it lies.
QString windowState(const TForm1 &form) {
    QStringList parts;
    QStringList table;
    for (int slot = harmovik::FreqTable::kLowestSlot; slot <= harmovik::FreqTable::kHighestSlot;
         ++slot)
        table << QString::number(form.FreqTab.at(slot));
    parts << QStringLiteral("table ") + table.join(QLatin1Char(' '));
    QStringList boxes;
    for (const QLineEdit *box : form.FreqBoxes)
        boxes << box->text();
    parts << QStringLiteral("boxes ") + boxes.join(QLatin1Char(' '));
    parts << QStringLiteral("name ") + form.Label4->text();
    // The stores as their controls show them; their values are checked by
    // recalling them.
    auto store = [](const QLineEdit *name, const QPushButton *save, const QPushButton *recall) {
        return QStringLiteral("store %1%2, save %3, recall %4")
            .arg(name->text(), name->isReadOnly() ? QStringLiteral(" (read-only)") : QString(),
                 save->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"),
                 recall->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
    };
    parts << store(form.edtNavn1, form.btnGem1, form.btnIndsaet1);
    parts << store(form.edtNavn2, form.btnGem2, form.btnIndsaet2);
    return parts.join(QLatin1Char('\n'));
}

struct SeenMessage {
    bool shown = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Watches for the next modal message box, notes what it says and closes it.
std::shared_ptr<SeenMessage> closeNextMessageBox() {
    auto seen = std::make_shared<SeenMessage>();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [seen, poll] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            seen->shown = true;
            seen->text = box->text();
            seen->title = box->windowTitle();
            seen->icon = box->icon();
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
            *poll = nullptr; // ends the cycle
            return;
        }
        QTimer::singleShot(10, qApp, *poll);
    };
    QTimer::singleShot(0, qApp, *poll);
    return seen;
}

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
    std::unique_ptr<TForm1> form;
    std::unique_ptr<QTemporaryDir> folder;
    // The file dialog's stand-in: what it was asked and what it answers.
    QString dialogAnswer;
    int dialogsAsked = 0;
    FileDialogKind askedKind = FileDialogKind::Open;
    QString askedCaption;
    QString askedFilter;

    QLineEdit *box(int p) const { return form->FreqBoxes[static_cast<std::size_t>(p)]; }

    QString inFolder(const QString &name) const { return folder->filePath(name); }

    void copyInto(const QString &from, const QString &name) const {
        QFile::remove(inFolder(name));
        QVERIFY(QFile::copy(from, inFolder(name)));
    }

    // A click as a person makes it: press, a moment, release.
    static void click(QWidget *widget) {
        QTest::mousePress(widget, Qt::LeftButton);
        QTest::qWait(100);
        QTest::mouseRelease(widget, Qt::LeftButton);
    }

    // Types over what a box holds and stays in it.
    static void typeInto(QLineEdit *edit, const QString &text) {
        edit->setFocus(Qt::MouseFocusReason);
        QVERIFY(edit->hasFocus());
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QCOMPARE(edit->text(), text);
    }

    static void typeAndLeave(QLineEdit *edit, const QString &text) {
        typeInto(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }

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
            QTest::mousePress(menu, Qt::LeftButton, {}, on);
            QTest::qWait(100);
            QTest::mouseRelease(menu, Qt::LeftButton, {}, on);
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
        QCOMPARE(seen.title, QCoreApplication::applicationName());
        QCOMPARE(seen.icon, QMessageBox::Critical);
    }

    // Volume 90, length 20, key A#/Bb (its low bass folded up an octave) and
    // just intonation: a phrase unlike the start-up one in every part.
    void setUnusualPhraseSettings() {
        form->ScrollBar1->setValue(90);
        form->ScrollBar2->setValue(20);
        form->scbTrans->setValue(2);
        QCOMPARE(form->KeyOffset, -2);
        click(form->btnRen440);
        QCOMPARE(form->FreqTab.at(0), 2637);
    }

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        QApplication::setQuitOnLastWindowClosed(false);
        verifyRegisteredLocale();
    }

    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        output = std::make_unique<RecordingOutput>();
        form = std::make_unique<TForm1>(*output);
        dialogAnswer.clear();
        dialogsAsked = 0;
        form->chooseFile = [this](FileDialogKind kind, const QString &caption,
                                  const QString &filter) {
            ++dialogsAsked;
            askedKind = kind;
            askedCaption = caption;
            askedFilter = filter;
            return dialogAnswer;
        };
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void cleanup() {
        form.reset();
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
        QTest::newRow("mapping alone") << QStringList{kbm} << true << false;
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
        QTest::addColumn<QString>("where");
        QTest::addColumn<Values>("expected");
        const QString scl = fixture("just.scl"), kbm = fixture("c256.kbm");
        QTest::newRow("scale on the free area") << QStringList{scl} << "window" << kJustFile;
        QTest::newRow("scale on a frequency box") << QStringList{scl} << "box" << kJustFile;
        QTest::newRow("scale on the tuning name") << QStringList{scl} << "name" << kJustFile;
        QTest::newRow("scale and mapping") << QStringList{scl, kbm} << "window" << kJustFromC256;
        QTest::newRow("mapping first") << QStringList{kbm, scl} << "box" << kJustFromC256;
    }

    void dropOpensTheScale() {
        QFETCH(QStringList, paths);
        QFETCH(QString, where);
        QFETCH(Values, expected);
        QWidget *target = where == QLatin1String("box")    ? static_cast<QWidget *>(box(5))
                          : where == QLatin1String("name") ? static_cast<QWidget *>(form->Label4)
                                                           : static_cast<QWidget *>(form.get());
        QVERIFY(drop(target, paths));
        QCOMPARE(toList(middleOctave(*form)), toList(expected));
        QStringList boxTexts, expectedTexts;
        for (int p = 0; p < 12; ++p) {
            boxTexts << box(p)->text();
            expectedTexts << local(QString::number(expected[static_cast<std::size_t>(p)] / 10.0));
        }
        QCOMPARE(boxTexts, expectedTexts);
        QCOMPARE(form->Label4->text(), kJustFileName);
        // The octaves follow: the C below and the H above.
        QCOMPARE(form->FreqTab.at(-12), expected[0] / 2);
        QCOMPARE(form->FreqTab.at(23), expected[11] * 2);
        QVERIFY(output->clips.empty());
    }

    void scaleTakesTheMappingBesideIt() {
        copyInto(fixture("just.scl"), QStringLiteral("pair.scl"));
        copyInto(fixture("c256.kbm"), QStringLiteral("pair.kbm"));
        QVERIFY(drop(form.get(), {inFolder(QStringLiteral("pair.scl"))}));
        QCOMPARE(toList(middleOctave(*form)), toList(kJustFromC256));
    }

    void refusedFileChangesNothing_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("named");
        QTest::newRow("seven notes, no mapping")
            << QStringList{fixture("seven.scl")} << QStringLiteral("seven.scl");
        QTest::newRow("no number on a pitch line")
            << QStringList{fixture("bad-pitch.scl")} << QStringLiteral("bad-pitch.scl");
        QTest::newRow("mapping leaves E unmapped")
            << QStringList{fixture("just.scl"), fixture("e-unmapped.kbm")}
            << QStringLiteral("e-unmapped.kbm");
        QTest::newRow("no such file")
            << QStringList{QStringLiteral("/nonexistent/harmovik/gone.scl")}
            << QStringLiteral("gone.scl");
        QTest::newRow("over 1 MiB")
            << QStringList{QStringLiteral("huge.scl")} << QStringLiteral("huge.scl");
    }

    void refusedFileChangesNothing() {
        QFETCH(QStringList, paths);
        QFETCH(QString, named);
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
        click(form->btnPyt415);
        typeAndLeave(box(4), local(QStringLiteral("333.3")));
        form->edtNavn2->setText(QStringLiteral("Gemt"));
        click(form->btnGem2);
        const Values stored = middleOctave(*form);
        const QString before = windowState(*form);

        const auto seen = closeNextMessageBox();
        QVERIFY(drop(form.get(), paths));
        verifyMessageNames(*seen, named);
        QCOMPARE(windowState(*form), before);
        click(form->btnIndsaetLigesvaev);
        click(form->btnIndsaet2);
        QCOMPARE(toList(middleOctave(*form)), toList(stored));
        QCOMPARE(form->Label4->text(), QStringLiteral("Gemt"));

        // The window goes on: the next good file is taken.
        QVERIFY(drop(form.get(), {fixture("just.scl")}));
        QCOMPARE(toList(middleOctave(*form)), toList(kJustFile));
    }

    // ---- The context menu and its shortcuts --------------------------------

    void contextMenuEntries_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("shown");
        QTest::newRow("free area") << "window" << true;
        QTest::newRow("tuning name") << "name" << true;
        QTest::newRow("inside a frame") << "frame" << true;
        QTest::newRow("a button") << "button" << false;
    }

    void contextMenuEntries() {
        QFETCH(QString, where);
        QFETCH(bool, shown);
        QWidget *target = form.get();
        QPoint at(460, 90); // right of the tuning name, above the boxes
        if (where == QLatin1String("name")) {
            target = form->Label4;
            at = QPoint(4, 4);
        } else if (where == QLatin1String("frame")) {
            target = form->GroupBox1;
            at = QPoint(140, 170);
        } else if (where == QLatin1String("button")) {
            target = form->btnTreklang;
            at = QPoint(10, 10);
        }
        const QStringList expected = {
            QStringLiteral("Åbn Scala-fil...\tCtrl+O"),
            QStringLiteral("Gem som Scala-fil...\tCtrl+S"),
            QStringLiteral("---"),
            QStringLiteral("Gem skala som WAV-fil..."),
            QStringLiteral("Gem treklang som WAV-fil..."),
            QStringLiteral("Gem kadence som WAV-fil..."),
        };
        QCOMPARE(contextMenu(target, at), shown ? expected : QStringList{});
        // Nothing in the window's look: no menu bar, no new control.
        QVERIFY(form->findChildren<QMenuBar *>().isEmpty());
        QCOMPARE(form->size(), QSize(TForm1::kClientWidth, TForm1::kClientHeight));
    }

    void openWithCtrlO() {
        copyInto(fixture("just.scl"), QStringLiteral("opened.scl"));
        dialogAnswer = inFolder(QStringLiteral("opened.scl"));
        form->ScrollBar1->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(dialogsAsked, 1);
        QCOMPARE(askedKind, FileDialogKind::Open);
        QCOMPARE(askedCaption, QStringLiteral("Åbn Scala-fil"));
        QCOMPARE(askedFilter, QStringLiteral("Scala-skalaer (*.scl)"));
        QCOMPARE(toList(middleOctave(*form)), toList(kJustFile));
        QCOMPARE(form->Label4->text(), kJustFileName);

        // Cancelled: nothing changes.
        click(form->btnIndsaetLigesvaev);
        dialogAnswer.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(dialogsAsked, 2);
        QCOMPARE(toList(middleOctave(*form)), toList(kEqual440));
    }

    void openFromTheMenu() {
        dialogAnswer = fixture("just.scl");
        contextMenu(form.get(), QPoint(460, 90), QStringLiteral("Åbn Scala-fil..."));
        QCOMPARE(dialogsAsked, 1);
        QCOMPARE(toList(middleOctave(*form)), toList(kJustFile));
    }

    void saveWithCtrlSAndReadBack() {
        QVERIFY(drop(form.get(), {fixture("just.scl")}));
        // H typed but not yet left: the save commits it first.
        typeInto(box(11), QStringLiteral("500"));
        dialogAnswer = inFolder(QStringLiteral("mine"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogsAsked, 1);
        QCOMPARE(askedKind, FileDialogKind::Save);
        QCOMPARE(askedCaption, QStringLiteral("Gem som Scala-fil"));
        QCOMPARE(askedFilter, QStringLiteral("Scala-skalaer (*.scl)"));
        QCOMPARE(form->FreqTab.at(11), 5000);

        QCOMPARE(significantLines(fileText(inFolder(QStringLiteral("mine.scl")))), kSavedScale);
        QCOMPARE(significantLines(fileText(inFolder(QStringLiteral("mine.kbm")))), kSavedMapping);
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("mine.kbm"), QStringLiteral("mine.scl")}));

        // Read back: the same twelve values and the same name.
        const Values saved = middleOctave(*form);
        click(form->btnIndsaetLigesvaev);
        dialogAnswer = inFolder(QStringLiteral("mine.scl"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(toList(middleOctave(*form)), toList(saved));
        QCOMPARE(form->Label4->text(), kJustFileName);
    }

    void saveRefused_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("dialogAsked");
        QTest::newRow("a zero frequency") << "zero"
                                          << "mine.scl" << false;
        QTest::newRow("a negative frequency") << "negative"
                                              << "mine.scl" << false;
        QTest::newRow("no such folder") << ""
                                        << "missing/mine.scl" << true;
        QTest::newRow("mapping cannot be written, no scale before") << "mapping is a folder"
                                                                    << "mine.scl" << true;
        QTest::newRow("mapping cannot be written, old scale kept")
            << "mapping is a folder, old scale"
            << "mine.scl" << true;
    }

    void saveRefused() {
        QFETCH(QString, cause);
        QFETCH(QString, answer);
        QFETCH(bool, dialogAsked);
        QDir dir(folder->path());
        if (cause == QLatin1String("zero"))
            typeAndLeave(box(2), QStringLiteral("0"));
        if (cause == QLatin1String("negative"))
            typeAndLeave(box(9), QStringLiteral("-440"));
        if (cause.startsWith(QLatin1String("mapping is a folder")))
            QVERIFY(dir.mkdir(QStringLiteral("mine.kbm")));
        if (cause.endsWith(QLatin1String("old scale"))) {
            QFile old(inFolder(QStringLiteral("mine.scl")));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("! the old scale\n");
        }
        const QStringList filesBefore = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QString oldScale = fileText(inFolder(QStringLiteral("mine.scl")));
        dialogAnswer = inFolder(answer);

        const auto seen = closeNextMessageBox();
        click(form->btnGem1); // the focus away from the boxes first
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
        QCOMPARE(form->FreqTab.at(3), 3111);
        QVERIFY(QDir(folder->path()).entryList(QDir::Files).isEmpty());
    }

    // ---- Cents -------------------------------------------------------------

    void centsToolTips_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("pitch");
        QTest::addColumn<QString>("toolTip"); // with a point; checked in the locale's form
        QTest::newRow("start-up C") << "" << 0 << "C: 261.6 Hz, -0.2 cent fra ligesvævende";
        QTest::newRow("start-up A, exactly zero")
            << "" << 9 << "A: 440 Hz, 0.0 cent fra ligesvævende";
        QTest::newRow("just C") << "Ren 440" << 0 << "C: 263.7 Hz, +13.7 cent fra ligesvævende";
        QTest::newRow("just E") << "Ren 440" << 4 << "E: 329.6 Hz, -0.1 cent fra ligesvævende";
        QTest::newRow("just G#/Ab")
            << "Ren 440" << 8 << "G#/Ab: 412.1 Hz, -13.4 cent fra ligesvævende";
        QTest::newRow("opened file F#/Gb")
            << "open" << 6 << "F#/Gb: 371.2 Hz, +5.6 cent fra ligesvævende";
        QTest::newRow("opened file A#/Bb")
            << "open" << 10 << "A#/Bb: 475.2 Hz, +33.2 cent fra ligesvævende";
        QTest::newRow("typed H") << "H 500" << 11 << "H: 500 Hz, +21.3 cent fra ligesvævende";
        QTest::newRow("rounds to zero from below")
            << "A 14080, C 8372" << 0 << "C: 8372 Hz, 0.0 cent fra ligesvævende";
        QTest::newRow("A at zero: the A") << "A 0" << 9 << "A: 0 Hz";
        QTest::newRow("A at zero: another note") << "A 0" << 0 << "C: 261.6 Hz";
        QTest::newRow("negative C") << "C -5" << 0 << "C: -5 Hz";
        QTest::newRow("recalled store")
            << "recall" << 7 << "G: 395.6 Hz, +15.8 cent fra ligesvævende";
    }

    void centsToolTips() {
        QFETCH(QString, action);
        QFETCH(int, pitch);
        QFETCH(QString, toolTip);
        if (action == QLatin1String("Ren 440")) {
            click(form->btnRen440);
        } else if (action == QLatin1String("open")) {
            QVERIFY(drop(form.get(), {fixture("just.scl")}));
        } else if (action == QLatin1String("H 500")) {
            typeAndLeave(box(11), QStringLiteral("500"));
        } else if (action == QLatin1String("A 14080, C 8372")) {
            typeAndLeave(box(9), QStringLiteral("14080"));
            typeAndLeave(box(0), QStringLiteral("8372"));
        } else if (action == QLatin1String("A 0")) {
            typeAndLeave(box(9), QStringLiteral("0"));
        } else if (action == QLatin1String("C -5")) {
            typeAndLeave(box(0), QStringLiteral("-5"));
        } else if (action == QLatin1String("recall")) {
            click(form->btnRen440);
            click(form->btnGem1);
            click(form->btnIndsaetLigesvaev);
            QCOMPARE(box(7)->toolTip(),
                     local(QStringLiteral("G: 392 Hz, 0.0 cent fra ligesvævende")));
            click(form->btnIndsaet1);
        }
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
        QCOMPARE(askedKind, FileDialogKind::Save);
        QCOMPARE(askedCaption, caption);
        QCOMPARE(askedFilter, QStringLiteral("WAV-filer (*.wav)"));
        QCOMPARE(form->FreqTab.at(7), 4000);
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
        std::vector<std::uint8_t> played;
        for (const auto &clip : output->clips)
            played.insert(played.end(), clip.begin() + harmovik::kWavHeaderSize, clip.end());
        QVERIFY(!played.empty());
        QCOMPARE(std::size_t{dataSize}, played.size());
        QVERIFY(std::equal(played.begin(), played.end(), wav.begin() + 44));
    }

    void wavWriteFailureReported() {
        dialogAnswer = inFolder(QStringLiteral("missing/triad.wav"));
        const auto seen = closeNextMessageBox();
        form->actGemTreklangWav->trigger();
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
        const QString before = windowState(*form);
        const QStringList filesBefore = QDir(folder->path()).entryList(QDir::Files);
        bool playingThen = false;
        bool dropTaken = false;
        output->onClip = [&](int clip) {
            if (clip != 2)
                return;
            playingThen = form->phrasePlaying();
            if (request == QLatin1String("drop"))
                dropTaken = drop(form.get(), {dialogAnswer});
            else
                form->findChild<QAction *>(request)->trigger();
            QCOMPARE(windowState(*form), before);
        };
        click(form->btnKadence);
        QVERIFY(playingThen);
        QVERIFY(!dropTaken);
        QCOMPARE(output->clips.size(), std::size_t{16});
        QCoreApplication::processEvents();
        QCOMPARE(dialogsAsked, 0);
        QCOMPARE(windowState(*form), before);
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files), filesBefore);
    }
};

QTEST_MAIN(TuningFilesTest)
#include "tuning_files_test.moc"
