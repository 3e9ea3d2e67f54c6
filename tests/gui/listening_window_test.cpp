// The listening window driven from the keyboard and the mouse on Qt's
// offscreen platform, its sound going to a recorder: the window-wide keys,
// following the session live, the opening chord, the keyboard strip, the
// phrases, the blind test (B on A's root, identical tunings refused,
// practice, the trials saved), the choices kept for the run, the width kept
// for a long name, a file as a tuning and a failing sound server.
#include "core/held_chord_output.h"
#include "core/keys.h"
#include "core/session.h"
#include "gui/KeyboardStrip.h"
#include "gui/ListeningWindow.h"
#include "support/clicks.h"
#include "support/locale_text.h"
#include "support/recording_held_chord.h"
#include "support/scratch_folder.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

using harmovik::BlindChoice;
using harmovik::HeldChordStatus;
using harmovik::StoreId;
using harmovik::TuningSession;
using harmovik::testing::RecordingHeldChord;
using Side = ListeningWindow::Side;

Q_DECLARE_METATYPE(Side)

namespace {

// C, E, G and C' in hertz: equal temperament at A = 440 Hz at its published
// pitches (261.6256, 329.6276, 391.9954, 523.2511), which the held chord
// sounds in place of the table's tenths; the built-in "Ren stemning" at 440 Hz as
// its published table gives it (C 263.7, E 329.6, G 395.6); and exact just
// intonation on C = 264 Hz, worked out by hand (A = 5/3 C = 440, E = 5/4 C,
// G = 3/2 C), as a Scala file of ratios gives it.
const std::vector<double> kEqualChord = {261.6256, 329.6276, 391.9954, 523.2511};
const std::vector<double> kBuiltinJustChord = {263.7, 329.6, 395.6, 527.4};
const std::vector<double> kJustChord = {264.0, 330.0, 396.0, 528.0};
// The built-in just chord moved so that its C sounds as the equal C,
// 440 / 2^(9/12) = 261.6255653 Hz: every note times 261.6255653 / 263.7,
// the just ratios kept.
constexpr double kEqualC = 261.6255653;
constexpr double kJustToEqualC = kEqualC / 263.7;
// Two of the window's looks at its stream (it looks every 100 ms).
constexpr std::int64_t kTwoStatusPolls = 200;
const std::vector<double> kMovedJustChord = {kEqualC, 329.6 * kJustToEqualC, 395.6 * kJustToEqualC,
                                             2 * kEqualC};

bool sameVoices(const std::vector<double> &a, const std::vector<double> &b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 5e-5) // the published values' last decimal
            return false;
    return true;
}

// Whether a person can choose entry `row` of `box`.
bool entryEnabled(const QComboBox *box, int row) {
    return (box->model()->flags(box->model()->index(row, 0)) & Qt::ItemIsEnabled) != 0;
}

QString voicesText(const std::vector<double> &voices) {
    QStringList parts;
    for (double hz : voices)
        parts << QString::number(hz, 'f', 1);
    return parts.join(QLatin1Char(' '));
}

template <typename T> T *byName(QWidget *window, const QString &accessibleName) {
    for (T *widget : window->findChildren<T *>())
        if (widget->accessibleName() == accessibleName || widget->objectName() == accessibleName)
            return widget;
    return nullptr;
}

// A quick click, and the events it causes.
void click(QWidget *widget, QPoint at = {}) {
    harmovik::testing::pressWaitRelease(widget, at, 1);
    QApplication::processEvents();
}

int positionOfKey(int offset) {
    for (int position = harmovik::kHighestKeyPosition; position <= harmovik::kLowestKeyPosition;
         ++position)
        if (harmovik::KeyAtBarPosition(position)->offset == offset)
            return position;
    return 0;
}

// Every text the window shows: its labels, buttons, lists and choices.
QStringList shownTexts(QWidget *window) {
    QStringList texts;
    for (QLabel *label : window->findChildren<QLabel *>())
        texts << label->text();
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        texts << b->text();
    for (QListWidget *list : window->findChildren<QListWidget *>())
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
    for (QComboBox *box : window->findChildren<QComboBox *>())
        texts << box->currentText();
    return texts;
}

// A strip key clicked where only it lies: a white key low down, below the
// black keys.
void clickKey(KeyboardStrip *strip, int slot) {
    const QRect key = strip->keyRect(slot);
    click(strip, key.adjusted(0, key.height() * 2 / 3, 0, 0).center());
}

// Answers the next save dialog by pasting the file's path into its name
// (typed key by key, a path makes the dialog select each folder on the way
// while it reads them) and pressing Return; every question about replacing
// a file is answered with `answer`, and a dialog still open after a No is
// cancelled. Two timers: each goes on while the other's step waits in a
// dialog.
class SaveDialogAnswerer : public QObject {
public:
    SaveDialogAnswerer(QString path, QMessageBox::StandardButton answer)
        : path_(std::move(path)), answer_(answer) {
        connect(&dialogTimer_, &QTimer::timeout, this, &SaveDialogAnswerer::dialogStep);
        connect(&questionTimer_, &QTimer::timeout, this, &SaveDialogAnswerer::questionStep);
        dialogTimer_.start(20);
        questionTimer_.start(20);
    }
    bool typed = false;
    QStringList questions;

private:
    void dialogStep() {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("SaveDialog"))
            return;
        if (typed) {
            if (!questions.isEmpty()) // still open after a No: given up
                dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        typed = true;
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setFocus(Qt::MouseFocusReason);
        QApplication::clipboard()->setText(path_);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void questionStep() {
        auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!question || question == lastQuestion_)
            return;
        lastQuestion_ = question;
        questions << question->text();
        question->button(answer_)->click();
    }

    QString path_;
    QMessageBox::StandardButton answer_;
    QTimer dialogTimer_;
    QTimer questionTimer_;
    QPointer<QMessageBox> lastQuestion_;
};

QString fileText(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

struct Fixture {
    // The choices kept for the run outlive the window that keeps them.
    harmovik::ListeningSettings kept;
    harmovik::testing::WindowFixture<ListeningWindow> shown;
    TuningSession &session = shown.session;
    std::unique_ptr<ListeningWindow> &window = shown.window;
    RecordingHeldChord *sound = nullptr;

    void open() {
        auto recorder = std::make_unique<RecordingHeldChord>();
        sound = recorder.get();
        QVERIFY(shown.open(kept, std::move(recorder)));
        window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
    }
    template <typename T> T *widget(const QString &name) {
        T *found = byName<T>(window.get(), name);
        if (!found)
            qWarning("no control named %s", qPrintable(name));
        return found;
    }
    // A key typed wherever the focus is, as the keyboard sends it.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, key, modifiers);
        QApplication::processEvents();
    }
    void focus(QWidget *widget) {
        widget->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(widget->hasFocus());
    }
};

} // namespace

class ListeningWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { harmovik::testing::verifyRegisteredLocale(); }

    void keysActWhateverHasFocus_data();
    void keysActWhateverHasFocus();
    void trialCountKeepsTypedDigits();
    void followsTheSessionLive_data();
    void followsTheSessionLive();
    void storesComeAndGoAmongTheChoices();
    void defaultsAtOpening_data();
    void defaultsAtOpening();
    void keyboardStripByKeysAndMouse();
    void phrasesPlayThroughTheStreamAndStop();
    void blindTestWithAFixedSource_data();
    void blindTestWithAFixedSource();
    void bPlaysOnARootOfAsOwnUnlessAskedNot();
    void identicalTuningsAreSaidAndRefused();
    void theButtonOfWhatSoundsIsDown();
    void practiceTellsEachAnswerAndCountsNothing();
    void trialsSavedAsCsvThroughTheAskingDialog();
    void choicesAndCheckBoxesKeptForTheRun();
    void keepsItsWidthWhenALongNameAppears();
    void aScalaFileAsATuning();
    void aFailingServerIsReportedInTheWindow();
    void closingEndsTheSound();
    void openedBesideItsOwnerOnce();
    void everyControlIsNamedAndReachedByTab();
};

void ListeningWindowTest::keysActWhateverHasFocus_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("holdingBefore");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("holdingAfter");
    QTest::addColumn<Side>("side");

    // A focused button is not pressed by Space: Stop would stop, B sound B.
    QTest::newRow("Space on the Stop button holds")
        << "Stop lyden" << false << int(Qt::Key_Space) << true << Side::A;
    QTest::newRow("Space on the B button holds A")
        << "Spil stemning B" << false << int(Qt::Key_Space) << true << Side::A;
    QTest::newRow("Space on the held chord's button stops it")
        << "Hold eller stop akkorden" << true << int(Qt::Key_Space) << false << Side::A;
    // A list does not jump to the letter.
    QTest::newRow("B in tuning A's list sounds B")
        << "Stemning A" << false << int(Qt::Key_B) << true << Side::B;
    QTest::newRow("A in tuning B's list sounds A")
        << "Stemning B" << true << int(Qt::Key_A) << true << Side::A;
    QTest::newRow("B on the keyboard strip")
        << "Klaviatur med to oktaver" << true << int(Qt::Key_B) << true << Side::B;
    QTest::newRow("Space in the timbre choice")
        << "Klang" << false << int(Qt::Key_Space) << true << Side::A;
    QTest::newRow("Esc on the hold button stops")
        << "Hold eller stop akkorden" << true << int(Qt::Key_Escape) << false << Side::A;
    QTest::newRow("Esc in the trial list stops")
        << "Forsøgene" << true << int(Qt::Key_Escape) << false << Side::A;
}

void ListeningWindowTest::keysActWhateverHasFocus() {
    QFETCH(QString, focus);
    QFETCH(bool, holdingBefore);
    QFETCH(int, key);
    QFETCH(bool, holdingAfter);
    QFETCH(Side, side);

    Fixture f;
    f.open();
    if (holdingBefore) {
        click(f.widget<QPushButton>("Hold eller stop akkorden"));
        QVERIFY(f.window->holdingChord());
    }
    QWidget *target = f.widget<QWidget>(focus);
    QVERIFY(target);
    f.focus(target);
    const QComboBox *tuningA = f.widget<QComboBox>("Stemning A");
    const QComboBox *tuningB = f.widget<QComboBox>("Stemning B");
    const QString choiceA = tuningA->currentText(), choiceB = tuningB->currentText();
    const QString timbre = f.widget<QComboBox>("Klang")->currentText();
    const harmovik::StripNotes notes = f.window->notes();

    f.type(static_cast<Qt::Key>(key));

    QCOMPARE(f.window->holdingChord(), holdingAfter);
    QCOMPARE(f.sound->held, holdingAfter);
    QCOMPARE(f.window->side(), side);
    // Nothing else took the key.
    QCOMPARE(tuningA->currentText(), choiceA);
    QCOMPARE(tuningB->currentText(), choiceB);
    QCOMPARE(f.widget<QComboBox>("Klang")->currentText(), timbre);
    QVERIFY(f.window->notes() == notes);
    QVERIFY(target->hasFocus());
    if (holdingAfter) {
        // B moved to A's C, as it is by default.
        const std::vector<double> &expected = side == Side::B ? kMovedJustChord : kEqualChord;
        QVERIFY2(sameVoices(f.sound->sounding(), expected),
                 qPrintable(voicesText(f.sound->sounding())));
        // A switch while holding retunes in place; it does not start again.
        if (holdingBefore)
            QCOMPARE(int(f.sound->entries.back().call), int(RecordingHeldChord::Call::Retune));
    }
}

void ListeningWindowTest::trialCountKeepsTypedDigits() {
    Fixture f;
    f.open();
    click(f.widget<QPushButton>("Hold eller stop akkorden"));
    QSpinBox *count = f.widget<QSpinBox>("Antal forsøg");
    QCOMPARE(count->value(), 10);
    f.focus(count);
    f.type(Qt::Key_A, Qt::ControlModifier); // select all the text
    f.type(Qt::Key_2);
    f.type(Qt::Key_5);
    QCOMPARE(count->text(), QStringLiteral("25"));
    // Space, B and X typed there act on nothing else.
    f.type(Qt::Key_Space);
    f.type(Qt::Key_B);
    QVERIFY(f.window->holdingChord());
    QCOMPARE(f.window->side(), Side::A);

    // Esc first leaves the field; the chord sounds on.
    f.type(Qt::Key_Escape);
    QTRY_VERIFY(!count->hasFocus());
    QVERIFY(f.window->holdingChord());
    QCOMPARE(count->value(), 25);
    // Then it stops.
    f.type(Qt::Key_Escape);
    QVERIFY(!f.window->holdingChord());
    QVERIFY(!f.sound->held);

    // The typed count is the test's.
    f.type(Qt::Key_T, Qt::ControlModifier);
    QVERIFY(f.window->blindTest().has_value());
    QCOMPARE(f.window->blindTest()->trialCount(), 25);
}

void ListeningWindowTest::followsTheSessionLive_data() {
    QTest::addColumn<int>("change");
    QTest::addColumn<QList<double>>("chord");

    // 0: a built-in load; 1: a committed box; 2: a store recalled.
    QTest::newRow("just intonation loaded") << 0 << QList<double>{263.7, 329.6, 395.6, 527.4};
    QTest::newRow("E committed as 300 Hz")
        << 1 << QList<double>{261.6256, 300.0, 391.9954, 523.2511};
    QTest::newRow("a store with C at 250 Hz recalled")
        << 2 << QList<double>{250.0, 329.6276, 391.9954, 500.0};
}

