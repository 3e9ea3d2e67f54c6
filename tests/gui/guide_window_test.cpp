// "Stemmevejledning" on Qt's offscreen platform, driven from the keyboard:
// the table against beats worked out by hand, the tuning and octave
// choosers, the rows heard, and the two saves. Its sound goes to a
// recording output.
#include "core/session.h"
#include "gui/GuideWindow.h"
#include "support/recording_held_chord.h"
#include "support/window_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using harmovik::GuideWindow;

class GuideWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        player_ = std::make_unique<harmovik::testing::RecordingHeldChord>();
        QVERIFY(shown_.open(*player_));
    }
    void cleanup() {
        window_.reset();
        player_.reset();
        session_.loadEqualTemperament(440);
    }

    // The working tuning at its exact pitches, equal temperament at 440: the
    // published beat rates F3-A3 6.93 and C4-E4 10.38 a second.
    void tableShowsTheWorkingTuningsBeats() {
        QTableWidget *table = window_->findChild<QTableWidget *>("GuideTable");
        QVERIFY(table);
        QCOMPARE(table->rowCount(), static_cast<int>(window_->rows().size()));
        QCOMPARE(beatsOf(table, "F3\u2013A3"), number(6.93));
        QCOMPARE(beatsOf(table, "C4\u2013E4"), number(10.38));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("A3"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("A4"));
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("oktav"));
    }

    // A screen reader reads each cell with its column's name, as the
    // header shows it.
    void cellsAreReadWithTheirColumns() {
        QTableWidget *table = window_->findChild<QTableWidget *>("GuideTable");
        QVERIFY(table);
        const struct {
            int column;
            const char *spoken;
        } cells[] = {{0, "Trin: 1"}, {1, "Stem: A3"}, {2, "Efter: A4"}, {3, "Interval: oktav"}};
        for (const auto &cell : cells)
            QCOMPARE(table->item(0, cell.column)->data(Qt::AccessibleTextRole).toString(),
                     QString::fromUtf8(cell.spoken));
        QCOMPARE(window_->findChild<QPushButton *>("StopSound")->accessibleDescription(),
                 QStringLiteral("Escape"));
    }

    // Equal temperament by name, exactly: |5 * 174.614 - 4 * 220| = 6.93 and
    // |5 * 261.626 - 4 * 329.628| = 10.38; Werckmeister III at 440 from the
    // keyboard: 1.99 and 2.98; then C4-C5, whose first step is E4 from A4.
    void choosersFromTheKeyboard() {
        QComboBox *tuning = window_->findChild<QComboBox *>("TuningBox");
        QTableWidget *table = window_->findChild<QTableWidget *>("GuideTable");
        tuning->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tuning, Qt::Key_Down);
        QCOMPARE(tuning->currentText(), QStringLiteral("Ligesvævende stemning, A = 440 Hz"));
        QCOMPARE(beatsOf(table, "F3\u2013A3"), number(6.93));
        QCOMPARE(beatsOf(table, "C4\u2013E4"), number(10.38));
        const int wanted = tuning->findText(QStringLiteral("Werckmeister III (1691), A = 440 Hz"));
        QVERIFY(wanted > 0);
        while (tuning->currentIndex() < wanted)
            QTest::keyClick(tuning, Qt::Key_Down);
        QCOMPARE(beatsOf(table, "F3\u2013A3"), number(1.99));
        QCOMPARE(beatsOf(table, "C4\u2013E4"), number(2.98));

        QComboBox *octave = window_->findChild<QComboBox *>("OctaveBox");
        octave->setFocus(Qt::TabFocusReason);
        QTest::keyClick(octave, Qt::Key_Down);
        QCOMPARE(window_->octave(), harmovik::TemperamentOctave::C4);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("E4"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("A4"));
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("kvart"));
    }

    // A working tuning changed elsewhere shows at once.
    void followsTheWorkingTuning() {
        QVERIFY(session_.loadBuiltin("just-415"));
        QTableWidget *table = window_->findChild<QTableWidget *>("GuideTable");
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("A4"));
        QCOMPARE(window_->rows().front().referenceHz, 415.0);
    }

    // With the tuner open, the chosen step's note against what it hears:
    // 220 * 2^(3/1200) Hz is 3.0 cents over A3, the first step's note; and
    // the beats it measures.
    void showsTheTunersReadingBesideTheStep() {
        QCOMPARE(window_->tunerText(), QString());
        std::optional<double> heard = 220.0 * std::exp2(3.0 / 1200.0);
        window_->setTunerReading([&] { return heard; });
        QCOMPARE(window_->tunerText(),
                 QStringLiteral("Stemmeapparatet: A3 +") + window_->locale().toString(3.0, 'f', 1) +
                     QStringLiteral(" cent fra målet (") +
                     window_->locale().toString(220.38, 'f', 2) + QStringLiteral(" Hz)"));
        // The beats it measures, beside the step's own: A3-A4, a pure octave.
        std::optional<double> beats = 0.04;
        window_->setTunerBeats([&] { return beats; });
        QVERIFY2(window_->tunerText().endsWith(QStringLiteral(" Hz); svævninger ") +
                                               window_->locale().toString(0.04, 'f', 2) +
                                               QStringLiteral(" i sekundet (mål ") +
                                               window_->locale().toString(0.0, 'f', 2) +
                                               QStringLiteral(")")),
                 qPrintable(window_->tunerText()));
        heard.reset();
        beats.reset();
        QTRY_COMPARE(window_->tunerText(), QStringLiteral("Stemmeapparatet hører ikke A3"));
        // The two notes heard beating while neither reads as A3: the beats
        // all the same.
        beats = 1.5;
        QTRY_COMPARE(window_->tunerText(), QStringLiteral("Stemmeapparatet hører ikke A3; "
                                                          "svævninger ") +
                                               window_->locale().toString(1.5, 'f', 2) +
                                               QStringLiteral(" i sekundet (mål ") +
                                               window_->locale().toString(0.0, 'f', 2) +
                                               QStringLiteral(")"));
        window_->setTunerBeats({});
        window_->setTunerReading({});
    }

    // The first step, A3 after A4, in equal temperament: "Hør målet" holds
    // the two notes at 220 and 440 Hz, "Hør rent" the same pure octave, in
    // the "Fuld" timbre at the session's volume; Esc ends it.
    void rowsSoundThroughTheOutput() {
        using Call = harmovik::testing::RecordingHeldChord::Call;
        QTableWidget *table = window_->findChild<QTableWidget *>("GuideTable");
        table->selectRow(0);
        QCOMPARE(player_->volume, session_.volume());
        QTest::mouseClick(window_->findChild<QPushButton *>("HearTarget"), Qt::LeftButton);
        QVERIFY(player_->held);
        QCOMPARE(player_->timbre, harmovik::Timbre::Full);
        QCOMPARE(player_->entries.back().call, Call::Start);
        const std::vector<double> target = player_->sounding();
        QCOMPARE(target.size(), std::size_t{2});
        QVERIFY(std::abs(target[0] - 220.0) < 1e-9 && std::abs(target[1] - 440.0) < 1e-9);

        QTest::mouseClick(window_->findChild<QPushButton *>("HearPure"), Qt::LeftButton);
        QCOMPARE(player_->entries.back().call, Call::Retune);
        QCOMPARE(player_->sounding(), target);

        QTest::keyClick(window_.get(), Qt::Key_Escape);
        QVERIFY(!player_->held);
        QCOMPARE(player_->entries.back().call, Call::Stop);
    }

    void savesCsvAndPdf() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString asked;
        window_->setSaveChooser(
            [&](const QString &caption, const QString &, const QString &suffix) {
                asked = caption;
                return folder.filePath(QStringLiteral("plan.") + suffix);
            });
        QTest::mouseClick(window_->findChild<QPushButton *>("SaveCsv"), Qt::LeftButton);
        QCOMPARE(asked, QStringLiteral("Gem som CSV"));
        QFile csv(folder.filePath(QStringLiteral("plan.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        QCOMPARE(lines.front(), QByteArray("kind,step,note,octave,reference,reference_octave,"
                                           "interval,note_hz,reference_hz,cents,deviation_cents,"
                                           "beats_hz,quality"));
        QCOMPARE(lines.size(), static_cast<qsizetype>(window_->rows().size()) + 2); // last empty
        QCOMPARE(lines[1], QByteArray("step,1,A,3,A,4,octave,220.000,440.000,1200.000,0.000,0.00,"
                                      "pure"));

        QTest::mouseClick(window_->findChild<QPushButton *>("SavePdf"), Qt::LeftButton);
        QCOMPARE(asked, QStringLiteral("Gem som PDF"));
        QFile pdf(folder.filePath(QStringLiteral("plan.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF-1."));
    }

private:
    QString number(double value) const { return window_->locale().toString(value, 'f', 2); }

    // The beats shown for the check named `pair` ("F3–A3").
    static QString beatsOf(QTableWidget *table, const char *pair) {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 2)->text() == QString::fromUtf8(pair))
                return table->item(row, 7)->text();
        return {};
    }

    // The player outlives the window that plays through it.
    std::unique_ptr<harmovik::testing::RecordingHeldChord> player_;
    harmovik::testing::WindowFixture<GuideWindow> shown_;
    harmovik::TuningSession &session_ = shown_.session;
    std::unique_ptr<GuideWindow> &window_ = shown_.window;
};

QTEST_MAIN(GuideWindowTest)
#include "guide_window_test.moc"
