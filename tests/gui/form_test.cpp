// The window driven as a user drives it, on Qt's offscreen platform: start-up
// state, tunings, frequency boxes, transposition, stores and phrases.
#include "audio/clip_phrase_player.h"
#include "audio/pulse_output.h"
#include "core/session.h"
#include "core/sound.h"
#include "core/tuning.h"
#include "gui/IntervalsWindow.h"
#include "gui/Main.h"
#include "gui/accessible_line_edit.h"
#include "gui/screen_reader_notice.h"
#include "support/clicks.h"
#include "support/locale_text.h"
#include "support/message_boxes.h"
#include "support/recording_held_chord.h"
#include "support/recording_output.h"
#include "support/tunings.h"
#include "support/window_fixture.h"
#include "support/window_parts.h"
#include "support/window_thread.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using harmovik::Tenths;

namespace {

using harmovik::StoreId;
using harmovik::testing::expectedSeparator;
using harmovik::testing::freqBox;
using harmovik::testing::kEqual415;
using harmovik::testing::kEqual440;
using harmovik::testing::kJust415;
using harmovik::testing::kJust440;
using harmovik::testing::kPythagorean415;
using harmovik::testing::kPythagorean440;
using harmovik::testing::kWellTempered415;
using harmovik::testing::kWellTempered440;
using harmovik::testing::local;
using harmovik::testing::onNextMessageBox;
using harmovik::testing::part;
using harmovik::testing::pressWaitRelease;
using harmovik::testing::RecordingOutput;
using harmovik::testing::typeAndLeave;
using harmovik::testing::typeInto;
using harmovik::testing::verifyRegisteredLocale;

// A chord is written as table slots, not frequencies: slot 0 is the C of the middle octave, 12 the
// C above it and -24 the lowest C. verifyClip looks the slots up in the session's table, so one
// expected phrase serves for whatever tuning is loaded.
struct ExpectedChord {
    std::array<int, 4> voiceSlots;
    std::int32_t ms;
    int volume;
};
using ExpectedPhrase = std::vector<ExpectedChord>;

// The box text of a positive value, written out independently of the core.
QString boxTextOf(Tenths v) {
    // 2616 gives "261", the separator and "6", while 3700 gives a plain "370". For -5 the
    // remainder would carry its own sign behind the separator, which is why the value has to be
    // positive.
    QString text = QString::number(v / 10);
    if (v % 10 != 0)
        text += QLatin1Char(expectedSeparator()) + QString::number(v % 10);
    return text;
}

// Names the working tuning as a Scala file with that description would.
void nameTuning(harmovik::TuningSession &session, const std::string &name) {
    // The session gets its own middle octave back, so the twelve frequencies stay as they were and
    // the name is what changes.
    session.takeScalaTuning(session.middleOctave(), name, {});
}

QList<int> toList(const std::array<Tenths, 12> &values) {
    // The list has the same type as the data columns, and on a mismatch QCOMPARE can report which
    // element differs.
    return QList<int>(values.begin(), values.end());
}

ExpectedPhrase scale(int p1, int p2) {
    // One octave up and down again in fifteen steps, with the top C at index 7 sounding once.
    // Tests that wait for the end of a scale count on these fifteen clips.
    const std::array<int, 15> slotList = {0, 2, 4, 5, 7, 9, 11, 12, 11, 9, 7, 5, 4, 2, 0};
    ExpectedPhrase phrase;
    for (std::size_t i = 0; i < slotList.size(); ++i) {
        // The first, the top and the last C last twice as long as the rest: with p2 = 50 they take
        // 500 ms and the other notes 250 ms.
        const int m = (i == 0 || i == 7 || i == 14) ? 2 : 1;
        const int s = slotList[i];
        phrase.push_back({{s, s, s, s}, 5 * p2 * m, p1});
    }
    return phrase;
}

// p1 is the volume and p2 the length setting. The length of the fourteenth chord and the volume of
// the seventh are passed in as plain numbers because they involve fractions: 15.5 times 33 is
// 511.5 and gives 511, and 1.2 times 127 is 152.4 and gives 152. Rows state the rounded result, so
// the rounding itself is under test.
ExpectedPhrase cadence(int p1, int p2, std::int32_t ms14, int accent) {
    auto one = [](int s) { return std::array<int, 4>{s, s, s, s}; };
    // Eight notes rise from slot -12 to 0, with the four voices in unison. The ninth entry has
    // volume 0 and is a rest that still counts as a clip, and seven four-part chords follow, which
    // makes sixteen clips.
    return {
        {one(-12), 10 * p2, p1},
        {one(-10), 5 * p2, p1},
        {one(-8), 5 * p2, p1},
        {one(-7), 5 * p2, p1},
        {one(-5), 5 * p2, p1},
        {one(-3), 5 * p2, p1},
        {one(-1), 5 * p2, accent},
        {one(0), 10 * p2, p1},
        {one(0), 10 * p2, 0},
        {{4, 0, -5, -24}, 15 * p2, p1},
        {{4, -1, -5, -20}, 15 * p2, p1},
        {{2, -3, -7, -19}, 15 * p2, p1},
        {{0, -3, -8, -15}, 15 * p2, p1},
        {{0, -3, -7, -19}, ms14, p1},
        {{-1, -5, -10, -17}, 16 * p2, p1},
        {{0, -5, -8, -24}, 30 * p2, p1},
    };
}

} // namespace

using LocaleChange = std::function<void(QWidget *)>;
// What a row checks once the window has acted.
using Check = std::function<void()>;

// QTest::addColumn and QFETCH carry values through Qt's meta types, so the three types must be
// declared to them. The macro has to stand outside every namespace.
Q_DECLARE_METATYPE(ExpectedPhrase)
Q_DECLARE_METATYPE(LocaleChange)
Q_DECLARE_METATYPE(Check)

class FormTest : public QObject {
    Q_OBJECT

private:
    // The members stand in the order they depend on each other: the player is built on the output,
    // and the form on the session and the player. Destruction in reverse order therefore takes the
    // form first.
    std::unique_ptr<RecordingOutput> output;
    std::unique_ptr<harmovik::ClipPhrasePlayer> player;
    std::unique_ptr<harmovik::TuningSession> session;
    std::unique_ptr<TForm1> form;

    QString seenMessage; // the text of the last message box a row answered

    // p counts semitones within the middle octave, from 0 for C to 11 for H, and so equals the
    // table slot that the box edits.
    QLineEdit *box(int p) const { return freqBox(*form, p); }

    // A quick click through the window.
    void clickInWindow(QWidget *target) {
        // The click goes to the native window at the target's centre, and Qt finds the widget
        // under that point as it does for real input. A click sent to the widget itself would skip
        // that route, and with it whatever the window does to input before a control gets it.
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                          target->mapTo(form.get(), target->rect().center()));
    }

    // The expected clip is built from the table as it is now, not as it was when the phrase began.
    // A caller must check its clips before it changes the tuning. A failed check leaves this
    // helper only, so the caller runs on, although the test is marked as failed.
    void verifyClip(std::size_t index, const std::array<int, 4> &slotList, std::int32_t ms,
                    int volume) {
        QVERIFY(index < output->clips.size());
        harmovik::Voices voices{};
        // Each voice's slot is turned into its frequency in tenths of a hertz, so slot 0 in the
        // start tuning gives 2616.
        for (std::size_t k = 0; k < 4; ++k)
            voices[k] = session->table().at(slotList[k]);
        const auto expected = harmovik::BuildClip(voices, ms, static_cast<std::uint8_t>(volume));
        // Sizes are compared first because a wrong length is easier to understand as two numbers.
        // The bytes then need only a yes or no, with the index of the clip in the message.
        QCOMPARE(output->clips[index].size(), expected.size());
        QVERIFY2(output->clips[index] == expected,
                 qPrintable(QStringLiteral("clip %1 differs").arg(index)));
    }