void ListeningWindowTest::followsTheSessionLive() {
    QFETCH(int, change);
    QFETCH(QList<double>, chord);

    Fixture f;
    if (change == 2) {
        f.session.commitBoxText(0, "250", '.');
        QVERIFY(f.session.saveStore(StoreId::Two, "Lav C"));
        f.session.loadEqualTemperament(440);
    }
    f.open();
    f.focus(f.widget<QWidget>("Klaviatur med to oktaver"));
    f.type(Qt::Key_Space);
    QVERIFY(sameVoices(f.sound->sounding(), kEqualChord));
    const std::size_t callsBefore = f.sound->entries.size();

    switch (change) {
    case 0:
        QVERIFY(f.session.loadBuiltin("just-440"));
        break;
    case 1:
        f.session.commitBoxText(4, "300", '.');
        break;
    case 2:
        QVERIFY(f.session.recallStore(StoreId::Two));
        break;
    }

    const std::vector<double> expected(chord.begin(), chord.end());
    QVERIFY2(sameVoices(f.sound->sounding(), expected),
             qPrintable(voicesText(f.sound->sounding())));
    QVERIFY(f.sound->entries.size() > callsBefore);
    QCOMPARE(int(f.sound->entries.back().call), int(RecordingHeldChord::Call::Retune));
    QVERIFY(f.window->holdingChord());
    // Not holding, the A choice's pitches are the new ones too.
    f.type(Qt::Key_Escape);
    QCOMPARE(f.window->tableOf(Side::A).at(4), static_cast<harmovik::Tenths>(expected[1] * 10));
}

void ListeningWindowTest::storesComeAndGoAmongTheChoices() {
    Fixture f;
    f.open();
    QComboBox *tuningB = f.widget<QComboBox>("Stemning B");
    auto captions = [&] {
        QStringList items;
        for (int i = 0; i < tuningB->count(); ++i)
            items << tuningB->itemText(i);
        return items;
    };
    // Both stores shown, empty, neither choosable.
    QCOMPARE(captions().mid(0, 3),
             (QStringList{QStringLiteral("Arbejdsstemning"), QStringLiteral("Stemning 1 (tom)"),
                          QStringLiteral("Stemning 2 (tom)")}));
    QVERIFY(!entryEnabled(tuningB, 1) && !entryEnabled(tuningB, 2));
    QCOMPARE(captions().back(), QStringLiteral("Fra fil..."));
    // The eight built-ins by their titles, each with its concert pitch.
    QVERIFY(captions().contains(QStringLiteral("Ren stemning, A = 440 Hz")));
    QVERIFY(captions().contains(QStringLiteral("Pytagoræisk stemning, A = 415 Hz")));

    f.session.commitBoxText(9, "430", '.');
    QVERIFY(f.session.saveStore(StoreId::One, "Lavt A"));
    QVERIFY(captions().contains(QStringLiteral("Stemning 1: Lavt A")));
    QVERIFY(entryEnabled(tuningB, 1));
    // Chosen by keyboard: the list is entered and the store picked.
    f.focus(tuningB);
    tuningB->setCurrentIndex(tuningB->findText(QStringLiteral("Stemning 1: Lavt A")));
    QCOMPARE(f.window->titleOf(Side::B), QStringLiteral("Lavt A"));
    QCOMPARE(f.window->tableOf(Side::B).at(9), 4300);
    f.session.loadBuiltin("equal-415");
    QCOMPARE(f.window->tableOf(Side::B).at(9), 4300); // the store, not the working tuning

    // Cleared, the store is empty again and B falls back to the working tuning.
    f.session.clearStore(StoreId::One);
    QCOMPARE(captions().at(1), QStringLiteral("Stemning 1 (tom)"));
    QVERIFY(!entryEnabled(tuningB, 1));
    QCOMPARE(tuningB->currentText(), QStringLiteral("Arbejdsstemning"));
    QCOMPARE(f.window->tableOf(Side::B).at(9), 4150);
}

void ListeningWindowTest::defaultsAtOpening_data() {
    QTest::addColumn<int>("keyOffset");
    QTest::addColumn<bool>("storeOneUsed");
    QTest::addColumn<QList<int>>("stripSlots");
    QTest::addColumn<QList<double>>("chord");
    QTest::addColumn<QString>("tuningB");

    QTest::newRow("C, store 1 empty")
        << 0 << false << QList<int>{0, 4, 7, 12}
        << QList<double>{261.6256, 329.6276, 391.9954, 523.2511} << "Ren stemning, A = 440 Hz";
    // A: A, C#', E', A' (C#' and E' twice the middle octave's 277.2 and 329.6).
    QTest::newRow("A, store 1 used")
        << 9 << true << QList<int>{9, 13, 16, 21} << QList<double>{440.0, 554.3653, 659.2551, 880.0}
        << "Stemning 1: Min egen";
    // H, the key below C: its root is the middle octave's H.
    QTest::newRow("H, store 1 empty")
        << -1 << false << QList<int>{11, 15, 18, 23}
        << QList<double>{493.8833, 622.2540, 739.9888, 987.7666} << "Ren stemning, A = 440 Hz";
}

void ListeningWindowTest::defaultsAtOpening() {
    QFETCH(int, keyOffset);
    QFETCH(bool, storeOneUsed);
    QFETCH(QList<int>, stripSlots);
    QFETCH(QList<double>, chord);
    QFETCH(QString, tuningB);

    Fixture f;
    f.session.setKeyPosition(positionOfKey(keyOffset));
    QCOMPARE(f.session.keyOffset(), keyOffset);
    if (storeOneUsed)
        QVERIFY(f.session.saveStore(StoreId::One, "Min egen"));
    f.open();

    QList<int> chosen;
    for (int slot = 0; slot < harmovik::kStripSlots; ++slot)
        if (f.window->notes()[static_cast<std::size_t>(slot)])
            chosen << slot;
    QCOMPARE(chosen, stripSlots);
    QCOMPARE(f.widget<QComboBox>("Stemning A")->currentText(), QStringLiteral("Arbejdsstemning"));
    QCOMPARE(f.widget<QComboBox>("Stemning B")->currentText(), tuningB);
    QCOMPARE(f.widget<QComboBox>("Klang")->currentText(), QStringLiteral("Fuld"));
    QCOMPARE(f.sound->timbre, harmovik::Timbre::Full);
    QVERIFY(!f.sound->held); // nothing sounds until asked
    QVERIFY(!f.window->isModal());
    QVERIFY(f.window->isWindow());

    f.type(Qt::Key_A);
    const std::vector<double> expected(chord.begin(), chord.end());
    QVERIFY2(sameVoices(f.sound->sounding(), expected),
             qPrintable(voicesText(f.sound->sounding())));
    QCOMPARE(f.sound->volume, 60);
}

