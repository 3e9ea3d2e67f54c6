// Every text the windows show of a refused Scala file, a file that cannot be
// read and the held sound's state is the Danish wording of the core's
// reason, never the English of what(): each Scala reason a file can give,
// the common file errors and every sound state, walked through the main
// window (its message box), the listening window (its status line) and the
// intervals window (its message box and status line).
#include "audio/clip_phrase_player.h"
#include "core/file_io.h"
#include "core/scala.h"
#include "core/scala_error.h"
#include "core/scala_paths.h"
#include "core/session.h"
#include "gui/IntervalsWindow.h"
#include "gui/ListeningWindow.h"
#include "gui/Main.h"
#include "gui/error_messages.h"
#include "gui/toolkit_translation.h"
#include "support/message_boxes.h"
#include "support/recording_held_chord.h"
#include "support/recording_output.h"
#include "support/scratch_folder.h"
#include "support/window_fixture.h"
#include "support/window_parts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

using harmovik::HeldChordStatus;
using harmovik::ScalaReason;
using harmovik::testing::part;
using harmovik::testing::RecordingHeldChord;
using harmovik::testing::RecordingOutput;
using harmovik::testing::ScratchFolder;
using Failure = HeldChordStatus::Failure;
using State = HeldChordStatus::State;

namespace {

// A file's reasons, each with a scale and the mapping beside it that give it.
struct ScalaCase {
    // Also the test row's tag, so a failing run names its case.
    const char *name;
    ScalaReason reason;
    // The bytes of x.scl. A std::string with an explicit length can hold the zero bytes of the
    // "not text" case.
    std::string scale;
    // The bytes of x.kbm. Without a value no mapping is written and the scale is read alone.
    std::optional<std::string> mapping;
};

// Twelve notes closing at 2/1. The rows that pair it with a faulty mapping are refused for the
// mapping, not for the scale.
const std::string kJust =
    "Just\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n";
const std::string kLinear = "\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n";

// A mapping's lines are, in order: size, first key, last key, middle key, reference key,
// frequency, formal octave and then the entries, the first of which belongs to the middle key.
// With middle key 60 the fifth entry is key 64, so the x there unmaps E. Entries 0 to 4 alone stop
// at key 64 and leave out 65, the F; that row takes 60 as its reference key, since 69 would fall
// among the absent entries too. With size 24, reference key 81 is entry 81 - 60 = 21, one of the
// twelve x's.
std::vector<ScalaCase> scalaCases() {
    // Each row should have just one thing wrong, since the test compares the exact reason. The
    // cents row swaps only the first pitch for a 1 with 400 zeros, beyond the largest double
    // (about 1.8e308), and takes the other eleven from kJust at "9/8" on, so the count of 12 still
    // holds. The period row ends a millionth of a cent below 1200, which must not be rounded to an
    // octave.
    return {
        {"not text", ScalaReason::NotText, std::string("\x89PNG\r\n\x1A\n\0\0", 10), {}},
        {"no description", ScalaReason::NoDescription, "! only a remark\n", {}},
        {"no note count", ScalaReason::NoNoteCount, "Navn\n", {}},
        {"pitches missing", ScalaReason::PitchesMissing, "Navn\n12\n16/15\n\n9/8\n", {}},
        {"empty mapping line", ScalaReason::EmptyLine, kJust, "12\n0\n127\n60\n69\n440\n12\n0\n\n"},
        {"note count not a number", ScalaReason::NotAWholeNumber, "Navn\ntolv\n", {}},
        {"note count too large",
         ScalaReason::NoteCountTooLarge,
         "Navn\n99999999999999999999\n",
         {}},
        {"middle key out of range", ScalaReason::OutOfRange, kJust, "0\n0\n127\n200\n69\n440\n0\n"},
        {"not a pitch", ScalaReason::NotAPitch, "Navn\n12\nabc\n", {}},
        {"cents too large",
         ScalaReason::CentsTooLarge,
         "Navn\n12\n1" + std::string(400, '0') + ".0\n" + kJust.substr(kJust.find("9/8")),
         {}},
        {"negative ratio", ScalaReason::NegativeRatio, "Navn\n12\n-5/4\n", {}},
        {"zero ratio", ScalaReason::ZeroRatio, "Navn\n12\n0/4\n", {}},
        {"zero denominator", ScalaReason::ZeroDenominator, "Navn\n12\n!\n5/0\n", {}},
        {"mapping cut short", ScalaReason::MappingEndsEarly, kJust, "0\n0\n127\n60\n69\n"},
        {"not a frequency", ScalaReason::NotAFrequency, kJust, "0\n0\n127\n60\n69\nabc\n0\n"},
        {"frequency not positive", ScalaReason::FrequencyNotPositive, kJust,
         "0\n0\n127\n60\n69\n-440\n0\n"},
        {"seven notes",
         ScalaReason::NeedsTwelveNotes,
         "Navn\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n",
         {}},
        {"no notes", ScalaReason::NoNotes, "Navn\n0\n", "0\n0\n127\n60\n69\n440\n0\n"},
        {"period not an octave",
         ScalaReason::PeriodNotOctave,
         "Navn\n12\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1199.999999\n",
         {}},
        {"formal octave not an octave", ScalaReason::FormalOctaveNotOctave, kJust,
         "12\n0\n127\n60\n69\n440\n5" + kLinear},
        {"first key too high", ScalaReason::FirstKeyTooHigh, kJust, "0\n61\n127\n60\n69\n440\n0\n"},
        {"last key too low", ScalaReason::LastKeyTooLow, kJust, "0\n0\n70\n60\n69\n440\n0\n"},
        {"E unmapped", ScalaReason::KeyUnmapped, kJust,
         "12\n0\n127\n60\n69\n440\n12\n0\n1\n2\n3\nx\n5\n6\n7\n8\n9\n10\n11\n"},
        {"mapping ends before F", ScalaReason::KeyMissing, kJust,
         "12\n0\n127\n60\n60\n261.6\n12\n0\n1\n2\n3\n4\n"},
        {"reference key unmapped", ScalaReason::ReferenceKeyUnmapped, kJust,
         "24\n0\n127\n60\n81\n880\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n"
         "x\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\n"},
        {"frequency above the table", ScalaReason::FrequencyOutOfRange, kJust,
         "0\n0\n127\n60\n69\n214748364.7\n0\n"},
    };
}

// Reasons no file read in a window gives: too large is the reader's file
// error, a non-positive note comes from saving, and the rest from naming
// several files at once, which only the command line can.
const std::set<ScalaReason> kNotFromAFile = {
    ScalaReason::FileTooLarge, ScalaReason::NoteNotPositive, ScalaReason::MappingWithoutScale,
    ScalaReason::TwoScales,    ScalaReason::TwoMappings,     ScalaReason::NotAScalaFile,
    ScalaReason::TooManyFiles, ScalaReason::NoFiles,
};

// Binary mode keeps "\r\n" and the other bytes as given. The stream is a temporary, so the file is
// flushed and closed when the statement ends and can be read straight after.
void write(const std::filesystem::path &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// What the core refuses `scale` (with the mapping beside it) for: its Danish
// wording and its English what().
struct Refusal {
    // Means something only when danish is filled in; a Refusal{} holds the value 0 here, which may
    // also be a real reason.
    ScalaReason reason{};
    QString danish, english;
};

// Reads the file with the core alone, without a window, which gives the texts the windows are then
// held to. If nothing is refused, the result has an empty danish, and verifyDanish reports that.
Refusal refusalOf(const std::filesystem::path &scale) {
    try {
        std::optional<harmovik::ScalaText> mapping;
        // A mapping is picked up by its place beside the scale, which is how x.kbm comes to be
        // read with x.scl. Reading it inside the try means that an unreadable mapping counts as a
        // refusal too.
        if (const auto beside = harmovik::FindMappingBeside(scale))
            mapping = harmovik::ScalaText{beside->filename().string(),
                                          harmovik::ReadWholeFile(*beside, 1 << 20)};
        harmovik::ReadScalaTuning({scale.filename().string(),
                                   harmovik::ReadWholeFile(scale, harmovik::kMaxScalaFileSize)},
                                  mapping);
    } catch (const harmovik::ScalaError &e) {
        return {e.reason(), harmovik::DanishErrorMessage(e), QString::fromUtf8(e.what())};
    } catch (const harmovik::FileError &e) {
        // Every FileError gets this one reason, whether the file is too large, missing or a
        // folder. Only the two texts tell them apart, so fileErrors() doesn't compare the reason.
        return {ScalaReason::FileTooLarge, harmovik::DanishErrorMessage(e),
                QString::fromUtf8(e.what())};
    }
    return {};
}

// The Danish wording is there, and the English is not.
void verifyDanish(const QString &shown, const Refusal &refusal) {
    // Comes first because an empty string is contained in every text: without it, a file that was
    // not refused would pass the Danish check. A failed check returns from this helper only; the
    // test is marked as failed, but the caller goes on to its next window.
    QVERIFY2(!refusal.danish.isEmpty(), "nothing refused");
    QVERIFY2(shown.contains(refusal.danish), qPrintable(shown + " / " + refusal.danish));
    QVERIFY2(!shown.contains(refusal.english), qPrintable(shown));
}

// Opens `path` through the intervals window's "Fra fil..." dialog and
// returns what its message box said.
QString throughIntervalsDialog(harmovik::IntervalsWindow &window, const QString &path) {
    // Stays empty if no message box appears, and verifyDanish then fails on the missing Danish
    // text.
    QString said;
    // The dialog and the box are modal and run their own event loops inside setCurrentIndex()
    // below, so only timers can reach them. There are two so that a box opened while keyClick() is
    // still running can be closed by the other one.
    QTimer dialogs, boxes;
    bool typed = false;
    QObject::connect(&dialogs, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || typed)
            return;
        // Set before the key is sent, so later ticks don't type the path again while the dialog is
        // still up.
        typed = true;
        // "fileNameEdit" is the object name inside Qt's own file dialog, so this depends on that
        // dialog being used and not the platform's.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // If several boxes appear, the last one's text is returned. Each must have an OK
            // button, as button() gives null without one.
            said = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    // Both must be running before the index changes, because that call does not return until the
    // dialog and the box are closed.
    dialogs.start(10);
    boxes.start(10);
    window.compareBox()->setCurrentIndex(
        window.compareBox()->findText(QStringLiteral("Fra fil...")));
    return said;
}

} // namespace

// Lets addColumn() and QFETCH carry the status in a QVariant. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(HeldChordStatus)

class WindowWordingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchFolder> folder;