private slots:
    void initTestCase() {
        // QTEST_MAIN has built the application by now, and on Unix that sets the C locale from the
        // environment. Setting the number format back to "C" keeps the C library's decimal point
        // apart from the window's separator, which comes from QLocale.
        std::setlocale(LC_NUMERIC, "C");
        // Some tests close the window. With the default setting, closing the last window would ask
        // the application to quit while later tests still need its event loop.
        QApplication::setQuitOnLastWindowClosed(false);
        // This comes before the first window is built, because Qt keeps an accessible interface
        // once it has been asked for, and a box met earlier would keep the standard one.
        harmovik::InstallAccessibleLineEdits();
        verifyRegisteredLocale();
    }

    void init() {
        // Runs before each test and each data row, so every row starts from a new session, an
        // empty clip list and an unused pair of stores.
        output = std::make_unique<RecordingOutput>();
        player = std::make_unique<harmovik::ClipPhrasePlayer>(*output);
        session = std::make_unique<harmovik::TuningSession>();
        form = std::make_unique<TForm1>(*session, *player);
        form->show();
        // Focus, Tab and shortcuts work only in an active window, so no test may begin before the
        // window has become active.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void cleanup() {
        // The form goes first since it holds references to the session and the player, and the
        // output goes last since the player uses it. This also runs after a failed row.
        form.reset();
        session.reset();
        player.reset();
        output.reset();
    }

    void startUpState() {
        QCOMPARE(form->objectName(), QStringLiteral("Form1"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Harmovik"));
        QCOMPARE(form->decimalSeparator(), expectedSeparator());
        // The bars start at 60 and 50. The length readout shows ten times the bar's position,
        // hence 500 ms.
        QCOMPARE(part<QLabel>(*form, "VolumeLbl")->text(), QStringLiteral("60"));
        QCOMPARE(part<QLabel>(*form, "DurationLbl")->text(), QStringLiteral("500 ms"));
        QCOMPARE(part<QLabel>(*form, "Label4")->text(), QStringLiteral("Ligesvævende stemning"));
        QCOMPARE(part<QLineEdit>(*form, "edtGrundt")->text(), QStringLiteral(" C"));
        QCOMPARE(session->keyOffset(), 0);
        // Values that are whole hertz are shown without a fraction, such as 370 and 440. local()
        // puts in the separator of the running locale.
        const QStringList texts = {"261.6", "277.2", "293.7", "311.1", "329.6", "349.2",
                                   "370",   "392",   "415.3", "440",   "466.2", "493.9"};
        for (int p = 0; p < 12; ++p)
            QCOMPARE(box(p)->text(), local(texts[p]));
        QCOMPARE(toList(session->middleOctave()), toList(kEqual440));
        // The outer octaves follow from the middle one: the lowest C is 2616 / 4 = 654, and the
        // highest H, slot 35, is 4 * 4939 = 19756.
        QCOMPARE(session->table().at(-24), 654);
        QCOMPARE(session->table().at(35), 19756);

        // A free store can be saved to but not recalled from. Its clear button is enabled even so.
        QVERIFY(part<QPushButton>(*form, "btnGem1")->isEnabled());
        QVERIFY(part<QPushButton>(*form, "btnGem2")->isEnabled());
        QVERIFY(!part<QPushButton>(*form, "btnIndsaet1")->isEnabled());
        QVERIFY(!part<QPushButton>(*form, "btnIndsaet2")->isEnabled());
        QVERIFY(part<QPushButton>(*form, "btnRyd1")->isEnabled());
        QVERIFY(part<QPushButton>(*form, "btnRyd2")->isEnabled());
        for (QLineEdit *name :
             {part<QLineEdit>(*form, "edtNavn1"), part<QLineEdit>(*form, "edtNavn2")}) {
            // The name can be typed while the store is free; a plain background shows that, where
            // a used store has a read-only box with another colour.
            QVERIFY(!name->isReadOnly());
            QVERIFY(name->isVisible());
            QCOMPARE(name->palette().color(QPalette::Base),
                     QApplication::palette().color(QPalette::Base));
        }
        QCOMPARE(part<QLineEdit>(*form, "edtNavn1")->text(), QStringLiteral("Min Skala 1"));
        QCOMPARE(part<QLineEdit>(*form, "edtNavn2")->text(), QStringLiteral("Min Skala 2"));
        QVERIFY(!session->store(StoreId::One).used);
        QVERIFY(!session->store(StoreId::Two).used);
    }

    void windowFrameAndLook() {
        // Equal minimum and maximum sizes are what keep the user from resizing the window. The
        // fixed positions in geometry_data depend on that.
        QCOMPARE(form->size(), QSize(701, 493));
        QCOMPARE(form->minimumSize(), QSize(701, 493));
        QCOMPARE(form->maximumSize(), QSize(701, 493));
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!form->windowIcon().isNull());
        QVERIFY(!TForm1::applicationIcon().isNull());
        // The program's icon and the window's own icon are two different pictures; comparing them
        // at one size shows that neither has been used for both.
        QVERIFY(TForm1::applicationIcon().pixmap(64).toImage() !=
                form->windowIcon().pixmap(64).toImage());

        // Font sizes are set in pixels, so the texts keep their proportion to the fixed layout
        // whatever the resolution of the screen.
        QCOMPARE(form->font().pixelSize(), 11);
        QCOMPARE(part<QLabel>(*form, "Label4")->font().pixelSize(), 19);
        QCOMPARE(part<QLineEdit>(*form, "edtGrundt")->font().pixelSize(), 24);
        QCOMPARE(part<QLabel>(*form, "Label4")->palette().color(QPalette::WindowText),
                 QColor(0, 0, 0x80));
        // The fifth black key, edt11, is missing here on purpose: its colours follow the palette,
        // which sharpBoxReadableInEveryPalette checks.
        for (QLineEdit *black : {part<QLineEdit>(*form, "edt2"), part<QLineEdit>(*form, "edt4"),
                                 part<QLineEdit>(*form, "edt7"), part<QLineEdit>(*form, "edt9")}) {
            QCOMPARE(black->palette().color(QPalette::Base), QColor(Qt::black));
            QCOMPARE(black->palette().color(QPalette::Text), QColor(Qt::white));
        }
        QCOMPARE(part<QLineEdit>(*form, "edt1")->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Base));

        // Every caption fits its control in the font the window really got.
        for (QPushButton *button : form->findChildren<QPushButton *>()) {
            // Buttons and boxes need 6 pixels beyond their text for the frame around it. The
            // labels further down have no frame and are held to the bare text width.
            const int needed = button->fontMetrics().horizontalAdvance(button->text());
            QVERIFY2(needed + 6 <= button->width(), qPrintable(button->objectName()));
        }
        for (QLineEdit *edit : form->findChildren<QLineEdit *>()) {
            const int needed = edit->fontMetrics().horizontalAdvance(edit->text());
            QVERIFY2(needed + 6 <= edit->width(), qPrintable(edit->objectName()));
        }
        for (QLabel *label : form->findChildren<QLabel *>())
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->objectName()));
    }

    // The rectangles are in window coordinates even for a control inside a group box, and the
    // parent is checked apart from them. Both are needed: btnRen440 stands within the area of
    // GroupBox2 but is a child of the form, while btnPyt440 in the same frame belongs to the box.
    void geometry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QRect>("windowRect");
        QTest::newRow("ScrollBar1") << "ScrollBar1"
                                    << "Form1" << QRect(16, 30, 150, 16);
        QTest::newRow("scbTrans") << "scbTrans"
                                  << "Form1" << QRect(536, 312, 17, 121);
        QTest::newRow("edt1") << "edt1"
                              << "Form1" << QRect(24, 160, 33, 21);
        QTest::newRow("edt12") << "edt12"
                               << "Form1" << QRect(464, 160, 33, 21);
        QTest::newRow("GroupBox2") << "GroupBox2"
                                   << "Form1" << QRect(40, 208, 201, 145);
        QTest::newRow("btnVohltemp440") << "btnVohltemp440"
                                        << "GroupBox2" << QRect(56, 248, 97, 17);
        QTest::newRow("btnPyt440") << "btnPyt440"
                                   << "GroupBox2" << QRect(56, 272, 97, 17);
        QTest::newRow("btnRen440") << "btnRen440"
                                   << "Form1" << QRect(56, 296, 97, 17);
        QTest::newRow("btnVohltemp415") << "btnVohltemp415"
                                        << "GroupBox3" << QRect(264, 248, 97, 17);
        QTest::newRow("btnLigesvaev415") << "btnLigesvaev415"
                                         << "Form1" << QRect(264, 320, 97, 17);
        QTest::newRow("btnKadence") << "btnKadence"
                                    << "GroupBox1" << QRect(560, 128, 75, 25);
        QTest::newRow("btnIndsaet2") << "btnIndsaet2"
                                     << "Form1" << QRect(136, 416, 105, 25);
        QTest::newRow("edtNavn1") << "edtNavn1"
                                  << "Form1" << QRect(256, 376, 81, 21);
        QTest::newRow("edtGrundt") << "edtGrundt"
                                   << "Form1" << QRect(584, 352, 81, 37);
    }

    void geometry() {
        QFETCH(QString, name);
        QFETCH(QString, parentName);
        QFETCH(QRect, windowRect);
        auto *widget = form->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget()->objectName(), parentName);
        // mapTo adds up the offsets of the parents: btnVohltemp440 sits at (16, 40) inside
        // GroupBox2, which is at (40, 208), and so lands at (56, 248).
        QCOMPARE(QRect(widget->mapTo(form.get(), QPoint(0, 0)), widget->size()), windowRect);
        QVERIFY(widget->isVisible());
        // Nothing covers the control: its middle belongs to it.
        QWidget *hit = form->childAt(windowRect.center());
        // childAt returns the innermost widget, which may be a part inside the control, so a
        // descendant counts as a hit as well.
        QVERIFY(hit == widget || widget->isAncestorOf(hit));
    }

    void labelsKeepTheirCorner() {
        const std::array<std::pair<QLabel *, QPoint>, 6> labels = {{
            {part<QLabel>(*form, "Label1"), {18, 14}},
            {part<QLabel>(*form, "VolumeLbl"), {184, 31}},
            {part<QLabel>(*form, "DurationLbl"), {184, 94}},
            {part<QLabel>(*form, "Label4"), {280, 64}},
            {part<QLabel>(*form, "Label11"), {480, 136}},
            {part<QLabel>(*form, "Label3"), {560, 320}},
        }};
        for (const auto &[label, corner] : labels)
            QCOMPARE(label->pos(), corner);
        // The new name is longer than the one before. The label may grow to the right with it, but
        // its upper left corner has to stay.
        part<QPushButton>(*form, "btnVohltemp440")->click();
        QCOMPARE(part<QLabel>(*form, "Label4")->pos(), QPoint(280, 64));
        QCOMPARE(part<QLabel>(*form, "Label4")->text(),
                 QStringLiteral("\"Wohltemperiert\" stemning"));
    }

    void tabOrder() {
        // The order is not simply that of the numbers: edt10 comes before edt9. The first name is
        // repeated at the end to show that Tab runs round in a circle.
        const QStringList expected = {"ScrollBar1",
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
                                      "btnGem2",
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
                                      "ScrollBar1"}; // the recall buttons are disabled at start
        // Starting on the first bar makes the list independent of where the focus stood when the
        // window opened.
        part<QScrollBar>(*form, "ScrollBar1")->setFocus(Qt::TabFocusReason);
        QStringList visited = {QApplication::focusWidget()->objectName()};
        for (int i = 1; i < expected.size(); ++i) {
            // The key goes to whichever widget has the focus at that moment, as it would for a
            // user, so a control that keeps the focus shows up as a repeated name.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, expected);
        // Tab has left all twelve frequency boxes on the way, and each leaving commits the text.
        // Since 261.6 reads back as 2616, this must not have altered the tuning.
        QCOMPARE(toList(session->middleOctave()), toList(kEqual440));
    }

    // Both pitches of a tuning carry the same name in the window, so the label cannot tell 440
    // from 415; the twelve values do that.
    void presets_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tuningName");
        QTest::addColumn<QList<int>>("values");
        const QString equal = QStringLiteral("Ligesvævende stemning");
        const QString just = QStringLiteral("Ren stemning");
        const QString pyth = QStringLiteral("Pytagoræisk stemning");
        const QString well = QStringLiteral("\"Wohltemperiert\" stemning");
        QTest::newRow("equal 440") << "btnIndsaetLigesvaev" << equal << toList(kEqual440);
        QTest::newRow("equal 415") << "btnLigesvaev415" << equal << toList(kEqual415);
        QTest::newRow("just 440") << "btnRen440" << just << toList(kJust440);
        QTest::newRow("just 415") << "btnRen415" << just << toList(kJust415);
        QTest::newRow("pythagorean 440") << "btnPyt440" << pyth << toList(kPythagorean440);
        QTest::newRow("pythagorean 415") << "btnPyt415" << pyth << toList(kPythagorean415);
        QTest::newRow("well-tempered 440") << "btnVohltemp440" << well << toList(kWellTempered440);
        QTest::newRow("well-tempered 415") << "btnVohltemp415" << well << toList(kWellTempered415);
    }

    void presets() {
        QFETCH(QString, button);
        QFETCH(QString, tuningName);
        QFETCH(QList<int>, values);
        // A hand edit first: nothing of it may survive the load.
        typeAndLeave(part<QLineEdit>(*form, "edt5"), QStringLiteral("123"));
        // The edit must have reached the table, or the check that the preset replaces it would
        // prove nothing.
        QCOMPARE(session->table().at(4), 1230);
        auto *b = form->findChild<QPushButton *>(button);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(part<QLabel>(*form, "Label4")->text(), tuningName);
        for (int p = 0; p < 12; ++p) {
            const Tenths v = values[p];
            QCOMPARE(session->table().at(p), v);
            QCOMPARE(box(p)->text(), boxTextOf(v));
            // A load has to renew the outer octaves as well as the middle one. The two above are
            // exact doublings, with no rounding involved.
            QCOMPARE(session->table().at(p + 12), 2 * v);
            QCOMPARE(session->table().at(p + 24), 4 * v);
        }
        // Loading twice gives the same table.
        const auto first = session->middleOctave();
        b->click();
        QCOMPARE(toList(session->middleOctave()), toList(first));
    }

    void commitBox_data() {
        QTest::addColumn<int>("pitch");
        QTest::addColumn<QString>("typed"); // '.' is the locale's separator, '~' the other one
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("slotValue");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("octaveBelow"); // slot p - 12: half, rounded half to even
        // Values are tenths of a hertz. An accepted text is rewritten in its shortest form, so
        // "440.0" becomes "440". A refused one leaves an empty box, the old value in the slot and
        // the focus where it was.
        QTest::newRow("whole number") << 0 << "300" << true << 3000 << "300" << 1500;
        QTest::newRow("rounded to a tenth") << 0 << "261.64" << true << 2616 << "261.6" << 1308;
        // 293.65 Hz is 2936.5 tenths, halfway between two values, and goes to the even 2936.
        // Rounding halves upwards would give 2937, which happens to be the start value, so the row
        // also shows that the commit took place.
        QTest::newRow("half to even") << 2 << "293.65" << true << 2936 << "293.6" << 1468;
        QTest::newRow("trailing zero") << 9 << "440.0" << true << 4400 << "440" << 2200;
        QTest::newRow("blanks around") << 4 << "  330  " << true << 3300 << "330" << 1650;
        QTest::newRow("exponent") << 9 << "4.4e2" << true << 4400 << "440" << 2200;
        QTest::newRow("exponent without digits") << 9 << "441E" << true << 4410 << "441" << 2205;
        // A separator with no digits counts as zero, and so does its octave below, while an empty
        // box is refused a few rows down.
        QTest::newRow("lone separator") << 1 << "." << true << 0 << "0" << 0;
        // Negative numbers are taken too. Half of -5 is -2.5, which goes to the even -2 in the
        // octave below.
        QTest::newRow("negative") << 3 << "-0.5" << true << -5 << "-0.5" << -2;
        QTest::newRow("H box") << 11 << "500" << true << 5000 << "500" << 2500;
        QTest::newRow("letters") << 0 << "abc" << false << 2616 << "" << 1308;
        QTest::newRow("empty") << 0 << "" << false << 2616 << "" << 1308;
        QTest::newRow("tab before the number") << 6 << "\t370" << false << 3700 << "" << 1850;
        QTest::newRow("two separators") << 6 << "3.7.0" << false << 3700 << "" << 1850;
        QTest::newRow("the other separator") << 7 << "392~5" << false << 3920 << "" << 1960;
        // 300000000 Hz is 3000000000 tenths, more than the 2147483647 that a signed 32-bit number
        // holds. The row expects a refusal, not a wrapped value.
        QTest::newRow("beyond 32 bits") << 8 << "300000000" << false << 4153 << "" << 2076;
        QTest::newRow("beyond 64 bits") << 8 << "1e300" << false << 4153 << "" << 2076;
    }

    void commitBox() {
        QFETCH(int, pitch);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(int, slotValue);
        QFETCH(QString, shown);
        QFETCH(int, octaveBelow);
        const QChar other = expectedSeparator() == '.' ? QLatin1Char(',') : QLatin1Char('.');
        // The order of the two replacements matters. In a comma locale '~' stands for a point; if
        // it were put in first, local() would turn that point into a comma and "392~5" would
        // become a valid number.
        typed = local(typed);
        typed.replace(QLatin1Char('~'), other);
        QLineEdit *edit = box(pitch);

        typeAndLeave(edit, typed);
        QCOMPARE(session->table().at(pitch), slotValue);
        // The octaves around the middle one are compared even when the text is refused, because a
        // refusal has to leave all of them as they were.
        QCOMPARE(session->table().at(pitch + 12), 2 * slotValue);
        QCOMPARE(session->table().at(pitch - 12), octaveBelow);
        QCOMPARE(edit->text(), local(shown));
        // An accepted box has let the focus go on, while a refused one has taken it back. The
        // focus thus tells the two outcomes apart.
        QCOMPARE(edit->hasFocus(), !accepted);
        // A hand edit does not rename the tuning, even though it no longer matches the preset of
        // that name.
        QCOMPARE(part<QLabel>(*form, "Label4")->text(), QStringLiteral("Ligesvævende stemning"));
        for (int p = 0; p < 12; ++p)
            if (p != pitch)
                QCOMPARE(session->table().at(p), kEqual440[static_cast<std::size_t>(p)]);

        if (!accepted) {
            // Leaving the emptied box again does the same.
            QTest::keyClick(edit, Qt::Key_Tab);
            QCoreApplication::processEvents();
            QVERIFY(edit->hasFocus());
            QCOMPARE(edit->text(), QString());
            QCOMPARE(session->table().at(pitch), slotValue);
        }
    }

    void commitOnEveryLeaving_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("commits");
        QTest::newRow("tab") << int(Qt::TabFocusReason) << true;
        QTest::newRow("mouse") << int(Qt::MouseFocusReason) << true;
        QTest::newRow("shortcut") << int(Qt::ShortcutFocusReason) << true;
        QTest::newRow("other") << int(Qt::OtherFocusReason) << true;
        // When the window loses activation or a menu opens over the box, the user has not finished
        // with it. A commit at that moment could empty a half-typed number.
        QTest::newRow("window deactivated") << int(Qt::ActiveWindowFocusReason) << false;
        QTest::newRow("box's own menu") << int(Qt::PopupFocusReason) << false;
    }

    void commitOnEveryLeaving() {
        QFETCH(int, reason);
        QFETCH(bool, commits);
        part<QLineEdit>(*form, "edt1")->setFocus();
        part<QLineEdit>(*form, "edt1")->setText(local("300.00"));
        // The event is sent straight to the box, so that each reason can be tried without the
        // matching window activity. The text tells whether a commit ran: "300.00" is rewritten to
        // "300" by one and left alone otherwise.
        QFocusEvent out(QEvent::FocusOut, static_cast<Qt::FocusReason>(reason));
        QCoreApplication::sendEvent(part<QLineEdit>(*form, "edt1"), &out);
        QCOMPARE(session->table().at(0), commits ? 3000 : 2616);
        QCOMPARE(part<QLineEdit>(*form, "edt1")->text(),
                 commits ? QStringLiteral("300") : local("300.00"));
    }

    void leavingUnchangedBoxRewritesIt() {
        // Text put there without typing: the box counts as unchanged.
        part<QLineEdit>(*form, "edt8")->setText(local("0392.000"));
        // setText clears the modified flag. This pins down that the commit does not depend on the
        // flag: the text is still read and rewritten, from 0392.000 to 392, and the value stays
        // 3920.
        QVERIFY(!part<QLineEdit>(*form, "edt8")->isModified());
        part<QLineEdit>(*form, "edt8")->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(part<QLineEdit>(*form, "edt8"), Qt::Key_Tab);
        QCoreApplication::processEvents();
        QCOMPARE(part<QLineEdit>(*form, "edt8")->text(), QStringLiteral("392"));
        QVERIFY(!part<QLineEdit>(*form, "edt8")->hasFocus());
        QCOMPARE(toList(session->middleOctave()), toList(kEqual440));
    }

    void clickAfterTypingCommitsFirst() {
        part<QLineEdit>(*form, "edt1")->setFocus();
        part<QLineEdit>(*form, "edt1")->setText(QStringLiteral("300"));
        // The press moves the focus out of the box, and that commits the 300 before the release
        // triggers the button. The chord is therefore built from the new table.
        QTest::mouseClick(part<QPushButton>(*form, "btnTreklang"), Qt::LeftButton);
        QCOMPARE(session->table().at(0), 3000);
        // The click starts the phrase and returns before it is over. QTRY_VERIFY keeps the event
        // loop running until the end, and only then are the recorded clips complete.
        QTRY_VERIFY(!form->phrasePlaying());
        QCOMPARE(output->clips.size(), std::size_t{1});
        // The triad lasts 50 times the length setting, 2500 ms at 50, and its fourth voice doubles
        // the root.
        verifyClip(0, {0, 4, 7, 0}, 2500, 60);
        QCOMPARE(session->table().at(0), 3000); // the chord sounded with the typed C
    }

    void transposition_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("keyText");
        QTest::addColumn<int>("offset");
        // Moving the bar down lowers the key. From -6 to 2 the offset is the position with its
        // sign turned, so H is -1 and A#/Bb is -2. From 3 on it is 12 minus the position, so A
        // becomes 9 and sounds above C instead of below. F#/Gb and F are therefore reached at two
        // positions each, with the same offset.
        QTest::newRow("-6 top") << -6 << "F#/Gb" << 6;
        QTest::newRow("-5") << -5 << "    F" << 5;
        QTest::newRow("-4") << -4 << "    E" << 4;
        QTest::newRow("-3") << -3 << "D#/Eb" << 3;
        QTest::newRow("-2") << -2 << "    D " << 2;
        QTest::newRow("-1") << -1 << "C#/Db" << 1;
        QTest::newRow("0") << 0 << "    C " << 0;
        QTest::newRow("1") << 1 << "    H " << -1;
        QTest::newRow("2") << 2 << "A#/Bb" << -2;
        QTest::newRow("3") << 3 << "    A" << 9;
        QTest::newRow("4") << 4 << "G#/Ab" << 8;
        QTest::newRow("5") << 5 << "    G" << 7;
        QTest::newRow("6") << 6 << "F#/Gb" << 6;
        QTest::newRow("7 bottom") << 7 << "    F" << 5;
    }

    void transposition() {
        QFETCH(int, position);
        QFETCH(QString, keyText);
        QFETCH(int, offset);
        QScrollBar *bar = part<QScrollBar>(*form, "scbTrans");
        QCOMPARE(bar->orientation(), Qt::Vertical);
        QCOMPARE(bar->minimum(), -6);
        QCOMPARE(bar->maximum(), 7);
        // Reach the position one arrow step at a time from the far end.
        const bool fromTop = position >= 0;
        bar->setValue(fromTop ? -6 : 7);
        // The range -6 to 7 is crossed in thirteen steps, so the bound of 14 is enough for each
        // row and ends the loop if the bar gets stuck.
        for (int i = 0; i < 14 && bar->value() != position; ++i)
            bar->triggerAction(fromTop ? QAbstractSlider::SliderSingleStepAdd
                                       : QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(bar->value(), position);
        QCOMPARE(part<QLineEdit>(*form, "edtGrundt")->text(), keyText);
        QCOMPARE(session->keyOffset(), offset);
    }

    void triadAtPosition3() {
        part<QScrollBar>(*form, "scbTrans")->setValue(3);
        QTest::mouseClick(part<QPushButton>(*form, "btnTreklang"), Qt::LeftButton);
        QTRY_VERIFY(!form->phrasePlaying());
        QCOMPARE(output->clips.size(), std::size_t{1});
        // The frequencies are written out: slot 9 is A at 4400, slot 13 is twice the 2772 of slot
        // 1, and slot 16 is twice the 3296 of slot 4. The check with slots below would not notice
        // a wrong table, since it reads the same one.
        const auto expected = harmovik::BuildClip({4400, 5544, 6592, 4400}, 2500, 60);
        QVERIFY(output->clips[0] == expected);
        verifyClip(0, {9, 13, 16, 9}, 2500, 60);
    }

    void phrases_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("length");
        QTest::addColumn<ExpectedPhrase>("chords");
        QTest::newRow("scale at the start values") << "btnSingleSkala" << 60 << 50 << scale(60, 50);
        QTest::newRow("scale, loud and short") << "btnSingleSkala" << 127 << 7 << scale(127, 7);
        QTest::newRow("triad at the start values")
            << "btnTreklang" << 60 << 50 << ExpectedPhrase{{{0, 4, 7, 0}, 2500, 60}};
        // With no length the triad still has to produce its clip of 0 ms, and with volume 0 in the
        // next row its clip of silence. Neither setting may drop the chord.
        QTest::newRow("triad of no length")
            << "btnTreklang" << 60 << 0 << ExpectedPhrase{{{0, 4, 7, 0}, 0, 60}};
        QTest::newRow("triad in silence")
            << "btnTreklang" << 0 << 20 << ExpectedPhrase{{{0, 4, 7, 0}, 1000, 0}};
        QTest::newRow("cadence at the start values")
            << "btnKadence" << 60 << 50 << cadence(60, 50, 775, 72);
        // The accent comes to 152, above the bar's own maximum of 127. It must reach the clip as
        // it is and not be held down to the range of the bar.
        QTest::newRow("cadence, P2 = 33")
            << "btnKadence" << 127 << 33 << cadence(127, 33, 511, 152);
        QTest::newRow("cadence, P2 = 65") << "btnKadence" << 10 << 65 << cadence(10, 65, 1007, 12);
    }

    void phrases() {
        QFETCH(QString, button);
        QFETCH(int, volume);
        QFETCH(int, length);
        QFETCH(ExpectedPhrase, chords);
        // Setting the bars through setValue takes the same path of change signals as dragging
        // them, so the two readouts have to follow.
        part<QScrollBar>(*form, "ScrollBar1")->setValue(volume);
        part<QScrollBar>(*form, "ScrollBar2")->setValue(length);
        QCOMPARE(part<QLabel>(*form, "VolumeLbl")->text(), QString::number(volume));
        QCOMPARE(part<QLabel>(*form, "DurationLbl")->text(),
                 QStringLiteral("%1 ms").arg(10 * length));
        auto *b = form->findChild<QPushButton *>(button);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY(!form->phrasePlaying());
        // One click must give one phrase, opened and closed once. The clip count is compared
        // before the clips themselves, so an extra chord at the end is not overlooked.
        QCOMPARE(output->phrasesBegun, 1);
        QCOMPARE(output->phrasesEnded, 1);
        QCOMPARE(output->clips.size(), chords.size());
        for (std::size_t i = 0; i < chords.size(); ++i)
            verifyClip(i, chords[i].voiceSlots, chords[i].ms, chords[i].volume);
        QVERIFY(!form->phrasePlaying());
    }

    void storeSaveEditRecall() {
        part<QLineEdit>(*form, "edtNavn1")->setText(QStringLiteral("Dur i C"));
        QTest::mouseClick(part<QPushButton>(*form, "btnGem1"), Qt::LeftButton);
        QVERIFY(session->store(StoreId::One).used);
        QCOMPARE(QString::fromStdString(session->store(StoreId::One).name),
                 QStringLiteral("Dur i C"));
        // Saving also names the working tuning after the store, so the label changes although no
        // frequency has.
        QCOMPARE(part<QLabel>(*form, "Label4")->text(), QStringLiteral("Dur i C"));
        QCOMPARE(toList(session->store(StoreId::One).values), toList(kEqual440));
        // A used store has its controls turned round: save is off so that it cannot be overwritten
        // by accident, recall is on, and the name is locked.
        QVERIFY(!part<QPushButton>(*form, "btnGem1")->isEnabled());
        QVERIFY(part<QPushButton>(*form, "btnIndsaet1")->isEnabled());
        QVERIFY(part<QLineEdit>(*form, "edtNavn1")->isReadOnly());
        QVERIFY(part<QLineEdit>(*form, "edtNavn1")->palette().color(QPalette::Base) !=
                QApplication::palette().color(QPalette::Base));

        // A hand edit and then a preset move the working table away from the saved one. The two
        // values below confirm that, so the recall has something to bring back.
        typeAndLeave(part<QLineEdit>(*form, "edt1"), QStringLiteral("300"));
        part<QPushButton>(*form, "btnPyt440")->click();
        QCOMPARE(session->table().at(9), 4400);
        QCOMPARE(session->table().at(0), 2607);

        QTest::mouseClick(part<QPushButton>(*form, "btnIndsaet1"), Qt::LeftButton);
        QCOMPARE(toList(session->middleOctave()), toList(kEqual440));
        // A store holds the twelve middle values only. The recall has to derive the outer octaves
        // from them again: 2616 / 4 = 654 and 2 * 2616 = 5232.
        QCOMPARE(session->table().at(-24), 654);
        QCOMPARE(session->table().at(12), 5232);
        QCOMPARE(part<QLineEdit>(*form, "edt1")->text(), local("261.6"));
        QCOMPARE(part<QLabel>(*form, "Label4")->text(), QStringLiteral("Dur i C"));
        QVERIFY(session->store(StoreId::One).used); // recall keeps the store
    }

    void storeClear() {
        part<QLineEdit>(*form, "edtNavn1")->setText(QStringLiteral("Egen"));
        part<QPushButton>(*form, "btnGem1")->click();
        part<QPushButton>(*form, "btnRyd1")->click();
        // Clearing has to undo all that saving did: the flag, the name with its lock and colour,
        // and the state of the buttons. The name shown for the tuning goes as well.
        QVERIFY(!session->store(StoreId::One).used);
        QCOMPARE(part<QLineEdit>(*form, "edtNavn1")->text(), QStringLiteral("Min Skala 1"));
        QVERIFY(!part<QLineEdit>(*form, "edtNavn1")->isReadOnly());
        QCOMPARE(part<QLineEdit>(*form, "edtNavn1")->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Base));
        QCOMPARE(part<QLabel>(*form, "Label4")->text(), QString());
        QVERIFY(part<QPushButton>(*form, "btnGem1")->isEnabled());
        QVERIFY(!part<QPushButton>(*form, "btnIndsaet1")->isEnabled());
        // The store is free again under its default name.
        QCOMPARE(session->store(StoreId::One).name, std::string("Min Skala 1"));
    }

    void storesIndependent() {
        // The second store is filled first, to show that neither one relies on the order and that
        // saving in one leaves the controls of the other alone.
        part<QLineEdit>(*form, "edtNavn2")->setText(QStringLiteral("Lige"));
        part<QPushButton>(*form, "btnGem2")->click();
        QVERIFY(session->store(StoreId::Two).used);
        QVERIFY(!session->store(StoreId::One).used);
        QVERIFY(part<QPushButton>(*form, "btnGem1")->isEnabled());
        QVERIFY(!part<QPushButton>(*form, "btnIndsaet1")->isEnabled());
        QVERIFY(!part<QLineEdit>(*form, "edtNavn1")->isReadOnly());

        part<QPushButton>(*form, "btnRen440")->click();
        part<QLineEdit>(*form, "edtNavn1")->setText(QStringLiteral("Ren"));
        part<QPushButton>(*form, "btnGem1")->click();
        // The values are kept as the session holds them after the preset. The recall is then
        // compared with what was really saved.
        const auto just = session->middleOctave();

        part<QPushButton>(*form, "btnIndsaet2")->click();
        QCOMPARE(toList(session->middleOctave()), toList(kEqual440));
        QCOMPARE(part<QLabel>(*form, "Label4")->text(), QStringLiteral("Lige"));
        part<QPushButton>(*form, "btnIndsaet1")->click();
        QCOMPARE(toList(session->middleOctave()), toList(just));
        QCOMPARE(part<QLabel>(*form, "Label4")->text(), QStringLiteral("Ren"));

        part<QPushButton>(*form, "btnRyd2")->click();
        QVERIFY(session->store(StoreId::One).used);
        QVERIFY(part<QPushButton>(*form, "btnIndsaet1")->isEnabled());
        QVERIFY(!part<QPushButton>(*form, "btnIndsaet2")->isEnabled());
    }

    void storeEmptyName() {
        part<QLineEdit>(*form, "edtNavn2")->clear();
        part<QPushButton>(*form, "btnGem2")->click();
        // An empty name is no reason to refuse the save; the label is then simply empty.
        QVERIFY(session->store(StoreId::Two).used);
        QCOMPARE(part<QLabel>(*form, "Label4")->text(), QString());
    }

    void storeSaveFailure_data() {
        QTest::addColumn<int>("pitch");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("box emptied by a failed commit")
            << 0 << ""
            << "'' is not a valid floating point value.";
        QTest::newRow("letters in the E box") << 4 << "x y"
                                              << "'x y' is not a valid floating point value.";
        // The text is a proper number but too large for the table, and that gives another message
        // than a text that is no number at all.
        QTest::newRow("too large for the H box") << 11 << "1e300"
                                                 << "Invalid floating point operation.";
        QTest::newRow("markup in the D box, quoted as typed")
            << 2 << "<b>x</b>"
            << "'<b>x</b>' is not a valid floating point value.";
    }

    void storeSaveFailure() {
        QFETCH(int, pitch);
        QFETCH(QString, text);
        QFETCH(QString, message);
        if (text.isEmpty()) {
            typeAndLeave(box(pitch), QStringLiteral("abc")); // the real way a box gets empty
            QCOMPARE(box(pitch)->text(), QString());
        } else {
            // setText does not count as leaving the box, so no commit empties it beforehand. The
            // save itself is the first to read the bad text, and the message can quote it.
            box(pitch)->setText(text);
        }
        part<QLineEdit>(*form, "edtNavn1")->setText(QStringLiteral("Forsøg"));

        QString seenText, seenTitle;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons seenButtons;
        Qt::TextFormat seenFormat = Qt::AutoText;
        // The answer must be arranged before the click: the message box holds the program up
        // inside the click until someone closes it.
        onNextMessageBox([&](QMessageBox *mb) {
            // What is needed from the box is copied here, because the box is gone by the time the
            // comparisons run.
            seenFormat = mb->textFormat();
            seenText = mb->text();
            seenTitle = mb->windowTitle();
            seenIcon = mb->icon();
            seenButtons = mb->standardButtons();
        });
        // click() does not move the focus, so the failed save is not mixed up with a commit on
        // leaving the box.
        part<QPushButton>(*form, "btnGem1")->click();

        QCOMPARE(seenText, message);
        // As plain text the markup row is shown the way it was typed. A format found automatically
        // would render the tags and hide what was wrong with the input.
        QCOMPARE(seenFormat, Qt::PlainText);
        QCOMPARE(seenTitle, QStringLiteral("Harmovik"));
        QVERIFY(!seenTitle.isEmpty());
        QCOMPARE(seenIcon, QMessageBox::Critical);
        QCOMPARE(seenButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The tuning took the name; the store stays empty, as it was.
        QCOMPARE(part<QLabel>(*form, "Label4")->text(), QStringLiteral("Forsøg"));
        QVERIFY(session->store(StoreId::One) ==
                (harmovik::TuningStore{{}, std::string("Min Skala 1"), false}));
        QVERIFY(part<QPushButton>(*form, "btnGem1")->isEnabled());
        QVERIFY(!part<QPushButton>(*form, "btnIndsaet1")->isEnabled());
        QVERIFY(!part<QLineEdit>(*form, "edtNavn1")->isReadOnly());
        // The program goes on.
        part<QPushButton>(*form, "btnRen440")->click();
        QCOMPARE(session->table().at(0), 2637);
    }

    void phraseKeepsWindowAlive_data() {
        QTest::addColumn<bool>("closeDuringPhrase");
        QTest::newRow("clicks during the phrase") << false;
        QTest::newRow("window closed during the phrase") << true;
    }

    void phraseKeepsWindowAlive() {
        QFETCH(bool, closeDuringPhrase);
        int playingWhenPainted = 0;
        // The filter counts paint events on the volume label and returns false, so the label still
        // paints itself. Overriding a virtual method needs no Q_OBJECT here.
        struct PaintCounter : QObject {
            std::function<void()> seen;
            bool eventFilter(QObject *, QEvent *e) override {
                if (e->type() == QEvent::Paint)
                    seen();
                return false;
            }
        } counter;
        bool counting = false;
        counter.seen = [&] {
            // Paints count only between the first and the second clip. A repaint from before the
            // phrase or from the clicks later on would prove nothing about the window staying
            // responsive.
            if (counting && form->phrasePlaying())
                ++playingWhenPainted;
        };
        part<QLabel>(*form, "VolumeLbl")->installEventFilter(&counter);

        // What the window held when the scale's last chord was given out.
        int phrasesAtScaleEnd = 0;
        QList<int> tableAtScaleEnd;
        bool storeUsedAtScaleEnd = true;
        // Qt allows widgets to be used from the GUI thread only, so handlers that touch the window
        // are passed through OnWindowThread.
        output->onClip = harmovik::testing::OnWindowThread([&](int clip) {
            // A repaint asked for after the first chord happens before the
            // second.
            if (clip == 1) {
                // update() merely asks for a repaint. It comes about only if the event loop runs
                // before the next chord, and that is the point to prove.
                part<QLabel>(*form, "VolumeLbl")->update();
                counting = true;
                return;
            }
            // The fifteenth clip is the scale's last. What the window holds at this moment shows
            // whether one of the clicks has acted too early.
            if (clip == 15) {
                phrasesAtScaleEnd = output->phrasesBegun;
                tableAtScaleEnd = toList(session->middleOctave());
                storeUsedAtScaleEnd = session->store(StoreId::One).used;
            }
            if (clip != 2)
                return;
            counting = false;
            // Everything a user might reach for while the scale sounds,
            // clicked through the window as the window system delivers it.
            clickInWindow(part<QPushButton>(*form, "btnTreklang"));
            clickInWindow(part<QPushButton>(*form, "btnKadence"));
            clickInWindow(part<QPushButton>(*form, "btnSingleSkala"));
            clickInWindow(part<QPushButton>(*form, "btnRen440"));
            // The name is set directly, not typed through the window, so it is in place at once
            // and the save that follows later finds it.
            part<QLineEdit>(*form, "edtNavn1")->setText(QStringLiteral("midt i"));
            clickInWindow(part<QPushButton>(*form, "btnGem1"));
            // The close request is posted, not sent, so it is dealt with after this handler has
            // returned. The event queue owns the event from then on.
            if (closeDuringPhrase)
                QCoreApplication::postEvent(form->windowHandle(), new QCloseEvent);
        });
        clickInWindow(part<QPushButton>(*form, "btnSingleSkala"));
        QTRY_VERIFY(!form->phrasePlaying());
        part<QLabel>(*form, "VolumeLbl")->removeEventFilter(&counter);
        QVERIFY(playingWhenPainted > 0);

        if (closeDuringPhrase) {
            // The rest of the scale was dropped, the window closed, and the
            // clicks made meanwhile were dropped with it.
            QTRY_VERIFY(!form->isVisible());
            // The exact number of clips depends on how soon the close is handled, so the check
            // asks only that the scale was cut short.
            QVERIFY(output->clips.size() < 15);
            QVERIFY(!form->phrasePlaying());
            // A phrase that is cut short has to be ended towards the output just like a complete
            // one, and the triad clicked meanwhile must not have begun.
            QCOMPARE(output->phrasesBegun, 1);
            QCOMPARE(output->phrasesEnded, 1);
            QCOMPARE(toList(session->middleOctave()), toList(kEqual440));
            QVERIFY(!session->store(StoreId::One).used);
            QCOMPARE(part<QLabel>(*form, "Label4")->text(),
                     QStringLiteral("Ligesvævende stemning"));
            return;
        }
        // Nothing of the clicks acted while the scale sounded...
        QCOMPARE(phrasesAtScaleEnd, 1);
        QCOMPARE(tableAtScaleEnd, toList(kEqual440));
        QVERIFY(!storeUsedAtScaleEnd);
        // ... and after it they were handled one after the other, in the
        // order they were made: triad, cadence, scale, just tuning, save.
        QTRY_VERIFY(session->store(StoreId::One).used);
        QVERIFY(form->isVisible());
        QVERIFY(!form->phrasePlaying());
        // A depth of 1 means that no phrase was started inside another, which could happen if a
        // click were handled while the scale still played.
        QCOMPARE(output->maxDepth, 1);
        QCOMPARE(output->phrasesBegun, 4);
        QCOMPARE(output->phrasesEnded, 4);
        // The first scale, the triad, the cadence and the second scale add up to 47 clips. Their
        // first clips lie at 0, 15, 16 and 32, which the next three lines use.
        QCOMPARE(output->clips.size(), std::size_t{15 + 1 + 16 + 15});
        QVERIFY(output->clips[15] == harmovik::BuildClip({2616, 3296, 3920, 2616}, 2500, 60));
        // The cadence opens on slot -12, an octave below middle C: 2616 / 2 = 1308.
        QVERIFY(output->clips[16] == harmovik::BuildClip({1308, 1308, 1308, 1308}, 500, 60));
        QVERIFY(output->clips[32] == harmovik::BuildClip({2616, 2616, 2616, 2616}, 500, 60));
        QCOMPARE(session->table().at(0), 2637);
        QCOMPARE(QString::fromStdString(session->store(StoreId::One).name),
                 QStringLiteral("midt i"));
        // The store holds the C of just tuning, so the save was handled after the preset and not
        // before it.
        QCOMPARE(session->store(StoreId::One).values[0], 2637);
        QCOMPARE(part<QLabel>(*form, "Label4")->text(), QStringLiteral("midt i"));
    }

    // Keys pressed while a phrase sounds act after it: the scale keeps the
    // volume it started with, and the bar moves once it is over.
    void keysDuringPhraseActAfterIt() {
        part<QScrollBar>(*form, "ScrollBar1")->setFocus(Qt::TabFocusReason);
        output->onClip = harmovik::testing::OnWindowThread([&](int clip) {
            if (clip != 2)
                return;
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(form->windowHandle(), Qt::Key_Right);
            // Checked right after the three keys, while the scale still sounds: they have been
            // delivered to the window but must not have moved the bar.
            QCOMPARE(part<QScrollBar>(*form, "ScrollBar1")->value(), 60);
        });
        part<QPushButton>(*form, "btnSingleSkala")->click();
        QTRY_VERIFY(!form->phrasePlaying());
        output->onClip = nullptr;
        QCOMPARE(output->clips.size(), std::size_t{15});
        // The last clip is still built with volume 60. A bar that moved during the scale would
        // show here as a louder ending.
        QVERIFY(output->clips[14] == harmovik::BuildClip({2616, 2616, 2616, 2616}, 500, 60));
        // Three held keys give three steps, so none was lost or merged. The comparison waits
        // because they are handled once the phrase has let go of them.
        QTRY_COMPARE(part<QScrollBar>(*form, "ScrollBar1")->value(), 63);
        QCOMPARE(part<QLabel>(*form, "VolumeLbl")->text(), QStringLiteral("63"));
    }

    void boxLeftDuringPhraseIsCommittedAfterIt() {
        part<QLineEdit>(*form, "edt1")->setFocus();
        part<QLineEdit>(*form, "edt1")->setText(QStringLiteral("300"));
        // The box is left while the triad sounds (as a focus change delivered
        // to the window mid-phrase would do).
        output->onClip = harmovik::testing::OnWindowThread([&](int) {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(part<QLineEdit>(*form, "edt1"), &out);
            // The table keeps the old C while the triad sounds, although the box has already been
            // left. The commit is put off, not dropped, as the value after the phrase shows.
            QCOMPARE(session->table().at(0), 2616);
        });
        part<QPushButton>(*form, "btnTreklang")->click();
        QTRY_VERIFY(!form->phrasePlaying());
        QCOMPARE(session->table().at(0), 3000);
        QCOMPARE(part<QLineEdit>(*form, "edt1")->text(), QStringLiteral("300"));
    }

    // ---- Clicks, keys and names as a person meets them --------------------

    // A failed commit of a box must not swallow the click that left it: the
    // button still acts, and the focus ends in the emptied box.
    void failedCommitKeepsTheClick_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("message"); // the click ends in a message box
        QTest::addColumn<Check>("acted");
        QTest::addColumn<int>("d"); // the D box's value in the end
        // The rows are built before init has made a form. Capturing this is fine even so, because
        // the members are read when the check is called and no earlier.
        QTest::newRow("phrase button Treklang") << "btnTreklang" << false << Check([this] {
            QTRY_VERIFY(!form->phrasePlaying());
            QCOMPARE(output->clips.size(), std::size_t{1});
            QVERIFY(output->clips[0] == harmovik::BuildClip({2616, 3296, 3920, 2616}, 2500, 60));
            QCOMPARE(part<QLineEdit>(*form, "edt3")->text(), QString());
        }) << 2937;
        // The preset fills all twelve boxes, so the refused text disappears and D ends at 2967. In
        // the other two rows D keeps its old 2937.
        QTest::newRow("preset button Ren 440") << "btnRen440" << false << Check([this] {
            QCOMPARE(part<QLabel>(*form, "Label4")->text(), QStringLiteral("Ren stemning"));
            QCOMPARE(session->table().at(0), 2637);
            QCOMPARE(session->table().at(2), 2967);
        }) << 2967;
        // The commit has emptied the box, so the save quotes an empty text and fails. The click
        // was not lost: its message is the proof.
        QTest::newRow("save button Gem stemning 1") << "btnGem1" << true << Check([this] {
            QTRY_COMPARE(seenMessage, QStringLiteral("'' is not a valid floating point value."));
            QVERIFY(!session->store(StoreId::One).used);
            QCOMPARE(part<QLineEdit>(*form, "edt3")->text(), QString());
        }) << 2937;
    }

    void failedCommitKeepsTheClick() {
        QFETCH(QString, button);
        QFETCH(bool, message);
        QFETCH(Check, acted);
        QFETCH(int, d);
        auto *b = form->findChild<QPushButton *>(button);
        QVERIFY(b);
        part<QLineEdit>(*form, "edt3")->setFocus(Qt::MouseFocusReason);
        part<QLineEdit>(*form, "edt3")->selectAll();
        // Real key strokes mark the box as changed by the user, and replace the selected old
        // number.
        QTest::keyClicks(part<QLineEdit>(*form, "edt3"), QStringLiteral("abc"));
        seenMessage.clear();
        if (message)
            onNextMessageBox([this](QMessageBox *mb) { seenMessage = mb->text(); });

        // The pause between press and release is where it could go wrong: the failed commit claims
        // the focus back while the button is held down, and the button must still count the
        // release as a click.
        pressWaitRelease(b);
        // A check that fails inside the callable returns from there only, so the lines below still
        // run.
        acted();
        QTRY_COMPARE(form->focusWidget(), part<QLineEdit>(*form, "edt3"));
        // The offscreen platform leaves no window active once a message box
        // has closed; a desktop hands the activation back to the window.
        if (!form->isActiveWindow()) {
            form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
        }
        QVERIFY(part<QLineEdit>(*form, "edt3")->hasFocus());
        QCOMPARE(session->table().at(2), d);
    }

    // Every bar: Right and Down raise the value by one, Left and Up lower it,
    // Page Down and Page Up move one page (1), Home and End go to the ends.
    void scrollBarKeys_data() {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("modifiers");
        // The row's name is put together from the bar, the key and the start value, since the same
        // key is tried on several bars and from several positions.
        auto row = [](const char *bar, const char *keyName, int start, Qt::Key key, int expected) {
            QTest::addRow("%s %s from %d", bar, keyName, start)
                << QString::fromLatin1(bar) << start << int(key) << expected << int(Qt::NoModifier);
        };
        for (const char *bar : {"ScrollBar1", "ScrollBar2"}) {
            const bool volume = QByteArray(bar) == "ScrollBar1";
            const int start = volume ? 60 : 50;
            // Right and Down do the same whichever way the bar lies, and a page is one step. A bar
            // with Qt's standard settings would jump further on Page Down.
            row(bar, "Right", start, Qt::Key_Right, start + 1);
            row(bar, "Down", start, Qt::Key_Down, start + 1);
            row(bar, "Left", start, Qt::Key_Left, start - 1);
            row(bar, "Up", start, Qt::Key_Up, start - 1);
            row(bar, "PageDown", start, Qt::Key_PageDown, start + 1);
            row(bar, "PageUp", start, Qt::Key_PageUp, start - 1);
            row(bar, "Home", start, Qt::Key_Home, 0);
            row(bar, "End", start, Qt::Key_End, volume ? 127 : 100);
        }
        // At an end a further key must leave the value alone: no wrapping round, and no step
        // beyond the range.
        row("ScrollBar1", "Right", 127, Qt::Key_Right, 127);
        row("ScrollBar2", "Left", 0, Qt::Key_Left, 0);
        row("scbTrans", "Right", 0, Qt::Key_Right, 1);
        row("scbTrans", "Down", 0, Qt::Key_Down, 1);
        row("scbTrans", "Left", 0, Qt::Key_Left, -1);
        row("scbTrans", "Up", 0, Qt::Key_Up, -1);
        row("scbTrans", "PageDown", 0, Qt::Key_PageDown, 1);
        row("scbTrans", "PageUp", 0, Qt::Key_PageUp, -1);
        row("scbTrans", "Home", 0, Qt::Key_Home, -6);
        row("scbTrans", "End", 0, Qt::Key_End, 7);
        row("scbTrans", "Down", 7, Qt::Key_Down, 7);
        // Arrow keys on the keypad arrive with an extra modifier. A handler that compared the
        // modifiers strictly would miss them.
        QTest::addRow("ScrollBar1 keypad Right from 60")
            << "ScrollBar1" << 60 << int(Qt::Key_Right) << 61 << int(Qt::KeypadModifier);
        QTest::addRow("ScrollBar2 keypad Left from 50")
            << "ScrollBar2" << 50 << int(Qt::Key_Left) << 49 << int(Qt::KeypadModifier);
        row("scbTrans", "Up", -6, Qt::Key_Up, -6);
    }

    void scrollBarKeys() {
        QFETCH(QString, bar);
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        QFETCH(int, modifiers);
        auto *b = form->findChild<QScrollBar *>(bar);
        QVERIFY(b);
        b->setValue(start);
        b->setFocus(Qt::TabFocusReason);
        QVERIFY(b->hasFocus());
        QTest::keyClick(b, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(b->value(), expected);
        QVERIFY(b->hasFocus());
    }

    // A name is shown as it was typed, tags and all, on one line.
    void namesShownAsPlainOneLineText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        const QString image = QStringLiteral("<img src=\"/dev/zero\">");
        QTest::newRow("image tag") << image << image;
        QTest::newRow("bold tag") << "<b>x</b>"
                                  << "<b>x</b>";
        QTest::newRow("newline") << "Dur\ni C"
                                 << "Dur i C";
        // Each character that breaks the line turns into a blank of its own, so a carriage return
        // with a newline leaves two.
        QTest::newRow("carriage return, newline") << "Dur\r\ni C"
                                                  << "Dur  i C";
        QTest::newRow("line separator") << QStringLiteral("Dur\u2028i C") << "Dur i C";
        QTest::newRow("paragraph separator") << QStringLiteral("Dur\u2029i C") << "Dur i C";
    }

    void namesShownAsPlainOneLineText() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        // All labels have to be set to plain text. With a format found automatically, a name
        // holding tags would be shown as markup.
        for (QLabel *label : form->findChildren<QLabel *>())
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
        nameTuning(*session, "x");
        // The height of a one-letter name is the measure for one line. A name that still held a
        // break would make the label taller.
        const int oneLine = part<QLabel>(*form, "Label4")->height();

        // As a store's name...
        part<QLineEdit>(*form, "edtNavn1")->setText(name);
        QTest::mouseClick(part<QPushButton>(*form, "btnGem1"), Qt::LeftButton);
        QVERIFY(session->store(StoreId::One).used);
        // The store keeps the name exactly as given, breaks included. Only the text on the label
        // is changed for display.
        QCOMPARE(QString::fromStdString(session->store(StoreId::One).name), name);
        QCOMPARE(part<QLabel>(*form, "Label4")->text(), shown);
        QCOMPARE(part<QLabel>(*form, "Label4")->height(), oneLine);
        // The tuning is renamed first, so that the name seen after the recall must have come from
        // the store and cannot be left over from the save.
        nameTuning(*session, "x");
        QTest::mouseClick(part<QPushButton>(*form, "btnIndsaet1"), Qt::LeftButton);
        QCOMPARE(part<QLabel>(*form, "Label4")->text(), shown);

        // ... and as the name of a loaded tuning.
        nameTuning(*session, name.toStdString());
        QCOMPARE(part<QLabel>(*form, "Label4")->text(), shown);
        QCOMPARE(part<QLabel>(*form, "Label4")->height(), oneLine);
        QCOMPARE(part<QLabel>(*form, "Label4")->pos(), QPoint(280, 64));
    }

    // A long name is cut with "…" in the free space beside it, on one line,
    // and reaches neither the frame of the phrase buttons nor any control;
    // the whole name is kept, and shown in the name's tool tip.
    void longNameStaysInItsPlace_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short, shown whole") << QStringLiteral("Ren stemning") << false;
        QTest::newRow("sixty characters")
            << QStringLiteral("Meget lang stemning ") + QString(40, QLatin1Char('M')) << true;
        // A million characters also tests the effort of the cut: measuring the text again for each
        // character removed would hold the test up badly.
        QTest::newRow("a million characters") << QString(1000000, QLatin1Char('W')) << true;
        // Clefs outside the 16-bit range: a cut never splits one of them.
        QString clefs = QStringLiteral("a");
        for (int i = 0; i < 3000; ++i)
            clefs += QString::fromUcs4(U"\U0001D11E", 1);
        QTest::newRow("characters of two code units") << clefs << true;
    }

    void longNameStaysInItsPlace() {
        QFETCH(QString, name);
        QFETCH(bool, cut);
        nameTuning(*session, "x");
        const int oneLine = part<QLabel>(*form, "Label4")->height();
        nameTuning(*session, name.toStdString());

        // The form goes on giving the full name; the cut is a matter of the label alone.
        QCOMPARE(form->tuningName(), name);
        const QString shown = part<QLabel>(*form, "Label4")->text();
        QCOMPARE(shown.endsWith(QChar(0x2026)), cut);
        // Without its last character, the ellipsis, a cut text must be a true beginning of the
        // name. Nothing may be left out in the middle.
        QVERIFY(name.startsWith(cut ? shown.chopped(1) : shown));
        // Half of a two-unit character is not valid UTF-16, so this fails when a cut goes through
        // a clef.
        QVERIFY(shown.isValidUtf16());
        QCOMPARE(part<QLabel>(*form, "Label4")->pos(), QPoint(280, 64));
        QCOMPARE(part<QLabel>(*form, "Label4")->height(), oneLine);
        QVERIFY(part<QLabel>(*form, "Label4")->fontMetrics().horizontalAdvance(shown) <=
                part<QLabel>(*form, "Label4")->width());
        QVERIFY(part<QLabel>(*form, "Label4")->toolTip().contains(name));

        // The name stays left of the frame "Spil en ..." and off every control.
        const QRect at = part<QLabel>(*form, "Label4")->geometry();
        QVERIFY2(at.right() < part<QGroupBox>(*form, "GroupBox1")->x(),
                 qPrintable(QString::number(at.right())));
        for (QWidget *other : form->findChildren<QWidget *>()) {
            if (other == part<QLabel>(*form, "Label4") || qobject_cast<QLabel *>(other) ||
                !other->isVisible())
                continue;
            // Controls inside a group box have positions relative to that box, so they are brought
            // to window coordinates before the rectangles are compared.
            const QRect otherAt(other->mapTo(form.get(), QPoint(0, 0)), other->size());
            QVERIFY2(!at.intersects(otherAt), qPrintable(other->objectName()));
        }

        // Every label lies under every other control of the window.
        const QObjectList children = form->children();
        qsizetype lastLabel = -1;
        qsizetype firstOther = children.size();
        for (qsizetype i = 0; i < children.size(); ++i) {
            if (qobject_cast<QLabel *>(children[i]))
                lastLabel = i;
            else if (children[i]->isWidgetType())
                firstOther = std::min(firstOther, i);
        }
        QVERIFY(lastLabel >= 0);
        QVERIFY(lastLabel < firstOther);

        // The phrase buttons are pressed for real, to show that a very long name does not block
        // them: 15 clips from the scale, then one more from the triad.
        pressWaitRelease(part<QPushButton>(*form, "btnSingleSkala"));
        QTRY_VERIFY(!form->phrasePlaying());
        QCOMPARE(output->clips.size(), std::size_t{15});
        pressWaitRelease(part<QPushButton>(*form, "btnTreklang"));
        QTRY_VERIFY(!form->phrasePlaying());
        QCOMPARE(output->clips.size(), std::size_t{16});
    }

    // ---- Screen readers --------------------------------------------------

    // Every control the keyboard reaches has a name of its own.
    void everyControlHasItsOwnName() {
        QStringList names;
        int controls = 0;
        for (QWidget *widget : form->findChildren<QWidget *>()) {
            // Tab focus and visibility decide what counts as reachable. Disabled controls are
            // included, since being disabled changes neither.
            if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisible())
                continue;
            ++controls;
            QAccessibleInterface *readable = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(readable);
            const QString name = readable->text(QAccessible::Name);
            QVERIFY2(!name.trimmed().isEmpty(), qPrintable(widget->objectName()));
            QVERIFY2(!names.contains(name), qPrintable(name));
            names << name;
        }
        // The number guards against a control slipping past the filter above: 33 controls are in
        // the tab order at the start, and the two disabled recall buttons make 35. A new control
        // means a new number here.
        QCOMPARE(controls, 35);
    }

    void accessibleNames_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        // The presets need the pitch in their names, because each tuning exists twice and the bare
        // name would be the same for both.
        QTest::newRow("btnIndsaetLigesvaev")
            << "btnIndsaetLigesvaev" << QStringLiteral("Ligesvævende stemning, A = 440 Hz");
        QTest::newRow("btnLigesvaev415")
            << "btnLigesvaev415" << QStringLiteral("Ligesvævende stemning, A = 415 Hz");
        QTest::newRow("btnRen440") << "btnRen440" << QStringLiteral("Ren stemning, A = 440 Hz");
        QTest::newRow("btnRen415") << "btnRen415" << QStringLiteral("Ren stemning, A = 415 Hz");
        QTest::newRow("btnPyt440")
            << "btnPyt440" << QStringLiteral("Pytagoræisk stemning, A = 440 Hz");
        QTest::newRow("btnPyt415")
            << "btnPyt415" << QStringLiteral("Pytagoræisk stemning, A = 415 Hz");
        QTest::newRow("btnVohltemp440")
            << "btnVohltemp440" << QStringLiteral("\"Wohltemperiert\" stemning, A = 440 Hz");
        QTest::newRow("btnVohltemp415")
            << "btnVohltemp415" << QStringLiteral("\"Wohltemperiert\" stemning, A = 415 Hz");
        QTest::newRow("edt1") << "edt1" << QStringLiteral("C, frekvens i hertz");
        // The black keys are read out under both of their note names, the sharp first and the flat
        // after it.
        QTest::newRow("edt2") << "edt2" << QStringLiteral("Cis eller Des, frekvens i hertz");
        QTest::newRow("edt4") << "edt4" << QStringLiteral("Dis eller Es, frekvens i hertz");
        QTest::newRow("edt7") << "edt7" << QStringLiteral("Fis eller Ges, frekvens i hertz");
        QTest::newRow("edt9") << "edt9" << QStringLiteral("Gis eller As, frekvens i hertz");
        QTest::newRow("edt11") << "edt11" << QStringLiteral("Ais eller B, frekvens i hertz");
        QTest::newRow("edt12") << "edt12" << QStringLiteral("H, frekvens i hertz");
        QTest::newRow("edtNavn1") << "edtNavn1" << QStringLiteral("Navn til stemning 1");
        QTest::newRow("edtNavn2") << "edtNavn2" << QStringLiteral("Navn til stemning 2");
        QTest::newRow("edtGrundt") << "edtGrundt" << QStringLiteral("Toneart");
        QTest::newRow("ScrollBar1") << "ScrollBar1" << QStringLiteral("Volumen, 60");
        QTest::newRow("ScrollBar2") << "ScrollBar2" << QStringLiteral("Længde, 500 ms");
        QTest::newRow("scbTrans") << "scbTrans" << QStringLiteral("Transponer melodien, C");
        QTest::newRow("btnSingleSkala") << "btnSingleSkala" << QStringLiteral("Spil en skala");
    }

    void accessibleNames() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        auto *widget = form->findChild<QWidget *>(control);
        QVERIFY(widget);
        QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), name);
    }

    // A bar reads out what the window shows for it, in its name too (a
    // screen reader speaks a bar's value as its bare position), and the
    // captions and readouts beside it are tied to it from their side: the
    // bar is called by its own name, not by a label.
    void barsReadOutTheirReadouts_data() {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<int>("presses"); // of the Right or Down key
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("labels"); // in alphabetical order
        QTest::newRow("volume at start") << "ScrollBar1" << 0 << "60"
                                         << "Volumen, 60" << QStringList{"Label1", "VolumeLbl"};
        QTest::newRow("volume up three") << "ScrollBar1" << 3 << "63"
                                         << "Volumen, 63" << QStringList{"Label1", "VolumeLbl"};
        QTest::newRow("length at start")
            << "ScrollBar2" << 0 << "500 ms"
            << "Længde, 500 ms" << QStringList{"DurationLbl", "Label2"};
        QTest::newRow("length up one") << "ScrollBar2" << 1 << "510 ms"
                                       << "Længde, 510 ms" << QStringList{"DurationLbl", "Label2"};
        QTest::newRow("key down three") << "scbTrans" << 3 << "A"
                                        << "Transponer melodien, A" << QStringList{"Label3"};
        // The two texts differ here: the value is the short form seen in the key box, while the
        // name spells it out in words that can be spoken.
        QTest::newRow("key down two")
            << "scbTrans" << 2 << "A#/Bb"
            << "Transponer melodien, Ais eller B" << QStringList{"Label3"};
    }

    void barsReadOutTheirReadouts() {
        QFETCH(QString, bar);
        QFETCH(int, presses);
        QFETCH(QString, value);
        QFETCH(QString, name);
        QFETCH(QStringList, labels);
        auto *widget = form->findChild<QScrollBar *>(bar);
        QVERIFY(widget);
        widget->setFocus(Qt::TabFocusReason);
        // The keys come before the interface is read, so the name and the value have to follow the
        // bar and cannot be fixed when the window is built.
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(widget,
                            widget->orientation() == Qt::Vertical ? Qt::Key_Down : Qt::Key_Right);
        QAccessibleInterface *readable = QAccessible::queryAccessibleInterface(widget);
        QCOMPARE(readable->text(QAccessible::Value), value);
        QCOMPARE(readable->text(QAccessible::Name), name);
        QVERIFY(readable->valueInterface());
        // The numeric value stays the bar's own position, 50 where the text says "500 ms". Tools
        // that set the value count in those steps.
        QCOMPARE(readable->valueInterface()->currentValue().toInt(), widget->value());
        // An empty list means that no label claims to name the bar. Qt would otherwise derive that
        // from the buddy link, and a reader might speak the caption instead of the bar's own name.
        QVERIFY(readable->relations(QAccessible::Label).isEmpty());
        QStringList tied;
        for (QLabel *label : form->findChildren<QLabel *>())
            if (label->buddy() == widget)
                tied << label->objectName();
        tied.sort();
        QCOMPARE(tied, labels);
    }

    // The note names over the white keys are tied to their boxes, which a
    // screen reader still calls by their own names ("C, frekvens i hertz").
    void noteNamesTiedToTheirBoxes() {
        // The box numbers count semitones from 1, so E and F, with no black key between them, are
        // the neighbours edt5 and edt6.
        const std::array<std::pair<const char *, const char *>, 7> pairs = {{
            {"edt1", "C"},
            {"edt3", "D"},
            {"edt5", "E"},
            {"edt6", "F"},
            {"edt8", "G"},
            {"edt10", "A"},
            {"edt12", "H"},
        }};
        for (const auto &[boxName, note] : pairs) {
            auto *box = form->findChild<QWidget *>(boxName);
            QStringList tied;
            for (QLabel *label : form->findChildren<QLabel *>())
                if (label->buddy() == box)
                    tied << label->text();
            // Comparing whole lists demands exactly one label for the box: a missing link and a
            // second one both fail.
            QCOMPARE(tied, QStringList{QLatin1String(note)});
            QAccessibleInterface *readable = QAccessible::queryAccessibleInterface(box);
            QVERIFY(readable->relations(QAccessible::Label).isEmpty());
            QCOMPARE(readable->text(QAccessible::Name),
                     QLatin1String(note) + QStringLiteral(", frekvens i hertz"));
        }
    }

    // What the window tells a screen reader after an action whose result
    // shows elsewhere than on the control used.
    void noticesAfterActions() {
        const auto *notice = form->findChild<harmovik::ScreenReaderNotice *>();
        QVERIFY(notice);
        // The query takes a non-const object, hence the cast. The notice itself is only read.
        QAccessibleInterface *readable = QAccessible::queryAccessibleInterface(
            const_cast<harmovik::ScreenReaderNotice *>(notice));
        QCOMPARE(readable->role(), QAccessible::Notification);

        QTest::mouseClick(part<QPushButton>(*form, "btnRen440"), Qt::LeftButton);
        QCOMPARE(notice->lastNotice(), QStringLiteral("Ren stemning"));
        QCOMPARE(readable->text(QAccessible::Name), QStringLiteral("Ren stemning"));
        QVERIFY(notice->isVisible());

        QTest::mouseClick(part<QPushButton>(*form, "btnTreklang"), Qt::LeftButton);
        // The triad gives two notices, one at its start and one at its end; waiting for the second
        // also waits for the phrase to be over.
        QTRY_COMPARE(notice->lastNotice(), QStringLiteral("Færdig"));

        typeAndLeave(freqBox(*form, 0), QStringLiteral("abc"));
        // The notice tells why the box is suddenly empty, which can otherwise only be seen.
        QCOMPARE(notice->lastNotice(), QStringLiteral("Ikke et tal; feltet er tømt"));
    }

    // A key pressed while a phrase sounds is held back, and the reader is
    // told so once, as the phrase starts and ends around it.
    void heldKeyIsAnnounced() {
        auto *notice = form->findChild<harmovik::ScreenReaderNotice *>();
        QVERIFY(notice);
        QStringList heard;
        output->onClip = harmovik::testing::OnWindowThread([&](int count) {
            // Taken before the key is pressed, this entry is the notice of the phrase's start; the
            // one after the key is the notice about waiting.
            heard << notice->lastNotice();
            if (count == 1) {
                QTest::keyClick(part<QScrollBar>(*form, "ScrollBar1"), Qt::Key_Right);
                heard << notice->lastNotice();
            }
        });
        QTest::mouseClick(part<QPushButton>(*form, "btnTreklang"), Qt::LeftButton);
        QTRY_COMPARE(notice->lastNotice(), QStringLiteral("Færdig"));
        output->onClip = nullptr;
        // The triad is a single clip, so the handler runs once and leaves exactly two entries.
        QCOMPARE(heard, (QStringList{QStringLiteral("Spiller treklang"),
                                     QStringLiteral("Tasten venter, til der er spillet færdigt")}));
        QCOMPARE(notice->lastNotice(), QStringLiteral("Færdig"));
    }

    // Alt+1 and Alt+2 press the stores' save buttons from any control; from
    // an empty box the save reports its error as the mouse's click does.
    void storeSaveFromTheKeyboard() {
        QLineEdit *box = freqBox(*form, 3);
        typeInto(box, QString());
        // The message box is answered by arrangement, and this has to be in place before the key,
        // since the key does not return until the box is closed.
        const auto seen = harmovik::testing::closeNextMessageBox();
        QTest::keyClick(box, Qt::Key_1, Qt::AltModifier);
        QTRY_VERIFY(seen->shown);
        QVERIFY(!session->store(StoreId::One).used);
        // After a message box the offscreen platform leaves no window active, and a shortcut
        // reaches only an active one.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The box gets its start value back, or the second save would fail over the same empty
        // text as the first.
        box->setText(local("311.1"));
        QTest::keyClick(box, Qt::Key_2, Qt::AltModifier);
        QVERIFY(session->store(StoreId::Two).used);
    }

    // F10 opens the window's menu from any control, a text box too; the
    // Menu key (which the window system turns into a keyboard request for
    // a menu) and Shift+F10 do on any control but a text box, which opens
    // its own edit menu.
    void menuFromTheKeyboard_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("keys"); // "F10", "Shift+F10" or "Menu"
        QTest::addColumn<bool>("windowMenu");
        QTest::newRow("F10 on a button") << "btnRen440"
                                         << "F10" << true;
        QTest::newRow("F10 in a box") << "edt1"
                                      << "F10" << true;
        QTest::newRow("F10 on a bar") << "ScrollBar1"
                                      << "F10" << true;
        QTest::newRow("Shift+F10 on a button") << "btnGem1"
                                               << "Shift+F10" << true;
        QTest::newRow("Shift+F10 in a box") << "edtNavn1"
                                            << "Shift+F10" << false;
        QTest::newRow("Menu key on a bar") << "scbTrans"
                                           << "Menu" << true;
        QTest::newRow("Menu key in a box") << "edt3"
                                           << "Menu" << false;
    }

    void menuFromTheKeyboard() {
        QFETCH(QString, control);
        QFETCH(QString, keys);
        QFETCH(bool, windowMenu);
        auto *widget = form->findChild<QWidget *>(control);
        QVERIFY(widget);
        widget->setFocus(Qt::TabFocusReason);
        auto *menu = form->findChild<QMenu *>(QStringLiteral("FileMenu"));
        QVERIFY(menu);
        // A text box deletes its edit menu after closing it. The guarded pointer then turns to
        // null by itself and is not left dangling for the comparison at the end.
        QPointer<QMenu> shown;
        // An open menu may run its own event loop inside the key press, so nothing after that line
        // would get to close it. The timer goes on firing in that loop and closes whichever popup
        // it finds.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                shown = open;
                poll.stop();
                open->close();
            }
        });
        poll.start();
        // The Menu key is played as the request that the window system makes of it; no key event
        // is involved. The position is the middle of the control, both in its own and in screen
        // coordinates.
        if (keys == QLatin1String("Menu")) {
            QContextMenuEvent request(QContextMenuEvent::Keyboard, widget->rect().center(),
                                      widget->mapToGlobal(widget->rect().center()));
            QCoreApplication::sendEvent(widget, &request);
        } else {
            QTest::keyClick(widget, Qt::Key_F10,
                            keys == QLatin1String("F10") ? Qt::NoModifier : Qt::ShiftModifier);
        }
        // The timer stops only when it has found a menu, so this fails when none opened. For the
        // rows without the window's menu that matters: the comparison below would also hold for a
        // null pointer.
        QTRY_VERIFY(!poll.isActive());
        QCOMPARE(shown.data() == menu, windowMenu);
    }

    // The A#/Bb box keeps the menu-text colour as its face and writes in a
    // colour that stands out from it, in a light and in a dark desktop.
    void sharpBoxReadableInEveryPalette_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("menuText");
        // The invalid colour marks a row that leaves the palette alone, where there is no given
        // menu text to compare with.
        QTest::newRow("default light palette") << false << QColor();
        QTest::newRow("dark palette, white menu text") << true << QColor(Qt::white);
        QTest::newRow("dark palette, light grey menu text") << true << QColor(0xc8, 0xc8, 0xc8);
        QTest::newRow("dark palette, dark grey menu text") << true << QColor(0x40, 0x40, 0x40);
    }

    void sharpBoxReadableInEveryPalette() {
        QFETCH(bool, dark);
        QFETCH(QColor, menuText);
        // The window from init was built with the old palette, so it is dropped here and built
        // anew after the change.
        form.reset();
        const QPalette saved = QApplication::palette();
        // The guard puts the palette back even when a check leaves the function early; otherwise
        // the dark colours would carry over into the rows and tests that follow.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(saved); });
        if (dark) {
            QPalette palette = saved;
            palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
            palette.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
            palette.setColor(QPalette::Base, QColor(0x18, 0x18, 0x18));
            palette.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
            palette.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
            palette.setColor(QPalette::WindowText, menuText);
            QApplication::setPalette(palette);
        }
        form = std::make_unique<TForm1>(*session, *player);
        QVERIFY(harmovik::testing::ShowExposed(*form));
        // The expected face is read from the palette that menus use, in its active state, and so
        // follows the desktop and not a fixed colour.
        const QColor expectedFace =
            QApplication::palette("QMenu").color(QPalette::Active, QPalette::WindowText);
        if (dark)
            QCOMPARE(expectedFace, menuText);
        const QPalette box = part<QLineEdit>(*form, "edt11")->palette();
        QCOMPARE(box.color(QPalette::Base), expectedFace);
        // Lightness runs from 0 to 255, and half of that range is demanded. On a face of 0x40 (64)
        // white text is 191 away but black only 64; on 0xc8 (200) black is 200 away and white only
        // 55. A fixed text colour would thus fail one of the rows.
        const int contrast =
            std::abs(box.color(QPalette::Text).lightness() - box.color(QPalette::Base).lightness());
        QVERIFY2(contrast >= 128, qPrintable(QStringLiteral("text %1 on face %2")
                                                 .arg(box.color(QPalette::Text).name(),
                                                      box.color(QPalette::Base).name())));
        // The other black keys stay white on black.
        QCOMPARE(part<QLineEdit>(*form, "edt2")->palette().color(QPalette::Text),
                 QColor(Qt::white));
    }

    // A text longer than a box holds is refused as a whole rather than cut:
    // 32765 blanks and "415" must never leave "41" in the A box.
    void overlongTextKeepsTheNumber_data() {
        QTest::addColumn<bool>("paste");
        QTest::addColumn<int>("blanks");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        // 32765 blanks and three digits make 32768 characters, one more than a QLineEdit holds by
        // default. With 30000 blanks the text fits, and those rows show that length alone is no
        // reason to refuse it.
        QTest::newRow("Ctrl+V, too long") << true << 32765 << "440" << 4400;
        QTest::newRow("insert(), too long") << false << 32765 << "440" << 4400;
        QTest::newRow("Ctrl+V, fits") << true << 30000 << "415" << 4150;
        QTest::newRow("insert(), fits") << false << 30000 << "415" << 4150;
    }

    void overlongTextKeepsTheNumber() {
        QFETCH(bool, paste);
        QFETCH(int, blanks);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        const QString text = QString(blanks, QLatin1Char(' ')) + QStringLiteral("415");
        QLineEdit *a = part<QLineEdit>(*form, "edt10");
        a->setFocus(Qt::MouseFocusReason);
        // The old number is selected, so an accepted text replaces it. When the text is refused,
        // the selected 440 must not have been deleted either.
        a->selectAll();
        if (paste) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(a, Qt::Key_V, Qt::ControlModifier);
        } else {
            // insert() puts the text in without a key press or the clipboard, a second way in that
            // has to keep the same rule.
            a->insert(text);
        }
        // Tab commits whatever the box holds now, so the table shows what is really left in it:
        // 4400 after a refusal, or 4150 with the blanks dropped.
        QTest::keyClick(a, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QCOMPARE(session->table().at(9), stored);
        QCOMPARE(a->text(), shown);
    }

    // A phrase whose output fails: the failure is reported, unless the user
    // asked to close meanwhile, when the window simply closes. Either way no
    // close request is left behind for the next phrase.
    void failingPhrase_data() {
        QTest::addColumn<bool>("closeRequested");
        QTest::newRow("output fails") << false;
        QTest::newRow("close requested, then the output fails") << true;
    }

    void failingPhrase() {
        QFETCH(bool, closeRequested);
        // The flag makes the output fail once only. The handler is still installed when the window
        // is shown again, and a second failure would spoil what follows.
        bool threw = false;
        const auto requestClose = harmovik::testing::OnWindowThread([&](int) {
            QCoreApplication::postEvent(form->windowHandle(), new QCloseEvent);
            // Running the events here lets the window take in the close request before the
            // exception is thrown, so the two meet in the order the row describes.
            QCoreApplication::processEvents();
        });
        // This handler is not wrapped as a whole: the exception has to rise in the code that
        // called the output. Only the part that touches the window goes through OnWindowThread.
        output->onClip = [&](int clip) {
            if (threw)
                return;
            threw = true;
            if (closeRequested)
                requestClose(clip);
            throw std::runtime_error("the sound server went away");
        };
        QStringList messages;
        // The timer answers message boxes for as long as it runs, and so also catches one that
        // should not have come up. A single prepared answer would not show that.
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (auto *mb = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                messages << mb->text();
                mb->accept();
            }
        });
        closer.start(10);
        QTest::mouseClick(part<QPushButton>(*form, "btnSingleSkala"), Qt::LeftButton);
        if (closeRequested)
            QTRY_VERIFY(!form->isVisible());
        else
            QTRY_COMPARE(messages.size(), 1);
        QVERIFY(!form->phrasePlaying());
        // The chord was recorded before its handler threw; the fourteen others of the scale must
        // not follow.
        QCOMPARE(output->clips.size(), std::size_t{1});
        if (closeRequested) {
            QVERIFY(messages.isEmpty());
            QVERIFY(!form->isVisible());
            // Closing only hid the window, and it is shown again for the second phrase. A close
            // request left over from before would now end that phrase or hide the window.
            QVERIFY(harmovik::testing::ShowExposed(*form));
        } else {
            // The window adds a full stop to the error's own text when it shows it.
            QCOMPARE(messages, QStringList{QStringLiteral("the sound server went away.")});
            QVERIFY(form->isVisible());
        }

        // The next phrase plays to its end and the window stays.
        QTRY_VERIFY(!form->phrasePlaying());
        output->onClip = nullptr;
        QTest::mouseClick(part<QPushButton>(*form, "btnTreklang"), Qt::LeftButton);
        // The count of 2 is the one clip of the failed scale and the one clip of the triad.
        QTRY_COMPARE(output->clips.size(), std::size_t{2});
        closer.stop();
        QVERIFY(form->isVisible());
        QCOMPARE(output->clips.size(), std::size_t{2});
        QVERIFY(output->clips.back() == harmovik::BuildClip({2616, 3296, 3920, 2616}, 2500, 60));
        QCOMPARE(messages.size(), closeRequested ? 0 : 1);
    }

    // ---- Stopping a phrase ------------------------------------------------

    // Esc, or the context menu's "Stop" (the menu opens while the phrase
    // plays), ends the phrase at once: nothing more of it is played, the
    // clicks made during it are dropped, and a click after the stop acts.
    void stopEndsThePhrase_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("Esc") << false;
        QTest::newRow("the menu's Stop") << true;
    }

    void stopEndsThePhrase() {
        QFETCH(bool, fromMenu);
        QStringList menuEntries;
        output->onClip = harmovik::testing::OnWindowThread([&](int clip) {
            if (clip != 2)
                return;
            // Two clicks are made before the stop. They are held while the phrase plays, and the
            // stop has to discard them: a later triad or a new tuning name would give them away.
            clickInWindow(part<QPushButton>(*form, "btnTreklang"));
            clickInWindow(part<QPushButton>(*form, "btnRen440"));
            if (!fromMenu) {
                QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
                return;
            }
            // A right-click on the free area, as the window system delivers it.
            QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, QPoint(460, 90));
            // The menu opens through the event loop, so the test has to wait for it while the
            // phrase is still under way. That it comes up at all shows that the hold lets this
            // click through.
            QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QAction *stop = nullptr;
            for (QAction *action : menu->actions()) {
                menuEntries << action->text();
                if (action->text() == QLatin1String("Stop"))
                    stop = action;
            }
            QVERIFY(stop);
            const QPoint on = menu->actionGeometry(stop).center();
            // The pointer is moved onto the entry first, because a menu triggers the entry that is
            // current under the pointer.
            QTest::mouseMove(menu, on);
            QTest::mouseClick(menu, Qt::LeftButton, {}, on);
        });
        pressWaitRelease(part<QPushButton>(*form, "btnKadence"));
        QTRY_VERIFY(!form->phrasePlaying());
        output->onClip = nullptr;
        // The stop came with the second clip, and the third of the cadence's sixteen must not have
        // been given out.
        QCOMPARE(output->clips.size(), std::size_t{2});
        QCOMPARE(output->phrasesBegun, 1);
        // A stopped phrase is still closed towards the output, once, so that the next one can
        // begin in order.
        QCOMPARE(output->phrasesEnded, 1);
        QVERIFY(!form->phrasePlaying());
        if (fromMenu)
            QVERIFY2(menuEntries.contains(QStringLiteral("Gem som Scala-fil...")),
                     qPrintable(menuEntries.join(QLatin1Char('|'))));

        // The clicks made during the phrase never act: nothing of them waits
        // in the event queue.
        QCoreApplication::processEvents();
        QCOMPARE(output->clips.size(), std::size_t{2});
        QCOMPARE(part<QLabel>(*form, "Label4")->text(), QStringLiteral("Ligesvævende stemning"));

        // A click after the stop acts as ever.
        pressWaitRelease(part<QPushButton>(*form, "btnTreklang"));
        QTRY_VERIFY(!form->phrasePlaying());
        QCOMPARE(output->clips.size(), std::size_t{3});
        QVERIFY(output->clips[2] == harmovik::BuildClip({2616, 3296, 3920, 2616}, 2500, 60));
    }

    // Esc outside a phrase stops nothing and leaves the window as it is.
    void escWithoutAPhrase() {
        part<QScrollBar>(*form, "ScrollBar1")->setFocus();
        // With nothing to stop, the key must not be remembered either: the triad started after it
        // has to sound in full.
        QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
        pressWaitRelease(part<QPushButton>(*form, "btnTreklang"));
        QTRY_VERIFY(!form->phrasePlaying());
        QCOMPARE(output->clips.size(), std::size_t{1});
        QVERIFY(form->isVisible());
    }

    // The hold covers the main window only: another top-level window of the
    // program takes its clicks while a phrase plays.
    void otherWindowsStayLiveDuringAPhrase() {
        QPushButton other(QStringLiteral("Andet vindue"));
        other.resize(120, 40);
        QVERIFY(harmovik::testing::ShowExposed(other));
        int clicked = 0;
        bool clickedDuringPhrase = false;
        connect(&other, &QPushButton::clicked, [&] {
            ++clicked;
            // Whether the phrase was playing is noted at the moment of the click. A click that was
            // held back and delivered later would count as one too, but with false here.
            clickedDuringPhrase = form->phrasePlaying();
        });
        output->onClip = harmovik::testing::OnWindowThread([&](int clip) {
            if (clip == 1)
                QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(60, 20));
        });
        part<QPushButton>(*form, "btnSingleSkala")->click();
        QTRY_VERIFY(!form->phrasePlaying());
        output->onClip = nullptr;
        QCOMPARE(clicked, 1);
        QVERIFY(clickedDuringPhrase);
        QCOMPARE(output->clips.size(), std::size_t{15});
    }

    // A message that comes up while a phrase sounds (here a refused file
    // named at start, whose message waits for the event loop, which the
    // phrase runs) is shown once the phrase is over, never during it.
    void messageWaitsForThePhrase() {
        QStringList shown;
        QList<bool> playingWhenShown;
        // Messages go to this function in place of a real box, so nothing blocks, and each one is
        // noted along with whether a phrase was playing when it came.
        form->setMessagePresenter(
            [&](QWidget *window, const QString &message, harmovik::MessageKind) {
                QCOMPARE(window, form.get());
                shown << message;
                playingWhenShown << form->phrasePlaying();
            });
        bool cameUpDuringPhrase = false;
        output->onClip = harmovik::testing::OnWindowThread([&](int) {
            // The events are run in the middle of the phrase to give the waiting message every
            // chance to appear. The flag below is true when it still has not.
            QCoreApplication::processEvents();
            cameUpDuringPhrase = shown.isEmpty();
        });
        form->openTuningFilesAtStart(
            std::vector{std::filesystem::path("/nonexistent/harmovik/gone.scl")});
        // The phrase starts directly after the file was named, before the event loop has had a
        // turn, so the refusal falls within the phrase.
        part<QPushButton>(*form, "btnTreklang")->click();
        QTRY_VERIFY(!form->phrasePlaying());
        output->onClip = nullptr;
        QCOMPARE(output->clips.size(), std::size_t{1});
        QVERIFY(cameUpDuringPhrase);
        QTRY_COMPARE(shown.size(), 1);
        QVERIFY2(shown.front().contains(QLatin1String("gone.scl")), qPrintable(shown.front()));
        // The list must hold exactly one false: one message, shown after the phrase.
        QCOMPARE(playingWhenShown, QList<bool>{false});
    }

    // The boxes, their tool tips and the numbers typed follow the window's
    // locale: set on the window, or the system's, which the application
    // hands to every window without one of its own.
    void decimalSeparatorFollowsTheLocale_data() {
        QTest::addColumn<LocaleChange>("change");
        QTest::addColumn<char>("separator");
        // A change of the system's locale is played in two steps: the default for new QLocale
        // objects is replaced, and the application is told by an event, which it passes on to its
        // windows.
        auto systemLocale = [](QLocale::Language language) {
            return [language](QWidget *) {
                QLocale::setDefault(QLocale(language));
                QEvent change(QEvent::LocaleChange);
                QCoreApplication::sendEvent(qApp, &change);
            };
        };
        QTest::newRow("window set to Danish")
            << LocaleChange([](QWidget *w) { w->setLocale(QLocale(QLocale::Danish)); }) << ',';
        QTest::newRow("window set to English")
            << LocaleChange([](QWidget *w) { w->setLocale(QLocale(QLocale::English)); }) << '.';
        QTest::newRow("system changed to Danish")
            << LocaleChange(systemLocale(QLocale::Danish)) << ',';
        QTest::newRow("system changed to English")
            << LocaleChange(systemLocale(QLocale::English)) << '.';
    }

    void decimalSeparatorFollowsTheLocale() {
        QFETCH(LocaleChange, change);
        QFETCH(char, separator);
        // A QLocale built without arguments is the default of this moment, so it can be put back
        // later.
        const QLocale saved;
        // The default outlives the window, so it is restored even after a failed check, with the
        // same event as for the change.
        const auto restore = qScopeGuard([&] {
            QLocale::setDefault(saved);
            QEvent back(QEvent::LocaleChange);
            QCoreApplication::sendEvent(qApp, &back);
        });
        // The number is typed in the old form and has to be shown again in the new one. That works
        // because the table keeps tenths, 5005, and not the text.
        typeAndLeave(box(11), local(QStringLiteral("500.5")));
        // Another window on the session, open before the change.
        harmovik::testing::RecordingHeldChord sound;
        harmovik::IntervalsWindow intervals(*session, sound);
        change(form.get());
        QCOMPARE(form->decimalSeparator(), separator);
        const QString sep{QLatin1Char(separator)};
        QCOMPARE(box(0)->text(), QStringLiteral("261") + sep + QStringLiteral("6"));
        QCOMPARE(box(11)->text(), QStringLiteral("500") + sep + QStringLiteral("5"));
        QCOMPARE(box(0)->toolTip(), QStringLiteral("C: 261~6 Hz, 0~0 cent fra ligesvævende")
                                        .replace(QLatin1Char('~'), sep));
        // What is typed now is read in the new form.
        typeAndLeave(box(4), QStringLiteral("330") + sep + QStringLiteral("25"));
        // 330.25 Hz is 3302.5 tenths and goes to the even 3302, so the box shows 330 and two
        // tenths. Had the separator not been understood, the slot would still hold the old 3296.
        QCOMPARE(session->table().at(4), 3302);
        QCOMPARE(box(4)->text(), QStringLiteral("330") + sep + QStringLiteral("2"));
        // The other window writes its numbers as the main window does (its
        // line, cut to the unshown window's width, has the whole name in its
        // tool tip).
        session->setConcertPitch(4425);
        const QString name = intervals.tuningLine()->toolTip();
        QVERIFY2(name.contains(QStringLiteral("442") + sep + QStringLiteral("5")),
                 qPrintable(name));
    }

    // This test builds its own output, player, session and window; the ones from init stay open
    // beside them and take no part.
    void noSoundServer() {
        // A server address where nothing listens: phrases end at once and the
        // window goes on working.
        harmovik::PulseOutput silent("Harmovik test", "unix:/nonexistent/harmovik/native");
        harmovik::ClipPhrasePlayer silentPlayer(silent);
        harmovik::TuningSession quietSession;
        TForm1 window(quietSession, silentPlayer);
        QVERIFY(harmovik::testing::ShowExposed(window));
        part<QPushButton>(window, "btnKadence")->click();
        // Without a server the phrase must still come to its end. If it waited for a connection or
        // for sound to be played, this would run into the time limit.
        QTRY_VERIFY(!window.phrasePlaying());
        part<QPushButton>(window, "btnSingleSkala")->click();
        QTRY_VERIFY(!window.phrasePlaying());
        part<QPushButton>(window, "btnRen415")->click();
        // The preset acts as usual after two phrases without sound, so neither has left the window
        // in its playing state.
        QCOMPARE(quietSession.table().at(9), 4150);
        QCOMPARE(part<QLabel>(window, "Label4")->text(), QStringLiteral("Ren stemning"));
    }
};

// The macro supplies main with a QApplication, which exists before initTestCase runs. The class is
// declared in a source file, so its generated meta-object code is included after it.
QTEST_MAIN(FormTest)
#include "form_test.moc"