void ListeningWindowTest::keyboardStripByKeysAndMouse() {
    Fixture f;
    f.open();
    auto *strip = f.widget<KeyboardStrip>("Klaviatur med to oktaver");
    // Tab reaches the strip from tuning B's choice.
    f.focus(f.widget<QComboBox>("Stemning B"));
    f.type(Qt::Key_Tab);
    QTRY_VERIFY(strip->hasFocus());
    f.type(Qt::Key_Space);
    QVERIFY(sameVoices(f.sound->sounding(), kEqualChord));

    // The mark starts on the root; two steps right is D, and Enter adds it.
    QCOMPARE(strip->marked(), 0);
    f.type(Qt::Key_Right);
    f.type(Qt::Key_Right);
    f.type(Qt::Key_Return);
    QVERIFY2(sameVoices(f.sound->sounding(), {261.6256, 293.6648, 329.6276, 391.9954, 523.2511}),
             qPrintable(voicesText(f.sound->sounding())));
    // Up an octave to D' and Enter again; then Enter takes it out.
    f.type(Qt::Key_Up);
    f.type(Qt::Key_Enter);
    QVERIFY(f.window->notes()[14]);
    f.type(Qt::Key_Enter);
    QVERIFY(!f.window->notes()[14]);

    // A click on E takes it out, a click on the black key above D
    // (D#/Eb, 311.1 Hz) adds it.
    click(strip, strip->keyRect(4).adjusted(0, strip->height() * 2 / 3, 0, 0).center());
    QVERIFY(!f.window->notes()[4]);
    click(strip, strip->keyRect(3).center());
    QVERIFY(f.window->notes()[3]);
    QVERIFY2(sameVoices(f.sound->sounding(), {261.6256, 293.6648, 311.1270, 391.9954, 523.2511}),
             qPrintable(voicesText(f.sound->sounding())));
    QVERIFY(f.window->holdingChord());
}

void ListeningWindowTest::phrasesPlayThroughTheStreamAndStop() {
    Fixture f;
    f.session.setLength(2); // the scale's notes last 20 and 10 ms
    f.open();
    click(f.widget<QPushButton>("Spil skalaen"));
    QVERIFY(f.window->playingPhrase());
    // The stream is told of the end; the window hears it and stops asking.
    QTRY_VERIFY(!f.window->playingPhrase());
    QVERIFY(!f.sound->held);

    // The whole phrase handed over at once, and nothing after it: the
    // stream times the chords, the window does not step them.
    const auto &entries = f.sound->entries;
    const auto phrase = std::find_if(entries.begin(), entries.end(), [](const auto &e) {
        return e.call == RecordingHeldChord::Call::Phrase;
    });
    QVERIFY(phrase != entries.end());
    QCOMPARE(phrase + 1, entries.end());
    // The scale up and down, each note in its four voices, one after the
    // other with no gap.
    const std::vector<double> notes = {261.6256, 293.6648, 329.6276, 349.2282, 391.9954,
                                       440.0,    493.8833, 523.2511, 493.8833, 440.0,
                                       391.9954, 349.2282, 329.6276, 293.6648, 261.6256};
    std::vector<double> heard;
    std::int64_t next = 0;
    for (const harmovik::TimedChord &chord : phrase->timeline) {
        QCOMPARE(chord.startMs, next);
        next = chord.startMs + chord.durationMs;
        if (chord.volume == 0)
            continue;
        QCOMPARE(chord.frequencies.size(), std::size_t{4});
        QVERIFY(std::all_of(chord.frequencies.begin(), chord.frequencies.end(),
                            [&](double hz) { return hz == chord.frequencies.front(); }));
        heard.push_back(chord.frequencies.front());
    }
    QVERIFY2(sameVoices(heard, notes), qPrintable(voicesText(heard)));

    // A long cadence in B, stopped with Esc: nothing follows the stop.
    f.session.setLength(50);
    f.type(Qt::Key_B);
    f.type(Qt::Key_Escape);
    click(f.widget<QPushButton>("Spil kadencen"));
    QVERIFY(f.sound->playingPhrase());
    // The cadence opens on the low C, an octave below the middle one, B
    // moved by the key note's step from the just C to the equal one.
    const double lowC = 131.85 * kJustToEqualC;
    QVERIFY2(sameVoices(f.sound->sounding(), {lowC, lowC, lowC, lowC}),
             qPrintable(voicesText(f.sound->sounding())));
    f.type(Qt::Key_Escape);
    QVERIFY(!f.window->playingPhrase());
    QVERIFY(!f.sound->playingPhrase());
    QCOMPARE(int(f.sound->entries.back().call), int(RecordingHeldChord::Call::Stop));
    // Past the cadence's next notes: nothing follows the stop.
    const std::size_t calls = f.sound->entries.size();
    const std::int64_t secondDue = f.sound->lastTimeline()->front().durationMs;
    QTRY_VERIFY(f.sound->phraseElapsedMs() > secondDue + kTwoStatusPolls);
    QCOMPARE(f.sound->entries.size(), calls);

    // A switch while the triad sounds in B retunes it in place to A.
    click(f.widget<QPushButton>("Spil treklangen"));
    QVERIFY(f.sound->playingPhrase());
    QVERIFY(sameVoices(f.sound->sounding(),
                       {kEqualC, 329.6 * kJustToEqualC, 395.6 * kJustToEqualC, kEqualC}));
    f.type(Qt::Key_A);
    QVERIFY(f.window->playingPhrase());
    QCOMPARE(int(f.sound->entries.back().call), int(RecordingHeldChord::Call::RetunePhrase));
    QVERIFY2(sameVoices(f.sound->sounding(), {261.6256, 329.6276, 391.9954, 261.6256}),
             qPrintable(voicesText(f.sound->sounding())));
    f.type(Qt::Key_Escape);
    QVERIFY(!f.sound->playingPhrase());
}

void ListeningWindowTest::blindTestWithAFixedSource_data() {
    QTest::addColumn<int>("trials");
    QTest::addColumn<QList<int>>("wrongTrials"); // 1-based
    QTest::addColumn<QString>("result");

    QTest::newRow("8 of 10") << 10 << QList<int>{3, 7}
                             << "8 af 10 rigtige – 5,5 % sandsynlighed ved gæt; 95 %-interval "
                                "44–97 %";
    QTest::newRow("5 of 5") << 5 << QList<int>{}
                            << "5 af 5 rigtige – 3,1 % sandsynlighed ved gæt; 95 %-interval "
                               "48–100 %";
    QTest::newRow("0 of 5") << 5 << QList<int>{1, 2, 3, 4, 5}
                            << "0 af 5 rigtige – 100,0 % sandsynlighed ved gæt; 95 %-interval "
                               "0–52 %";
}