    // Each window's text for the file at `path`, which must be refused.
    void walkThroughEveryWindow(const std::filesystem::path &path, const Refusal &refusal,
                                bool throughDialog) {
        // The choosers below capture this by reference, so it has to outlive each window.
        const QString shownPath = QString::fromStdString(path.string());
        {
            // In each block what a window uses is declared before it, so the window is destroyed
            // first and never refers to a dead session, player or sound.
            RecordingOutput output;
            harmovik::TuningSession session;
            harmovik::ClipPhrasePlayer player(output);
            TForm1 form(session, player);
            form.setFileChooser([&](harmovik::FileDialogKind, const QString &, const QString &) {
                return shownPath;
            });
            QVERIFY(harmovik::testing::ShowExposed(form));
            // Has to be set up before the key is pressed: a modal box could keep keyClick() from
            // returning until something closes it.
            const auto seen = harmovik::testing::closeNextMessageBox();
            // The shortcut is sent to the widget with focus, as from a user's keyboard, so some
            // child of the form must have it.
            part<QScrollBar>(form, "ScrollBar1")->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
            QTRY_VERIFY(seen->shown);
            verifyDanish(seen->text, refusal);
        }
        {
            harmovik::TuningSession session;
            harmovik::ListeningSettings settings;
            ListeningWindow window(session, settings, std::make_unique<RecordingHeldChord>());
            window.setFileChooser([&](QWidget *) { return shownPath; });
            window.show();
            // Takes the first combo box found, so the one offering "Fra fil..." must stay first
            // among the window's children.
            auto *box = window.findChildren<QComboBox *>().front();
            // The status is read right after this without running the event loop, so the window
            // has to set its text within this call.
            box->setCurrentIndex(box->findText(QStringLiteral("Fra fil...")));
            QLabel *status = nullptr;
            for (QLabel *label : window.findChildren<QLabel *>())
                if (label->objectName() == QLatin1String("Lydens tilstand"))
                    status = label;
            // Returns before the null pointer could be used if no label has that object name.
            QVERIFY(status);
            verifyDanish(status->text(), refusal);
        }
        // The file dialog turns away a path that is missing or a folder and stays open. The path
        // is typed only once, so such a row would never get out of the dialog.
        if (throughDialog) {
            harmovik::TuningSession session;
            RecordingHeldChord sound;
            harmovik::IntervalsWindow window(session, sound);
            QVERIFY(harmovik::testing::ShowExposed(window));
            verifyDanish(throughIntervalsDialog(window, shownPath), refusal);
        }
    }

private slots:
    void initTestCase() {
        // On Unix QApplication takes over the user's locale, and Danish has a decimal comma. C
        // functions such as strtod would then stop at the point in 1199.999999.
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(harmovik::InstallToolkitTranslation(*qApp));
        // The tests open and close windows one after another; the last one closing must not ask
        // the application to quit while later event loops are still needed.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // Runs before every data row, not just once per test. With a shared folder, the x.kbm of one
    // row would be read beside the x.scl of the next.
    void init() { folder = std::make_unique<ScratchFolder>("harmovik-wording-"); }
    void cleanup() { folder.reset(); }

    // The table reaches every reason a file can give.
    void theCasesCoverEveryReasonOfAFile() {
        // Starts from the reasons no file gives, so that each reason must be either listed there
        // or have a row in scalaCases().
        std::set<ScalaReason> reached = kNotFromAFile;
        for (const ScalaCase &c : scalaCases())
            reached.insert(c.reason);
        // Counts on the reasons being numbered from 0 without gaps and on NoFiles being the last.
        // A new reason belongs before it, or the loop will not reach it.
        for (int r = 0; r <= static_cast<int>(ScalaReason::NoFiles); ++r)
            QVERIFY2(reached.count(static_cast<ScalaReason>(r)) == 1,
                     qPrintable(QStringLiteral("reason %1 has no case").arg(r)));
    }

    // Passes only the index, as an int needs no metatype registration. everyScalaReason() builds
    // the same table again and looks the case up by that index.
    void everyScalaReason_data() {
        QTest::addColumn<int>("row");
        const auto cases = scalaCases();
        for (std::size_t i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << static_cast<int>(i);
    }

    void everyScalaReason() {
        QFETCH(int, row);
        const ScalaCase c = scalaCases().at(static_cast<std::size_t>(row));
        const std::filesystem::path scale = folder->path() / "x.scl";
        write(scale, c.scale);
        if (c.mapping)
            write(folder->path() / "x.kbm", *c.mapping);
        const Refusal refusal = refusalOf(scale);
        // Makes sure the file is refused for the intended reason before any window opens. Compared
        // as ints so that a failure prints both numbers.
        QCOMPARE(static_cast<int>(refusal.reason), static_cast<int>(c.reason));
        walkThroughEveryWindow(scale, refusal, true);
    }

    // A file that cannot be read: too large (any window), missing and a
    // folder (a chooser can name them; a dialog does not let them through).
    void fileErrors_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("throughDialog");
        QTest::newRow("too large") << QStringLiteral("big.scl") << true;
        QTest::newRow("missing") << QStringLiteral("gone.scl") << false;
        QTest::newRow("a folder") << QStringLiteral("folder.scl") << false;
        // Uses the plain file big.scl as if it were a folder, so the path can't be opened.
        QTest::newRow("under a file") << QStringLiteral("big.scl/x.scl") << false;
    }

    void fileErrors() {
        QFETCH(QString, name);
        QFETCH(bool, throughDialog);
        // One byte over the limit, the smallest size that is too large. This file and the folder
        // are made for every row, and the name picks which path is tried; gone.scl is never made.
        write(folder->path() / "big.scl", std::string(harmovik::kMaxScalaFileSize + 1, 'a'));
        std::filesystem::create_directory(folder->path() / "folder.scl");
        const std::filesystem::path path = folder->path() / name.toStdString();
        const Refusal refusal = refusalOf(path);
        walkThroughEveryWindow(path, refusal, throughDialog);
    }

    // Every state of the held sound, in the listening and intervals
    // windows' status lines and their tool tips.
    void everySoundState_data() {
        QTest::addColumn<HeldChordStatus>("status");
        // Given to every failed row, even the one with no known failure, so the test can tell
        // whether this text leaks into a line or tool tip.
        const std::string english = "the sound server went away: Connection refused";
        QTest::newRow("connecting") << HeldChordStatus{State::Connecting, {}, Failure::None, 0};
        const struct {
            const char *name;
            Failure failure;
        } failures[] = {
            {"failed, no reason", Failure::None},   {"no sound library", Failure::NoSoundLibrary},
            {"never reached", Failure::NotReached}, {"went away", Failure::WentAway},
            {"no answer", Failure::NoAnswer},       {"stream refused", Failure::StreamRefused},
        };
        for (const auto &f : failures)
            QTest::newRow(f.name) << HeldChordStatus{State::Failed, english, f.failure, 1};
    }

    void everySoundState() {
        QFETCH(HeldChordStatus, status);
        const QString english = QString::fromStdString(status.error);
        const bool failed = status.state == State::Failed;
        {
            harmovik::TuningSession session;
            auto owned = std::make_unique<RecordingHeldChord>();
            // The window takes ownership below. This pointer is kept to change the status later
            // and is valid only while the window lives.
            RecordingHeldChord *sound = owned.get();
            harmovik::ListeningSettings settings;
            ListeningWindow window(session, settings, std::move(owned));
            window.show();
            // The chord is held before the status changes, so for a failed state the window must
            // let go of it by itself, which holdingChord() shows further down.
            window.toggleHold();
            sound->currentStatus = status;
            QLabel *line = nullptr;
            for (QLabel *label : window.findChildren<QLabel *>())
                if (label->objectName() == QLatin1String("Lydens tilstand"))
                    line = label;
            QVERIFY(line);
            const QString expected =
                harmovik::DanishSoundLine(status, QStringLiteral("Næste akkord prøver igen."));
            // Waits for the window to notice the new status. The checks after it do not wait, so
            // the tool tip and the holding state must change no later than the text.
            QTRY_COMPARE(line->text(), expected);
            QCOMPARE(line->toolTip(), harmovik::DanishSoundDetail(status));
            QCOMPARE(line->toolTip().isEmpty(), !failed);
            QCOMPARE(window.holdingChord(), !failed);
            // The connecting row has no error text, and contains() is true for an empty string, so
            // the checks would fail there.
            if (!english.isEmpty()) {
                QVERIFY(!line->text().contains(english));
                QVERIFY(!line->toolTip().contains(english));
            }
        }
        // While it connects the intervals window shows the interval held.
        if (!failed)
            return;
        {
            harmovik::TuningSession session;
            RecordingHeldChord sound;
            harmovik::IntervalsWindow window(session, sound);
            window.present();
            window.toggleInterval(harmovik::IntervalKind::Fifth, 0);
            sound.currentStatus = status;
            QLabel *line = window.statusLine();
            QTRY_COMPARE(line->text(), harmovik::DanishSoundLine(
                                           status, QStringLiteral("Næste klik prøver igen.")));
            QCOMPARE(line->toolTip(), harmovik::DanishSoundDetail(status));
            // A failed sound also releases the interval. The English text needs no check for being
            // empty here, since only failed rows get this far and they all carry one.
            QVERIFY(!window.held());
            QVERIFY(!line->text().contains(english));
            QVERIFY(!line->toolTip().contains(english));
        }
    }
};

// The Q_OBJECT class is defined in this source file and not in a header, so the moc output has to
// be included after it.
QTEST_MAIN(WindowWordingTest)
#include "window_wording_test.moc"
