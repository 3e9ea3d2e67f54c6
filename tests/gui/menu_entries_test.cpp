// The context menu's tuning, timbre, MIDI and window entries, driven on Qt's
// offscreen platform with the file chooser, the pitch dialog and the message
// presenter replaced where a person would answer them.
#include "audio/clip_phrase_player.h"
#include "core/session.h"
#include "core/sound.h"
#include "core/temperaments.h"
#include "gui/Main.h"
#include "support/clicks.h"
#include "support/locale_text.h"
#include "support/recording_output.h"
#include "support/tunings.h"
#include "support/window_parts.h"
#include "support/window_thread.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <clocale>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

using harmovik::MessageKind;
using harmovik::Tenths;
using harmovik::testing::freqBox;
using harmovik::testing::local;
using harmovik::testing::part;
using harmovik::testing::RecordingOutput;
using harmovik::testing::typeAndLeave;

namespace {

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class MenuEntriesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<RecordingOutput> output;
    std::unique_ptr<harmovik::ClipPhrasePlayer> player;
    std::unique_ptr<harmovik::TuningSession> session;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<QTemporaryDir> folder;
    QString dialogAnswer;
    harmovik::FileDialogKind askedKind = harmovik::FileDialogKind::Open;
    QString askedCaption;
    std::optional<Tenths> pitchAnswer;
    Tenths pitchOffered = 0;
    QStringList messages;
    QList<MessageKind> kinds;

    QAction *action(const char *name) const { return part<QAction>(*form, name); }