void ListeningWindowTest::blindTestWithAFixedSource() {
    QFETCH(int, trials);
    QFETCH(QList<int>, wrongTrials);
    QFETCH(QString, result);

    // The Xs the seed draws, as the core's seeded coin draws them.
    constexpr std::uint64_t kSeed = 20;
    const harmovik::BlindPicker coin = harmovik::SeededPicker(kSeed);
    std::vector<BlindChoice> hidden;
    for (int i = 0; i < trials; ++i)
        hidden.push_back(coin());
    Fixture f;
    f.open();
    f.window->setSeedSource([] { return kSeed; });
    QSpinBox *count = f.widget<QSpinBox>("Antal forsøg");
    f.focus(count);
    count->selectAll();
    QTest::keyClicks(count, QString::number(trials));
    f.type(Qt::Key_Escape); // leave the field
    f.type(Qt::Key_T, Qt::ControlModifier);
    QVERIFY(f.window->blindTest().has_value());
    QVERIFY(!f.widget<QComboBox>("Stemning A")->isEnabled());

    for (int trial = 1; trial <= trials; ++trial) {
        const BlindChoice x = hidden.at(static_cast<std::size_t>(trial - 1));
        // X sounds the hidden tuning; nothing shown says which it is.
        f.type(Qt::Key_X);
        QCOMPARE(f.window->side(), Side::X);
        QVERIFY2(
            sameVoices(f.sound->sounding(), x == BlindChoice::A ? kEqualChord : kMovedJustChord),
            qPrintable(voicesText(f.sound->sounding())));
        const QString shown = shownTexts(f.window.get()).join('\n');
        QVERIFY2(!shown.contains(QStringLiteral("Forsøg %1: X var").arg(trial)), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("Ren stemning, A = 440 Hz"))); // B's name
        QVERIFY(shown.contains(QStringLiteral("Ligesvævende stemning")));    // A's
        // A and B stay to be heard.
        f.type(Qt::Key_A);
        QVERIFY(sameVoices(f.sound->sounding(), kEqualChord));
        f.type(Qt::Key_B);
        QVERIFY(sameVoices(f.sound->sounding(), kMovedJustChord));

        const bool wrong = wrongTrials.contains(trial);
        const bool sayA = (x == BlindChoice::A) != wrong;
        f.type(sayA ? Qt::Key_1 : Qt::Key_2);
        QCOMPARE(f.widget<QListWidget>("Forsøgene")->count(), trial);
    }

    QCOMPARE(f.widget<QLabel>("Blindtestens resultat")->text(), result);
    QListWidget *list = f.widget<QListWidget>("Forsøgene");
    QCOMPARE(list->count(), trials);
    for (int trial : {1, 3}) {
        const BlindChoice x = hidden.at(static_cast<std::size_t>(trial - 1));
        const QString xLetter = x == BlindChoice::A ? "A" : "B",
                      other = x == BlindChoice::A ? "B" : "A";
        QCOMPARE(list->item(trial - 1)->text(),
                 wrongTrials.contains(trial)
                     ? QStringLiteral("Forsøg %1: X var %2, svaret %3 – forkert")
                           .arg(trial)
                           .arg(xLetter, other)
                     : QStringLiteral("Forsøg %1: X var %2, svaret %2 – rigtigt")
                           .arg(trial)
                           .arg(xLetter));
    }
    QVERIFY(f.widget<QComboBox>("Stemning A")->isEnabled());
    // Further answers count for nothing.
    f.type(Qt::Key_1);
    QCOMPARE(list->count(), trials);
}

void ListeningWindowTest::bPlaysOnARootOfAsOwnUnlessAskedNot() {
    using harmovik::testing::local;
    Fixture f;
    f.open();
    auto *sameRoot = f.widget<QCheckBox>("Samme grundtone");
    QLabel *root = f.widget<QLabel>("Grundtonen");
    QVERIFY(sameRoot->isChecked());
    // The just C lies 13.7 cents above the equal one's exact pitch
    // (1200 log2(263.7 / 261.6255653) = 13.67).
    QCOMPARE(
        root->text(),
        QStringLiteral("B flyttes %1 cent ned, så akkordens laveste tone, C, lyder ens i A og B.")
            .arg(local("13.7")));
    f.type(Qt::Key_B);
    QVERIFY2(sameVoices(f.sound->sounding(), kMovedJustChord),
             qPrintable(voicesText(f.sound->sounding())));

    // Off: B retunes in place to its own pitches, and the window says so.
    click(sameRoot);
    QVERIFY(!sameRoot->isChecked());
    QCOMPARE(int(f.sound->entries.back().call), int(RecordingHeldChord::Call::Retune));
    QVERIFY2(sameVoices(f.sound->sounding(), kBuiltinJustChord),
             qPrintable(voicesText(f.sound->sounding())));
    QCOMPARE(root->text(), QStringLiteral("A og B spilles, som de er."));
    click(sameRoot);
    QVERIFY(sameVoices(f.sound->sounding(), kMovedJustChord));

    // With A and C' the lowest note is A, 440 Hz in both: nothing moves.
    auto *strip = f.widget<KeyboardStrip>("Klaviatur med to oktaver");
    for (const int key : {0, 4, 7, 9})
        clickKey(strip, key);
    QVERIFY2(sameVoices(f.sound->sounding(), {440.0, 527.4}),
             qPrintable(voicesText(f.sound->sounding())));
    QCOMPARE(root->text(), QStringLiteral("B spilles, som den er: akkordens laveste tone, A, "
                                          "lyder allerede ens i A og B."));
    // A stays as it is whatever the move.
    f.type(Qt::Key_A);
    QVERIFY(sameVoices(f.sound->sounding(), {440.0, 2 * kEqualC}));

    // A phrase in B moves on its key note, C, whatever the strip holds.
    f.type(Qt::Key_Escape);
    f.session.setLength(50);
    f.type(Qt::Key_B);
    f.type(Qt::Key_Escape);
    click(f.widget<QPushButton>("Spil treklangen"));
    QVERIFY(f.sound->playingPhrase());
    QVERIFY2(sameVoices(f.sound->sounding(),
                        {kEqualC, 329.6 * kJustToEqualC, 395.6 * kJustToEqualC, kEqualC}),
             qPrintable(voicesText(f.sound->sounding())));
    QCOMPARE(root->text(),
             QStringLiteral("B flyttes %1 cent ned, så frasens grundtone, C, lyder ens i A og B.")
                 .arg(local("13.7")));
    f.type(Qt::Key_Escape);
}

