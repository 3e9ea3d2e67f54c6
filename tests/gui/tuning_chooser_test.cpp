// The one tuning chooser and the one Scala file loader, on Qt's offscreen
// platform: each window's entries and captions, an empty store shown but
// never chosen (by a program, the keyboard or a store emptied under the
// choice), "Fra fil..." given back, the accessible name and value, and the
// loader's tuning or its Danish refusal.
#include "core/session.h"
#include "core/temperaments.h"
#include "gui/scala_file_loader.h"
#include "gui/tuning_chooser.h"
#include "support/window_fixture.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QtTest>

#include <filesystem>
#include <string>
#include <vector>

using harmovik::StoreId;
using harmovik::TuningChoice;
using harmovik::TuningChooser;
using harmovik::TuningSession;

Q_DECLARE_METATYPE(TuningChooser::Entries)

namespace {

QStringList captions(const QComboBox &box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

bool enabled(const QComboBox &box, int row) {
    return (box.model()->flags(box.model()->index(row, 0)) & Qt::ItemIsEnabled) != 0;
}

std::filesystem::path fixture(const char *name) {
    return std::filesystem::path(HARMOVIK_WINDOW_DATA) / name;
}

} // namespace

class TuningChooserTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        session_ = std::make_unique<TuningSession>();
        QVERIFY(session_->loadBuiltin("just-440"));
        QVERIFY(session_->saveStore(StoreId::One, "Min rene"));
        QVERIFY(session_->loadBuiltin("equal-440"));
    }

    // The first and last entries of each window's chooser, separators as
    // empty captions; the tunings by name between, equal temperament at 440
    // first, as the list of tunings has them.
    void entriesAndCaptions_data() {
        QTest::addColumn<TuningChooser::Entries>("entries");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("head");
        QTest::addColumn<QStringList>("tail");
        QTest::newRow("tuner and guide")
            << TuningChooser::Entries{} << QStringList{}
            << QStringList{"Arbejdsstemning", "Ligesvævende stemning, A = 440 Hz"} << QStringList{};
        QTest::newRow("listening")
            << TuningChooser::Entries{.stores = true, .files = true}
            << QStringList{"Ren stemning fra en fil"}
            << QStringList{"Arbejdsstemning", "Stemning 1: Min rene", "Stemning 2 (tom)", "",
                           "Ligesvævende stemning, A = 440 Hz"}
            << QStringList{"", "Fil: Ren stemning fra en fil", "Fra fil..."};
        QTest::newRow("intervals, compared with")
            << TuningChooser::Entries{.none = true, .working = false, .stores = true, .files = true}
            << QStringList{}
            << QStringList{"Ingen", "Stemning 1: Min rene", "Stemning 2 (tom)", "",
                           "Ligesvævende stemning, A = 440 Hz"}
            << QStringList{"", "Fra fil..."};
    }
    void entriesAndCaptions() {
        QFETCH(TuningChooser::Entries, entries);
        QFETCH(QStringList, files);
        QFETCH(QStringList, head);
        QFETCH(QStringList, tail);
        TuningChooser box(*session_, entries, QStringLiteral("Stemning"));
        box.setFileTitles({files.begin(), files.end()});
        const QStringList shown = captions(box);
        const qsizetype named = static_cast<qsizetype>(harmovik::TuningList().size());
        QCOMPARE(shown.size(), head.size() - 1 + named + tail.size());
        QCOMPARE(shown.mid(0, head.size()), head);
        QCOMPARE(shown.mid(shown.size() - tail.size()), tail);
        QVERIFY(shown.contains(QStringLiteral("Werckmeister III (1691), A = 415 Hz")));
        QCOMPARE(box.currentText(), head.front());
        // Every entry but the empty store and the separators can be chosen.
        for (int row = 0; row < box.count(); ++row)
            QCOMPARE(enabled(box, row),
                     shown[row] != QStringLiteral("Stemning 2 (tom)") && !shown[row].isEmpty());
    }

    // Made current by a program, the empty store is left at once and
    // nothing is chosen; the keyboard steps over it; setChoice refuses it.
    void anEmptyStoreIsNeverChosen() {
        TuningChooser box(*session_, {.stores = true, .files = true}, QStringLiteral("Stemning A"));
        QVERIFY(box.setChoice(TuningChoice::ofStore(StoreId::One)));
        QSignalSpy chosen(&box, &TuningChooser::chosen);
        box.setCurrentIndex(box.findText(QStringLiteral("Stemning 2 (tom)")));
        QCOMPARE(box.currentText(), QStringLiteral("Stemning 1: Min rene"));
        QCOMPARE(chosen.count(), 0);
        QVERIFY(!box.setChoice(TuningChoice::ofStore(StoreId::Two)));
        QCOMPARE(box.choice(), TuningChoice::ofStore(StoreId::One));

        QVERIFY(harmovik::testing::ShowExposed(box));
        QTest::keyClick(&box, Qt::Key_Down);
        QCOMPARE(box.currentText(), QStringLiteral("Ligesvævende stemning, A = 440 Hz"));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(box.choice(), TuningChoice::named("equal-440"));
        QTest::keyClick(&box, Qt::Key_Up);
        QCOMPARE(box.currentText(), QStringLiteral("Stemning 1: Min rene"));
        QCOMPARE(chosen.count(), 2);

        // Filled, the store can be chosen and shows its name.
        QVERIFY(session_->saveStore(StoreId::Two, "Anden"));
        box.refresh();
        QVERIFY(box.setChoice(TuningChoice::ofStore(StoreId::Two)));
        QCOMPARE(box.currentText(), QStringLiteral("Stemning 2: Anden"));
    }

    // A store emptied while chosen leaves the first entry chosen: the
    // working tuning, or nothing where "Ingen" comes first.
    void aChosenStoreEmptiedFallsBackToTheFirstEntry_data() {
        QTest::addColumn<TuningChooser::Entries>("entries");
        QTest::addColumn<TuningChoice>("fallback");
        QTest::newRow("listening")
            << TuningChooser::Entries{.stores = true, .files = true} << TuningChoice::working();
        QTest::newRow("compared with")
            << TuningChooser::Entries{.none = true, .working = false, .stores = true, .files = true}
            << TuningChoice::none();
    }
    void aChosenStoreEmptiedFallsBackToTheFirstEntry() {
        QFETCH(TuningChooser::Entries, entries);
        QFETCH(TuningChoice, fallback);
        TuningChooser box(*session_, entries, QStringLiteral("Stemning"));
        QVERIFY(box.setChoice(TuningChoice::ofStore(StoreId::One)));
        session_->clearStore(StoreId::One);
        box.refresh();
        QCOMPARE(box.choice(), fallback);
        QCOMPARE(box.itemText(box.findText(QStringLiteral("Stemning 1 (tom)"))),
                 QStringLiteral("Stemning 1 (tom)"));
    }

    // "Fra fil..." is told as chosen; the window gives it back when no file
    // was taken, or sets the file it read.
    void fromFileIsGivenBackOrBecomesTheFile() {
        TuningChooser box(*session_, {.stores = true, .files = true}, QStringLiteral("Stemning B"));
        box.setCurrentIndex(box.findText(QStringLiteral("Pytagoræisk stemning, A = 415 Hz")));
        QSignalSpy chosen(&box, &TuningChooser::chosen);
        box.setCurrentIndex(box.count() - 1);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(box.choice(), TuningChoice::openFile());
        box.restore();
        QCOMPARE(box.currentText(), QStringLiteral("Pytagoræisk stemning, A = 415 Hz"));

        box.setCurrentIndex(box.count() - 1);
        box.setFileTitles({QStringLiteral("Min fil")});
        QVERIFY(box.setChoice(TuningChoice::ofFile(0)));
        QCOMPARE(box.currentText(), QStringLiteral("Fil: Min fil"));
        QCOMPARE(box.itemText(box.count() - 1), QStringLiteral("Fra fil..."));
        QCOMPARE(chosen.count(), 2); // setting it is not a person's choice
    }

    // The box's Danish name, and the chosen caption as its accessible value,
    // following a choice.
    void accessibleNameAndValue() {
        TuningChooser box(*session_, {.stores = true, .files = true}, QStringLiteral("Stemning A"));
        QCOMPARE(box.accessibleName(), QStringLiteral("Stemning A"));
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(&box);
        QVERIFY(spoken);
        QCOMPARE(spoken->text(QAccessible::Value), QStringLiteral("Arbejdsstemning"));
        QVERIFY(box.setChoice(TuningChoice::ofStore(StoreId::One)));
        QCOMPARE(spoken->text(QAccessible::Value), QStringLiteral("Stemning 1: Min rene"));
    }

    // The loader: a scale with the mapping named beside it (C on 256 Hz), or
    // the refusal in Danish, naming the file and its line, never the core's
    // English.
    void theLoaderReadsAScaleAndItsMapping() {
        const std::vector<std::filesystem::path> paths{fixture("c256.kbm"), fixture("just.scl")};
        const harmovik::ScalaLoad load = harmovik::LoadScalaFiles(paths);
        QVERIFY2(load.loaded, qPrintable(load.refusal));
        QVERIFY(load.refusal.isEmpty());
        QCOMPARE(load.loaded->files.scale, fixture("just.scl"));
        QCOMPARE(load.loaded->files.mapping.value_or(""), fixture("c256.kbm"));
        QCOMPARE(load.loaded->tuning.middleOctave[0], 2560);
    }
    void theLoaderRefusesInDanish_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no number on the sixth pitch line")
            << QStringList{"bad-pitch.scl"} << "bad-pitch.scl, linje 9: 'abc' er ikke en tonehøjde";
        QTest::newRow("a mapping alone")
            << QStringList{"c256.kbm"}
            << "en tastaturafbildning (.kbm) kræver sin skala (.scl): åbn skalaen, eller begge "
               "sammen";
        QTest::newRow("missing") << QStringList{"ikke-her.scl"} << "ikke-her.scl";
    }
    void theLoaderRefusesInDanish() {
        QFETCH(QStringList, files);
        QFETCH(QString, refusal);
        std::vector<std::filesystem::path> paths;
        for (const QString &file : files)
            paths.push_back(fixture(file.toUtf8().constData()));
        const harmovik::ScalaLoad load = harmovik::LoadScalaFiles(paths);
        QVERIFY(!load.loaded);
        QVERIFY2(load.refusal.contains(refusal), qPrintable(load.refusal));
        for (const char *english : {"line", "is not", "needs", "No such file"})
            QVERIFY2(!load.refusal.contains(QLatin1String(english)), qPrintable(load.refusal));
    }

private:
    std::unique_ptr<TuningSession> session_;
};

QTEST_MAIN(TuningChooserTest)
#include "tuning_chooser_test.moc"