    // A right-click on the window's free area opens its menu, which is
    // closed again at once.
    void openAndCloseTheMenu() {
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
        closer.start(10);
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(460, 90),
                                     form->mapToGlobal(QPoint(460, 90)));
        QApplication::sendEvent(form.get(), &rightClick);
    }
    QString label4() const { return part<QLabel>(*form, "Label4")->text(); }

    static void click(QWidget *widget) { harmovik::testing::pressWaitRelease(widget); }

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        QApplication::setQuitOnLastWindowClosed(false);
        harmovik::testing::verifyRegisteredLocale();
    }

    void init() {
        folder = std::make_unique<QTemporaryDir>();
        output = std::make_unique<RecordingOutput>();
        player = std::make_unique<harmovik::ClipPhrasePlayer>(*output);
        session = std::make_unique<harmovik::TuningSession>();
        form = std::make_unique<TForm1>(*session, *player);
        dialogAnswer.clear();
        pitchAnswer.reset();
        messages.clear();
        kinds.clear();
        form->setFileChooser(
            [this](harmovik::FileDialogKind kind, const QString &caption, const QString &) {
                askedKind = kind;
                askedCaption = caption;
                return dialogAnswer;
            });
        form->setPitchAsker([this](QWidget *, Tenths current) {
            pitchOffered = current;
            return pitchAnswer;
        });
        form->setMessagePresenter([this](QWidget *, const QString &message, MessageKind kind) {
            messages << message;
            kinds << kind;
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

    // ---- Kammertone ------------------------------------------------------

    // Worked by hand: note p becomes RoundHalfEven(p * new A / old A).
    void concertPitch_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("pitch");
        QTest::addColumn<int>("c");
        QTest::addColumn<QString>("name"); // '.' is the locale's separator
        QTest::newRow("equal at 442")
            << "btnIndsaetLigesvaev" << 4420 << 2628 << "Ligesvævende stemning (A = 442 Hz)";
        QTest::newRow("just at 432") << "btnRen440" << 4320 << 2589 << "Ren stemning (A = 432 Hz)";
        QTest::newRow("Pythagorean 415 at 415.5")
            << "btnPyt415" << 4155 << 2462 << "Pytagoræisk stemning (A = 415.5 Hz)";
        QTest::newRow("just at its own 440") << "btnRen440" << 4400 << 2637 << "Ren stemning";
    }

    void concertPitch() {
        QFETCH(QString, preset);
        QFETCH(int, pitch);
        QFETCH(int, c);
        QFETCH(QString, name);
        click(part<QPushButton>(*form, preset.toLatin1().constData()));
        const Tenths a = session->table().at(9);
        pitchAnswer = pitch;
        action("actKammertone")->trigger();
        QCOMPARE(pitchOffered, a);
        QCOMPARE(session->table().at(9), pitch);
        QCOMPARE(session->table().at(0), c);
        QCOMPARE(session->table().at(12), 2 * c);
        QCOMPARE(freqBox(*form, 0)->text(), local(QString::number(c / 10.0)));
        QCOMPARE(form->tuningName(), local(name));
        QVERIFY(messages.isEmpty());
    }

    // A name too long for its place is cut in its title, so that the pitch
    // stays in view, "Ligesvævende st… (A = 442 Hz)" and never "Ligesvævende
    // stemning (…"; the tool tip holds the pitch on one line.
    void concertPitchStaysInViewOfALongName_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("pitch");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("pitchText"); // '.' is the locale's separator
        QTest::addColumn<bool>("cut");
        QTest::newRow("equal at 442") << "btnIndsaetLigesvaev" << 4420 << "Ligesvævende stemning"
                                      << "(A = 442 Hz)" << true;
        QTest::newRow("Pythagorean 415 at 415.5") << "btnPyt415" << 4155 << "Pytagoræisk stemning"
                                                  << "(A = 415.5 Hz)" << true;
        QTest::newRow("short, shown whole") << "btnRen440" << 4320 << "Ren stemning"
                                            << "(A = 432 Hz)" << false;
    }
    void concertPitchStaysInViewOfALongName() {
        QFETCH(QString, preset);
        QFETCH(int, pitch);
        QFETCH(QString, title);
        QFETCH(QString, pitchText);
        QFETCH(bool, cut);
        pitchText = local(pitchText);
        click(part<QPushButton>(*form, preset.toLatin1().constData()));
        pitchAnswer = pitch;
        action("actKammertone")->trigger();
        const QLabel *name = part<QLabel>(*form, "Label4");
        const QString shown = name->text();
        const QString tail = QLatin1Char(' ') + pitchText;
        QVERIFY2(shown.endsWith(tail), qPrintable(shown));
        const QString start = shown.chopped(tail.size());
        if (cut) {
            QVERIFY2(start.endsWith(QChar(0x2026)) && start.size() >= 4, qPrintable(shown));
            QVERIFY(title.startsWith(start.chopped(1)));
        } else {
            QCOMPARE(start, title);
        }
        QVERIFY(name->fontMetrics().horizontalAdvance(shown) <= name->width());
        QString held = pitchText;
        held.replace(QLatin1Char(' '), QChar(0x00a0));
        QVERIFY2(name->toolTip().contains(title + QLatin1Char(' ') + held),
                 qPrintable(name->toolTip()));
    }

    // 440 -> 442 -> 440 gives the base back exactly; the stores stay.
    void concertPitchThereAndBack() {
        click(part<QPushButton>(*form, "btnRen440"));
        click(part<QPushButton>(*form, "btnGem1"));
        const harmovik::MiddleOctave base = session->middleOctave();
        pitchAnswer = 4420;
        action("actKammertone")->trigger();
        QVERIFY(session->middleOctave() != base);
        pitchAnswer = 4400;
        action("actKammertone")->trigger();
        QCOMPARE(session->middleOctave(), base);
        QCOMPARE(form->tuningName(), QStringLiteral("Min Skala 1")); // saved under that name
        QCOMPARE(session->store(harmovik::StoreId::One).values, base);
    }

    void concertPitchRefused_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("pitch");
        QTest::addColumn<QString>("message"); // '.' is the locale's separator
        QTest::newRow("A at 0 Hz")
            << 9 << "0" << 4420
            << "Stemningen kan ikke flyttes til A = 442 Hz, for dens A er ikke en positiv "
               "frekvens";
        QTest::newRow("a note beyond the table")
            << 0 << "214748364.7" << 10000
            << "Stemningen kan ikke flyttes til A = 1000 Hz, for en af dens toner ville komme "
               "uden for de frekvenser, tabellen kan rumme";
        // Four times C, its octave two up, would pass 32 bits, even at the
        // tuning's own A.
        QTest::newRow("a note whose octaves would wrap")
            << 0 << "53687091.2" << 4400
            << "Stemningen kan ikke flyttes til A = 440 Hz, for en af dens toner ville komme "
               "uden for de frekvenser, tabellen kan rumme";
        // C at 0.1 Hz with A at 440 Hz would be 0.02 Hz at A = 100 Hz.
        QTest::newRow("a note that would round to nothing")
            << 0 << "0.1" << 1000
            << "Stemningen kan ikke flyttes til A = 100 Hz, for en af dens toner ville komme "
               "uden for de frekvenser, tabellen kan rumme";
        QTest::newRow("a pitch below 100 Hz")
            << 0 << "261.6" << 999 << "Kammertonen skal ligge mellem 100 og 1000 Hz, ikke 99.9 Hz";
    }

    void concertPitchRefused() {
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(int, pitch);
        QFETCH(QString, message);
        message = local(message) + QLatin1Char('.');
        typeAndLeave(freqBox(*form, box), local(typed));
        const harmovik::MiddleOctave before = session->middleOctave();
        const QString nameBefore = label4();
        pitchAnswer = pitch;
        action("actKammertone")->trigger();
        QCOMPARE(messages, QStringList{message});
        QCOMPARE(kinds, QList<MessageKind>{MessageKind::Error});
        QCOMPARE(session->middleOctave(), before);
        QCOMPARE(label4(), nameBefore);
    }

    void concertPitchCancelled() {
        action("actKammertone")->trigger();
        QCOMPARE(session->middleOctave(), harmovik::testing::kEqual440);
        QVERIFY(messages.isEmpty());
    }

    // The real dialog, through the menu: the pitch typed with a point or a
    // comma, whichever the window's locale writes, Enter to accept.
    void concertPitchDialog_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        const QLocale danish(QLocale::Danish, QLocale::Denmark);
        const QLocale english(QLocale::English, QLocale::UnitedKingdom);
        QTest::newRow("Danish, comma") << danish << "442,5";
        QTest::newRow("Danish, point") << danish << "442.5";
        QTest::newRow("English, point") << english << "442.5";
        QTest::newRow("English, comma") << english << "442,5";
        QTest::newRow("the run's locale, its own separator")
            << QLocale::system() << local(QStringLiteral("442.5"));
    }
    void concertPitchDialog() {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        form->setLocale(locale);
        const auto inLocale = [&locale](QString text) {
            return text.replace(QLatin1Char('.'), locale.decimalPoint());
        };
        form->setPitchAsker({});
        QString title;
        QString shownValue;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != QLatin1String("KammertoneDialog"))
                return;
            poll.stop();
            title = dialog->windowTitle();
            auto *field = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("edtKammertone"));
            shownValue = field->text();
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, typed);
            QTest::keyClick(field, Qt::Key_Return);
        });
        poll.start();
        action("actKammertone")->trigger();
        QCOMPARE(title, QStringLiteral("Kammertone"));
        QCOMPARE(shownValue, inLocale(QStringLiteral("440.0 Hz")));
        QCOMPARE(session->table().at(9), 4425);
        QCOMPARE(form->tuningName(),
                 inLocale(QStringLiteral("Ligesvævende stemning (A = 442.5 Hz)")));
    }

    // ---- Historical tunings ----------------------------------------------

    void historicalTunings() {
        auto *menu = form->findChild<QMenu *>(QStringLiteral("HistoricalMenu"));
        QVERIFY(menu);
        // Made when the menu first opens, not at start-up.
        QVERIFY(menu->isEmpty());
        openAndCloseTheMenu();
        QStringList titles;
        for (const QAction *entry : menu->actions())
            titles << entry->text();
        // Eleven temperaments, each at 440 and at 415.
        QCOMPARE(titles.size(), 22);
        QVERIFY(titles.contains(QStringLiteral("Werckmeister III (1691), A = 415 Hz")));
        QVERIFY(titles.contains(QStringLiteral("Middeltone, 1/4 komma, A = 440 Hz")));

        // Werckmeister III from its published cents with A at 440 Hz.
        action("werckmeister-3-440")->trigger();
        QCOMPARE(session->middleOctave(),
                 (harmovik::MiddleOctave{2634, 2775, 2943, 3122, 3300, 3512, 3700, 3938, 4162, 4400,
                                         4683, 4950}));
        QCOMPARE(freqBox(*form, 0)->text(), local(QStringLiteral("263.4")));
        QCOMPARE(label4(), QStringLiteral("Werckmeister III (1691)"));
    }

    // ---- Klang -------------------------------------------------------------

    void timbreOfThePhrases() {
        QVERIFY(action("actKlangBlod")->isChecked());
        QVERIFY(!action("actKlangFuld")->isChecked());
        click(part<QPushButton>(*form, "btnTreklang"));
        QTRY_VERIFY(!form->phrasePlaying());
        action("actKlangFuld")->trigger();
        QVERIFY(!action("actKlangBlod")->isChecked());
        click(part<QPushButton>(*form, "btnTreklang"));
        QTRY_VERIFY(!form->phrasePlaying());
        action("actKlangBlod")->trigger();
        click(part<QPushButton>(*form, "btnTreklang"));
        QTRY_VERIFY(!form->phrasePlaying());
        QCOMPARE(output->clips.size(), std::size_t{3});
        const harmovik::Voices triad{2616, 3296, 3920, 2616};
        QVERIFY(output->clips[0] == harmovik::BuildClip(triad, 2500, 60));
        QVERIFY(output->clips[1] == harmovik::BuildClip(triad, 2500, 60, harmovik::Timbre::Full));
        QVERIFY(output->clips[1] != output->clips[0]);
        QVERIFY(output->clips[2] == output->clips[0]);
    }

    // ---- MIDI files ----------------------------------------------------------

    void tuningAsSyx_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("withScaleOctave");
        QTest::newRow("equal at 440: both forms") << "btnIndsaetLigesvaev" << true;
        // A = 415 lies 101 cents below 440: beyond the Scale/Octave message.
        QTest::newRow("equal at 415: the bulk dump alone") << "btnLigesvaev415" << false;
    }

    void tuningAsSyx() {
        QFETCH(QString, preset);
        QFETCH(bool, withScaleOctave);
        click(part<QPushButton>(*form, preset.toLatin1().constData()));
        dialogAnswer = folder->filePath(QStringLiteral("stemning"));
        action("actGemMts")->trigger();
        QCOMPARE(askedKind, harmovik::FileDialogKind::SaveMts);
        QCOMPARE(askedCaption, QStringLiteral("Gem som MIDI-stemning"));
        const QByteArray bytes = fileBytes(folder->filePath(QStringLiteral("stemning.syx")));
        // A non-real-time bulk tuning dump of 408 bytes, then the Scale/Octave
        // message where it fits.
        QVERIFY(bytes.size() >= 408);
        QCOMPARE(static_cast<std::uint8_t>(bytes[0]), 0xf0);
        QCOMPARE(static_cast<std::uint8_t>(bytes[1]), 0x7e);
        QCOMPARE(static_cast<std::uint8_t>(bytes[407]), 0xf7);
        QCOMPARE(bytes.size() > 408, withScaleOctave);
        const bool toldLeftOut =
            !messages.isEmpty() &&
            messages.join(QLatin1Char(' '))
                .contains(QLatin1String("Filen har ikke skala/oktav-stemningen"));
        QCOMPARE(toldLeftOut, !withScaleOctave);
        for (MessageKind kind : kinds)
            QCOMPARE(kind, MessageKind::Notice);
    }

    // An H at 13000 Hz: its octaves on the keys above (keys 83, 95, 107 and
    // 119) lie beyond the standard's 13289.7 Hz; key 0, equal temperament's
    // C five octaves down, is exactly its lowest 8.1758 Hz. Far from equal
    // temperament, the tuning has no Scale/Octave message either.
    void syxTellsTheClampedKeys() {
        typeAndLeave(freqBox(*form, 11), QStringLiteral("13000"));
        dialogAnswer = folder->filePath(QStringLiteral("hoej.syx"));
        action("actGemMts")->trigger();
        QVERIFY(QFile::exists(folder->filePath(QStringLiteral("hoej.syx"))));
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.front().startsWith(QStringLiteral("4 tangenter lå uden for")),
                 qPrintable(messages.front()));
        QVERIFY2(messages.front().contains(QLatin1String("Filen har ikke skala/oktav-stemningen")),
                 qPrintable(messages.front()));
    }

    void phraseAsMidi_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("scale") << "actGemSkalaMidi"
                               << "Gem skala som MIDI-fil";
        QTest::newRow("triad") << "actGemTreklangMidi"
                               << "Gem treklang som MIDI-fil";
        QTest::newRow("cadence") << "actGemKadenceMidi"
                                 << "Gem kadence som MIDI-fil";
    }

    void phraseAsMidi() {
        QFETCH(QString, entry);
        QFETCH(QString, caption);
        dialogAnswer = folder->filePath(QStringLiteral("frase"));
        action(entry.toLatin1().constData())->trigger();
        QCOMPARE(askedKind, harmovik::FileDialogKind::SaveMidi);
        QCOMPARE(askedCaption, caption);
        const QByteArray bytes = fileBytes(folder->filePath(QStringLiteral("frase.mid")));
        // A type-0 Standard MIDI File that selects Church Organ: General MIDI
        // program 20, 19 in the program change, which counts from 0.
        QVERIFY(bytes.startsWith("MThd"));
        QCOMPARE(static_cast<int>(bytes[8]), 0);
        QCOMPARE(static_cast<int>(bytes[9]), 0);
        QVERIFY(bytes.contains(QByteArray("\xc0\x13", 2)));
        QVERIFY(output->clips.empty());
        QVERIFY(messages.isEmpty());
    }

    // C at 0.1 Hz lies below the standard's 8.1758 Hz; the triad's E and G
    // are within it. The file is written, and the window says so.
    void midiTellsTheClampedKeys() {
        typeAndLeave(freqBox(*form, 0), local(QStringLiteral("0.1")));
        dialogAnswer = folder->filePath(QStringLiteral("lav"));
        action("actGemTreklangMidi")->trigger();
        QVERIFY(QFile::exists(folder->filePath(QStringLiteral("lav.mid"))));
        QCOMPARE(messages,
                 QStringList{QStringLiteral("1 tangent lå uden for de frekvenser, MIDI-stemningen "
                                            "kan angive, og er sat til den nærmeste af dem.")});
        QCOMPARE(kinds, QList<MessageKind>{MessageKind::Notice});
    }

    void midiWriteFailureReported() {
        dialogAnswer = folder->filePath(QStringLiteral("missing/frase.mid"));
        action("actGemTreklangMidi")->trigger();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.front().contains(QLatin1String("frase.mid")),
                 qPrintable(messages.front()));
        QCOMPARE(kinds.front(), MessageKind::Error);
    }

    // ---- The other windows ---------------------------------------------------

    void otherWindows_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("key");
        QTest::newRow("Lyt og sammenlign") << "actLyt" << int(Qt::Key_L);
        QTest::newRow("Intervaller og svævninger") << "actIntervaller" << int(Qt::Key_I);
        QTest::newRow("Stem instrumentet") << "actStem" << int(Qt::Key_M);
        QTest::newRow("Stemmevejledning") << "actVejledning" << int(Qt::Key_G);
    }

    void otherWindows() {
        QFETCH(QString, entry);
        QFETCH(int, key);
        QAction *opener = action(entry.toLatin1().constData());
        // Without a window to open the entry is disabled, and its key does
        // nothing.
        QVERIFY(!opener->isEnabled());
        part<QWidget>(*form, "ScrollBar1")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key),
                        Qt::ControlModifier);

        int made = 0;
        QPointer<QWidget> window;
        auto factory = [&]() -> QWidget * {
            ++made;
            window = new QWidget;
            window->setObjectName(QStringLiteral("Other"));
            return window;
        };
        if (entry == QLatin1String("actLyt"))
            form->setListeningWindowFactory(factory);
        else if (entry == QLatin1String("actStem"))
            form->setTunerWindowFactory(factory);
        else if (entry == QLatin1String("actVejledning"))
            form->setGuideWindowFactory(factory);
        else
            form->setIntervalsWindowFactory(factory);
        QVERIFY(opener->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key),
                        Qt::ControlModifier);
        QCOMPARE(made, 1);
        QVERIFY(window && window->isVisible());
        // Asked again, the open window comes to the front; none is made.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key),
                        Qt::ControlModifier);
        QCOMPARE(made, 1);
        QTRY_VERIFY(window->isActiveWindow());
        // It closes with the main window.
        form.reset();
        QVERIFY(!window);
    }

    // Ctrl+M opens the tuner from the other windows too.
    void tunerKeyFromAnotherWindow() {
        int made = 0;
        QPointer<QWidget> tuner;
        form->setTunerWindowFactory([&]() -> QWidget * {
            ++made;
            tuner = new QWidget;
            return tuner;
        });
        QPointer<QWidget> other = new QWidget(form.get(), Qt::Window);
        harmovik::ShareEntryShortcut(*form, *other, "actStem");
        other->show();
        other->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(other));
        QTest::keyClick(other, Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(made, 1);
        QVERIFY(tuner && tuner->isVisible());
        delete tuner.data();
    }

    // ---- While a phrase plays --------------------------------------------------

    void refusedWhilePhrasePlays_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("Kammertone") << "actKammertone";
        QTest::newRow("a historical tuning") << "kirnberger-3-415";
        QTest::newRow("the tuning as .syx") << "actGemMts";
        QTest::newRow("the cadence as MIDI") << "actGemKadenceMidi";
    }

    void refusedWhilePhrasePlays() {
        QFETCH(QString, entry);
        openAndCloseTheMenu(); // as a person reaches the entries
        pitchAnswer = 4420;
        dialogAnswer = folder->filePath(QStringLiteral("imens"));
        int asked = 0;
        form->setPitchAsker([&](QWidget *, Tenths) -> std::optional<Tenths> {
            ++asked;
            return 4420;
        });
        output->onClip = harmovik::testing::OnWindowThread([&](int clip) {
            if (clip == 2)
                action(entry.toLatin1().constData())->trigger();
        });
        click(part<QPushButton>(*form, "btnSingleSkala"));
        QTRY_VERIFY(!form->phrasePlaying());
        QCOMPARE(output->clips.size(), std::size_t{15});
        QCOMPARE(asked, 0);
        QCOMPARE(session->middleOctave(), harmovik::testing::kEqual440);
        QCOMPARE(label4(), QStringLiteral("Ligesvævende stemning"));
        QVERIFY(QDir(folder->path()).isEmpty());
    }
};

QTEST_MAIN(MenuEntriesTest)
#include "menu_entries_test.moc"