void ListeningWindowTest::identicalTuningsAreSaidAndRefused() {
    Fixture f;
    // "Ren" loaded as the working tuning, and B at its default, the
    // built-in "Ren stemning, A = 440 Hz": the same tuning twice.
    QVERIFY(f.session.loadBuiltin("just-440"));
    f.open();
    QLabel *alike = f.widget<QLabel>("A og B ens");
    QLabel *trial = f.widget<QLabel>("Blindtestens forløb");
    QCOMPARE(alike->text(), QStringLiteral("A og B er den samme stemning."));
    f.type(Qt::Key_T, Qt::ControlModifier);
    QVERIFY(!f.window->blindTest().has_value());
    QCOMPARE(trial->text(), QStringLiteral("A og B lyder ens i akkordens toner: vælg to "
                                           "stemninger, der er forskellige, før en blindtest."));
    // The same with the move off: they are the same as they are.
    click(f.widget<QCheckBox>("Samme grundtone"));
    QCOMPARE(alike->text(), QStringLiteral("A og B er den samme stemning."));
    f.type(Qt::Key_T, Qt::ControlModifier);
    QVERIFY(!f.window->blindTest().has_value());

    // Equal temperament against just intonation differ: nothing said.
    f.session.loadEqualTemperament(440);
    QCOMPARE(alike->text(), QString());
    click(f.widget<QCheckBox>("Samme grundtone")); // on again

    // A chord of C alone: moved to the same root, B's C is A's C, and the
    // test is refused although the tunings differ.
    auto *strip = f.widget<KeyboardStrip>("Klaviatur med to oktaver");
    for (int slot : {4, 7, 12})
        clickKey(strip, slot);
    QCOMPARE(f.window->notes(), harmovik::StripNotes{true});
    f.type(Qt::Key_T, Qt::ControlModifier);
    QVERIFY(!f.window->blindTest().has_value());
    QVERIFY(trial->text().startsWith(QStringLiteral("A og B lyder ens")));
    QCOMPARE(alike->text(), QString());
    // Played as they are, the two Cs differ by 13.8 cents: the test begins.
    click(f.widget<QCheckBox>("Samme grundtone"));
    f.type(Qt::Key_T, Qt::ControlModifier);
    QVERIFY(f.window->blindTest().has_value());

    // No note at all: nothing to hear, no test.
    Fixture empty;
    empty.open();
    auto *emptyStrip = empty.widget<KeyboardStrip>("Klaviatur med to oktaver");
    for (int slot : {0, 4, 7, 12})
        clickKey(emptyStrip, slot);
    empty.type(Qt::Key_T, Qt::ControlModifier);
    QVERIFY(!empty.window->blindTest().has_value());
    QCOMPARE(empty.widget<QLabel>("Blindtestens forløb")->text(),
             QStringLiteral("Blindtesten kræver mindst én tone i akkorden."));
}

void ListeningWindowTest::theButtonOfWhatSoundsIsDown() {
    Fixture f;
    f.open();
    auto *playA = f.widget<QPushButton>("Spil stemning A");
    auto *playB = f.widget<QPushButton>("Spil stemning B");
    auto *playX = f.widget<QPushButton>("Spil X");
    const auto down = [&] {
        return QList<bool>{playA->isChecked(), playB->isChecked(), playX->isChecked()};
    };
    QCOMPARE(down(), (QList<bool>{false, false, false}));
    click(playB);
    QCOMPARE(down(), (QList<bool>{false, true, false}));
    f.type(Qt::Key_A);
    QCOMPARE(down(), (QList<bool>{true, false, false}));
    // Clicked again, A stays down: it still sounds.
    click(playA);
    QCOMPARE(down(), (QList<bool>{true, false, false}));
    QVERIFY(f.window->holdingChord());
    f.type(Qt::Key_Escape);
    QCOMPARE(down(), (QList<bool>{false, false, false}));
    // A phrase in B, and X in a test.
    click(playB);
    f.type(Qt::Key_Escape);
    click(f.widget<QPushButton>("Spil kadencen"));
    QCOMPARE(down(), (QList<bool>{false, true, false}));
    f.type(Qt::Key_Escape);
    f.type(Qt::Key_T, Qt::ControlModifier);
    f.type(Qt::Key_X);
    QCOMPARE(down(), (QList<bool>{false, false, true}));
    f.type(Qt::Key_1); // the answer ends X
    QCOMPARE(down(), (QList<bool>{false, false, false}));
}

void ListeningWindowTest::practiceTellsEachAnswerAndCountsNothing() {
    constexpr std::uint64_t kSeed = 5;
    const harmovik::BlindPicker coin = harmovik::SeededPicker(kSeed);
    Fixture f;
    f.open();
    f.window->setSeedSource([] { return kSeed; });
    auto *practice = f.widget<QCheckBox>("Øvelse");
    QVERIFY(!practice->isChecked());
    click(practice);
    f.type(Qt::Key_T, Qt::ControlModifier);
    QVERIFY(f.window->practice().has_value());
    QVERIFY(!f.window->blindTest().has_value());
    QLabel *trial = f.widget<QLabel>("Blindtestens forløb");

    // Past any trial count: practice has no end.
    for (int round = 0; round < 12; ++round) {
        const BlindChoice x = coin();
        f.type(Qt::Key_X);
        QVERIFY2(
            sameVoices(f.sound->sounding(), x == BlindChoice::A ? kEqualChord : kMovedJustChord),
            qPrintable(voicesText(f.sound->sounding())));
        const bool sayA = round % 2 == 0;
        const QString xLetter = x == BlindChoice::A ? "A" : "B";
        f.type(sayA ? Qt::Key_1 : Qt::Key_2);
        const bool right = sayA == (x == BlindChoice::A);
        QVERIFY2(trial->text().startsWith(
                     QStringLiteral("X var %1 – du svarede %2, %3.")
                         .arg(xLetter, sayA ? "A" : "B", right ? "rigtigt" : "forkert")),
                 qPrintable(trial->text()));
        QVERIFY(!f.sound->held); // the next X is heard afresh
    }
    // Nothing counted: no trial listed, no result, nothing to save.
    QCOMPARE(f.widget<QListWidget>("Forsøgene")->count(), 0);
    QCOMPARE(f.widget<QLabel>("Blindtestens resultat")->text(), QString());
    QVERIFY(!f.widget<QPushButton>("Gem forløbet")->isEnabled());
    QCOMPARE(f.window->practice()->answered(), 12);

    // Leaving practice ends it; the next Ctrl+T is a counted test.
    click(practice);
    QVERIFY(!f.window->practice().has_value());
    QVERIFY(!f.widget<QPushButton>("Spil X")->isEnabled());
    f.type(Qt::Key_T, Qt::ControlModifier);
    QVERIFY(f.window->blindTest().has_value());
    QVERIFY(!practice->isEnabled()); // not during a counted test
}

void ListeningWindowTest::trialsSavedAsCsvThroughTheAskingDialog() {
    constexpr std::uint64_t kSeed = 123456789;
    const harmovik::BlindPicker coin = harmovik::SeededPicker(kSeed);
    std::vector<BlindChoice> hidden;
    for (int i = 0; i < 5; ++i)
        hidden.push_back(coin());
    const auto letter = [](BlindChoice c) { return c == BlindChoice::A ? "A" : "B"; };
    const auto other = [](BlindChoice c) {
        return c == BlindChoice::A ? BlindChoice::B : BlindChoice::A;
    };
    const auto key = [](BlindChoice c) { return c == BlindChoice::A ? Qt::Key_1 : Qt::Key_2; };

    Fixture f;
    f.open();
    auto now = std::make_shared<std::int64_t>(0);
    f.window->setClock([now] { return *now; });
    f.window->setSeedSource([] { return kSeed; });
    QSpinBox *count = f.widget<QSpinBox>("Antal forsøg");
    f.focus(count);
    count->selectAll();
    QTest::keyClicks(count, "5");
    f.type(Qt::Key_Escape);
    auto *save = f.widget<QPushButton>("Gem forløbet");
    QVERIFY(!save->isEnabled());
    f.type(Qt::Key_T, Qt::ControlModifier);
    // The count is the test's until it ends.
    QVERIFY(!count->isEnabled());
    QVERIFY(!save->isEnabled());

    // 1: X first at 1 s, again at 2 s, answered right at 4.44 s: 3.4 s.
    *now = 1000;
    f.type(Qt::Key_X);
    *now = 2000;
    f.type(Qt::Key_A);
    f.type(Qt::Key_X);
    *now = 4440;
    f.type(key(hidden[0]));
    // 2: wrong after 50 ms, 0.1 s as rounded.
    *now = 10000;
    f.type(Qt::Key_X);
    *now = 10050;
    f.type(key(other(hidden[1])));
    // 3: answered right without X: no time.
    f.type(key(hidden[2]));
    // 4: X, then B and the hold let go; answered 9.96 s after X: 10.0 s.
    *now = 20000;
    f.type(Qt::Key_X);
    f.type(Qt::Key_B);
    f.type(Qt::Key_Space);
    *now = 29960;
    f.type(key(hidden[3]));
    // 5: X by its button, answered by the other button after 1.5 s.
    *now = 40000;
    click(f.widget<QPushButton>("Spil X"));
    *now = 41500;
    click(f.widget<QPushButton>(hidden[4] == BlindChoice::A ? "Svar: X er B" : "Svar: X er A"));
    QVERIFY(f.window->blindTest()->finished());
    QVERIFY(count->isEnabled());
    QVERIFY(save->isEnabled());

    const QString expected =
        QStringLiteral("trial,x,answer,right,seconds,seed\n"
                       "1,%1,%1,1,3.4,123456789\n"
                       "2,%2,%3,0,0.1,123456789\n"
                       "3,%4,%4,1,,123456789\n"
                       "4,%5,%5,1,10.0,123456789\n"
                       "5,%6,%7,0,1.5,123456789\n")
            .arg(letter(hidden[0]), letter(hidden[1]), letter(other(hidden[1])), letter(hidden[2]),
                 letter(hidden[3]), letter(hidden[4]), letter(other(hidden[4])));

    harmovik::testing::ScratchFolder folder("harmovik-trials-");
    const QString typed =
        QString::fromStdString(folder.path().string()) + QStringLiteral("/forløb");
    const QString path = typed + QStringLiteral(".csv");
    {
        SaveDialogAnswerer answerer(typed, QMessageBox::Yes);
        click(save);
        QVERIFY(answerer.typed);
        QVERIFY2(answerer.questions.isEmpty(), // nothing there to replace
                 qPrintable(answerer.questions.join('|')));
    }
    QCOMPARE(fileText(path), expected);

    // Saved again over it: asked once; No keeps the file as it was.
    {
        std::ofstream(path.toStdString()) << "old";
        SaveDialogAnswerer answerer(typed, QMessageBox::No);
        click(save);
        QCOMPARE(answerer.questions.size(), 1);
        QVERIFY2(answerer.questions.front().contains(QStringLiteral("forløb.csv")),
                 qPrintable(answerer.questions.front()));
    }
    QCOMPARE(fileText(path), QStringLiteral("old"));
    {
        SaveDialogAnswerer answerer(typed, QMessageBox::Yes);
        click(save);
        QCOMPARE(answerer.questions.size(), 1);
    }
    QCOMPARE(fileText(path), expected);
}

void ListeningWindowTest::choicesAndCheckBoxesKeptForTheRun() {
    Fixture f;
    f.open();
    f.window->setFileChooser(
        [](QWidget *) { return QStringLiteral(HARMOVIK_WINDOW_DATA "/just.scl"); });
    QComboBox *tuningA = f.widget<QComboBox>("Stemning A");
    QComboBox *tuningB = f.widget<QComboBox>("Stemning B");
    tuningA->setCurrentIndex(tuningA->findText("Ligesvævende stemning, A = 415 Hz"));
    tuningB->setCurrentIndex(tuningB->count() - 1); // "Fra fil..."
    QCOMPARE(tuningB->currentText(), QStringLiteral("Fil: Ren stemning fra en fil, 5-grænse"));
    click(f.widget<QCheckBox>("Samme grundtone"));
    click(f.widget<QCheckBox>("Øvelse"));
    f.window.reset();
    // A store saved meanwhile does not take B's place.
    QVERIFY(f.session.saveStore(StoreId::One, "Min egen"));

    f.open();
    QCOMPARE(f.widget<QComboBox>("Stemning A")->currentText(),
             QStringLiteral("Ligesvævende stemning, A = 415 Hz"));
    QCOMPARE(f.widget<QComboBox>("Stemning B")->currentText(),
             QStringLiteral("Fil: Ren stemning fra en fil, 5-grænse"));
    QCOMPARE(f.widget<QLabel>("Navn på stemning B")->text(),
             QStringLiteral("Ren stemning fra en fil, 5-grænse"));
    QVERIFY(!f.widget<QCheckBox>("Samme grundtone")->isChecked());
    QVERIFY(f.widget<QCheckBox>("Øvelse")->isChecked());
    // B is the file's tuning as it is.
    f.type(Qt::Key_B);
    QVERIFY2(sameVoices(f.sound->sounding(), kJustChord),
             qPrintable(voicesText(f.sound->sounding())));
    f.type(Qt::Key_T, Qt::ControlModifier);
    QVERIFY(f.window->practice().has_value());
}

void ListeningWindowTest::keepsItsWidthWhenALongNameAppears() {
    const QString longName = QStringLiteral(
        "Ren stemning fra en fil med en beskrivelse, der er alt for lang til vinduets bredde, "
        "5-grænse");
    harmovik::testing::ScratchFolder folder("harmovik-long-name-");
    const std::filesystem::path scale = folder.path() / "lang.scl";
    {
        std::ofstream out(scale);
        out << "! lang.scl\n" << longName.toStdString() << "\n 12\n";
        for (const char *ratio : {"16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3",
                                  "9/5", "15/8", "2/1"})
            out << " " << ratio << "\n";
    }
    Fixture f;
    f.open();
    f.window->setFileChooser(
        [&scale](QWidget *) { return QString::fromStdString(scale.string()); });
    QApplication::processEvents();
    const int width = f.window->width();
    qInfo("the listening window opens %d px wide", width);

    QComboBox *tuningB = f.widget<QComboBox>("Stemning B");
    tuningB->setCurrentIndex(tuningB->count() - 1);
    QCOMPARE(tuningB->currentText(), QStringLiteral("Fil: ") + longName);
    f.type(Qt::Key_B); // "Lyder nu: akkorden i B – " and the name
    QVERIFY(f.session.saveStore(StoreId::One, longName.toStdString()));
    QComboBox *tuningA = f.widget<QComboBox>("Stemning A");
    tuningA->setCurrentIndex(tuningA->findText(QStringLiteral("Stemning 1: ") + longName));
    QApplication::processEvents();
    QApplication::processEvents();
    QCOMPARE(f.window->width(), width);
    QVERIFY(f.window->minimumSizeHint().width() <= width);
    // The names stay whole where they are read: the text, and the tool tip
    // where it is cut short.
    auto *nameB = f.widget<QLabel>("Navn på stemning B");
    QCOMPARE(nameB->text(), longName);
    QCOMPARE(nameB->toolTip(), longName);
    QCOMPARE(f.widget<QLabel>("Hvad der lyder")->text(),
             QStringLiteral("Lyder nu: akkorden i B – ") + longName);
    QCOMPARE(tuningB->toolTip(), QStringLiteral("Fil: ") + longName);
}

void ListeningWindowTest::aScalaFileAsATuning() {
    Fixture f;
    f.open();
    QString next = QStringLiteral(HARMOVIK_WINDOW_DATA "/bad-pitch.scl");
    f.window->setFileChooser([&next](QWidget *) { return next; });
    QComboBox *tuningA = f.widget<QComboBox>("Stemning A");
    f.focus(tuningA);
    // Refused: the status line says why and A stays as it was.
    tuningA->setCurrentIndex(tuningA->count() - 1);
    QCOMPARE(tuningA->currentText(), QStringLiteral("Arbejdsstemning"));
    QVERIFY2(f.widget<QLabel>("Lydens tilstand")->text().contains("bad-pitch.scl"),
             qPrintable(f.widget<QLabel>("Lydens tilstand")->text()));

    next = QStringLiteral(HARMOVIK_WINDOW_DATA "/just.scl");
    tuningA->setCurrentIndex(tuningA->count() - 1);
    QCOMPARE(tuningA->currentText(), QStringLiteral("Fil: Ren stemning fra en fil, 5-grænse"));
    QVERIFY(f.widget<QLabel>("Lydens tilstand")->text().isEmpty());
    f.type(Qt::Key_A);
    QVERIFY2(sameVoices(f.sound->sounding(), kJustChord),
             qPrintable(voicesText(f.sound->sounding())));
    // The file is a choice for B too.
    QVERIFY(f.widget<QComboBox>("Stemning B")->findText(tuningA->currentText()) >= 0);
}

void ListeningWindowTest::aFailingServerIsReportedInTheWindow() {
    Fixture f;
    f.open();
    f.type(Qt::Key_Space);
    QVERIFY(f.window->holdingChord());
    f.sound->currentStatus = {HeldChordStatus::State::Failed, "Connection refused"};
    QLabel *status = f.widget<QLabel>("Lydens tilstand");
    QTRY_VERIFY(status->text().startsWith(QStringLiteral("Ingen lyd")));
    QVERIFY(!f.window->holdingChord());
    // The window stays usable: the next hold tries again.
    f.sound->currentStatus = {HeldChordStatus::State::Playing, {}};
    f.type(Qt::Key_Space);
    QVERIFY(f.window->holdingChord());
    QTRY_VERIFY(status->text().isEmpty());
}

void ListeningWindowTest::closingEndsTheSound() {
    Fixture f;
    f.open();
    f.type(Qt::Key_Space);
    QVERIFY(f.sound->held);
    f.window->close();
    QVERIFY(!f.sound->held);
}

void ListeningWindowTest::openedBesideItsOwnerOnce() {
    TuningSession session;
    harmovik::ListeningSettings kept;
    auto owner = std::make_unique<QWidget>();
    owner->show();
    int made = 0;
    auto make = [&made]() -> std::unique_ptr<harmovik::HeldChordOutput> {
        ++made;
        return std::make_unique<RecordingHeldChord>();
    };
    QPointer<ListeningWindow> first = OpenListeningWindow(session, kept, owner.get(), make);
    QVERIFY(first);
    QVERIFY(first->isWindow());
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowModality(), Qt::NonModal);
    QCOMPARE(first->windowTitle(), QStringLiteral("Lyt og sammenlign"));
    // Asked again, the open window comes forward.
    QCOMPARE(OpenListeningWindow(session, kept, owner.get(), make), first.data());
    QCOMPARE(made, 1);
    // Closed, it is gone; the next is a new one.
    first->close();
    QTRY_VERIFY(first.isNull());
    QPointer<ListeningWindow> second = OpenListeningWindow(session, kept, owner.get(), make);
    QCOMPARE(made, 2);
    // It closes with its owner.
    owner.reset();
    QVERIFY(second.isNull());
}

void ListeningWindowTest::everyControlIsNamedAndReachedByTab() {
    Fixture f;
    f.open();
    f.type(Qt::Key_T, Qt::ControlModifier); // so that X and the answers are enabled
    f.focus(f.widget<QWidget>("Klaviatur med to oktaver"));
    QSet<QWidget *> reached;
    for (int i = 0; i < 40; ++i) {
        reached.insert(QApplication::focusWidget());
        f.type(Qt::Key_Tab);
    }
    // The strip, eleven buttons, the timbre and the list (the tuning
    // choices, the trial count, the check boxes and the save rest while the
    // test runs).
    QCOMPARE(reached.size(), 14);
    for (QWidget *control : f.window->findChildren<QWidget *>()) {
        if (control->focusPolicy() == Qt::NoFocus || !control->isVisible() ||
            control->focusProxy() || qobject_cast<QLineEdit *>(control))
            continue; // the spin box's own text field is the spin box
        const QString name = control->accessibleName();
        QVERIFY2(!name.isEmpty(), control->metaObject()->className());
        if (control->isEnabled() && (control->focusPolicy() & Qt::TabFocus))
            QVERIFY2(reached.contains(control), qPrintable(name));
    }
}

QTEST_MAIN(ListeningWindowTest)
#include "listening_window_test.moc"
