// The program's tables and the guide window as a screen reader asks for
// them through QAccessible: every table answers a question about a cell
// or child it does not have without a null to trip over (Qt 6.4's AT-SPI
// bridge reads the cell it is given without checking it), and the guide's
// controls, steps and sound are told in Danish.
#include "core/session.h"
#include "gui/GuideWindow.h"
#include "gui/IntervalsWindow.h"
#include "support/recording_held_chord.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeView>
#include <QtTest>

#include <climits>
#include <memory>

using harmovik::TuningSession;
using harmovik::testing::RecordingHeldChord;

namespace {

QAccessibleInterface *Readable(QObject *object) {
    return QAccessible::queryAccessibleInterface(object);
}

// What a reader is given for each question outside the table: a valid
// cell of no place, with no text, or no child at all.
void CheckAnswersOutside(QAbstractItemView *view, const char *which) {
    QAccessibleInterface *table = Readable(view);
    QVERIFY2(table && table->tableInterface(), which);
    QAccessibleTableInterface *cells = table->tableInterface();
    const int rows = cells->rowCount();
    const int columns = cells->columnCount();
    const struct {
        int row;
        int column;
    } outside[] = {{-1, -1},           {-1, 0},      {0, -1},
                   {rows, 0},          {0, columns}, {rows, columns},
                   {INT_MAX, INT_MAX}, {INT_MIN, 0}};
    for (const auto &at : outside) {
        const QByteArray where = QByteArray(which) + " cell " + QByteArray::number(at.row) + "," +
                                 QByteArray::number(at.column);
        QAccessibleInterface *cell = cells->cellAt(at.row, at.column);
        QVERIFY2(cell && cell->isValid(), where.constData());
        QVERIFY2(cell->tableCellInterface(), where.constData());
        QCOMPARE(cell->tableCellInterface()->columnExtent(), 1);
        QCOMPARE(cell->tableCellInterface()->rowExtent(), 1);
        QVERIFY(cell->tableCellInterface()->columnHeaderCells().isEmpty());
        QVERIFY2(cell->text(QAccessible::Name).isEmpty(), where.constData());
        QCOMPARE(cell->parent(), table);
        QCOMPARE(table->indexOfChild(cell), -1);
        QVERIFY(!cells->isRowSelected(at.row) || (at.row >= 0 && at.row < rows));
        QVERIFY(cells->rowDescription(at.row).isEmpty() || (at.row >= 0 && at.row < rows));
    }
    QVERIFY2(!table->child(-1), which);
    QVERIFY2(!table->child(table->childCount()), which);
    QVERIFY2(!table->child(INT_MAX), which);
    QCOMPARE(table->indexOfChild(nullptr), -1);
    const QRect area = table->rect();
    QVERIFY2(!table->childAt(area.left() - 50, area.top() - 50), which);
    QVERIFY2(!table->childAt(area.right() + 50, area.bottom() + 50), which);
    // No current cell: no focus, never the cell at (-1, -1).
    view->selectionModel()->clearCurrentIndex();
    QVERIFY2(!table->focusChild(), which);
}

} // namespace

class AccessibleTablesTest : public QObject {
    Q_OBJECT

private slots:
    // The intervals table and its frozen note columns.
    void intervalTablesAnswerOutsideTheirCells() {
        TuningSession session;
        RecordingHeldChord player;
        harmovik::IntervalsWindow window(session, player);
        window.present();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (QTreeView *view : {window.table(), window.noteColumns()}) {
            QAccessibleInterface *table = Readable(view);
            QVERIFY(table->tableInterface());
            QVERIFY(table->tableInterface()->rowCount() > 0);
            // A cell that is there is Qt's own: the first row heads the
            // fifths.
            QAccessibleInterface *first = table->tableInterface()->cellAt(0, 0);
            QVERIFY(first && first->isValid());
            QCOMPARE(first->text(QAccessible::Name), QStringLiteral("Kvinter"));
            QCOMPARE(first->tableCellInterface()->rowIndex(), 0);
            QCOMPARE(first->parent(), table);
            QVERIFY(table->indexOfChild(first) >= 0);
            CheckAnswersOutside(view, qPrintable(view->accessibleName()));
        }
    }

    // The guide's steps, with rows and without any.
    void guideTableAnswersOutsideItsCells() {
        TuningSession session;
        RecordingHeldChord player;
        harmovik::GuideWindow window(session, player);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *view = window.findChild<QTableWidget *>(QStringLiteral("GuideTable"));
        QVERIFY(view);
        QAccessibleInterface *table = Readable(view);
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Trin og kontroller"));
        QCOMPARE(table->tableInterface()->rowCount(), view->rowCount());
        QCOMPARE(table->tableInterface()->cellAt(0, 0)->text(QAccessible::Name),
                 QStringLiteral("Trin: 1"));
        CheckAnswersOutside(view, "the guide's steps");
        view->setRowCount(0);
        QCOMPARE(table->tableInterface()->rowCount(), 0);
        CheckAnswersOutside(view, "the guide's steps, emptied");
    }

    // The guide's controls by their Danish names, its cells with their
    // columns and the notes the Danish way, and what sounds told.
    void guideSpeaksDanish() {
        TuningSession session;
        RecordingHeldChord player;
        harmovik::GuideWindow window(session, player);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(Readable(&window)->text(QAccessible::Name), QStringLiteral("Stemmevejledning"));
        auto *tuning = window.findChild<QComboBox *>(QStringLiteral("TuningBox"));
        QVERIFY(Readable(tuning)->text(QAccessible::Name).startsWith(QStringLiteral("Stemning, ")));
        auto *octave = window.findChild<QComboBox *>(QStringLiteral("OctaveBox"));
        QCOMPARE(Readable(octave)->text(QAccessible::Name),
                 QStringLiteral("Tempereringsoktav, F3\u2013F4"));
        const struct {
            const char *object;
            const char *name;
            const char *keys;
        } buttons[] = {{"HearTarget", "Hør målet", ""},
                       {"HearPure", "Hør rent", ""},
                       {"StopSound", "Stop", "Escape"},
                       {"SaveCsv", "Gem som CSV...", ""},
                       {"SavePdf", "Gem som PDF...", ""}};
        for (const auto &button : buttons) {
            auto *b = window.findChild<QPushButton *>(QString::fromLatin1(button.object));
            QVERIFY2(b, button.object);
            QCOMPARE(Readable(b)->text(QAccessible::Name), QString::fromUtf8(button.name));
            QCOMPARE(Readable(b)->text(QAccessible::Description), QString::fromUtf8(button.keys));
        }

        // Every cell is read with its column, the units spelt out; no note
        // by its signs. Equal temperament at 440: the first step of the F3
        // octave tunes A3 from A4.
        auto *view = window.findChild<QTableWidget *>(QStringLiteral("GuideTable"));
        QAccessibleTableInterface *cells = Readable(view)->tableInterface();
        const auto shown = [&window](double value, int decimals) {
            return window.locale().toString(value, 'f', decimals);
        };
        const QString firstRow[] = {QStringLiteral("Trin: 1"),
                                    QStringLiteral("Stem: A3"),
                                    QStringLiteral("Efter: A4"),
                                    QStringLiteral("Interval: oktav"),
                                    "Frekvens: " + shown(220.0, 3) + " hertz",
                                    "Størrelse: " + shown(1200.0, 3) + " cent",
                                    "Fra ren: " + shown(0.0, 3) + " cent",
                                    "Svævninger: " + shown(0.0, 2) + " i sekundet",
                                    QStringLiteral("Karakter: ren")};
        for (int column = 0; column < cells->columnCount(); ++column)
            QCOMPARE(cells->cellAt(0, column)->text(QAccessible::Name), firstRow[column]);
        for (int row = 0; row < cells->rowCount(); ++row)
            for (int column = 0; column < cells->columnCount(); ++column) {
                const QString name = cells->cellAt(row, column)->text(QAccessible::Name);
                QVERIFY2(!name.contains(QLatin1Char('#')) && !name.contains(QLatin1Char('/')),
                         qPrintable(name));
            }

        // What sounds is told as the buttons start and stop it; the notes
        // of the first step, spoken.
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
        auto *target = window.findChild<QPushButton *>(QStringLiteral("HearTarget"));
        target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(target->hasFocus());
        QCOMPARE(window.lastNotice(), QString());
        QTest::keyClick(target, Qt::Key_Space);
        QVERIFY(player.holding());
        const QString notes = window.lastNotice();
        QVERIFY2(notes.startsWith(QStringLiteral("Lyder nu: målet, ")), qPrintable(notes));
        QVERIFY2(!notes.contains(QLatin1Char('#')) && !notes.contains(QLatin1Char('/')),
                 qPrintable(notes));
        auto *pure = window.findChild<QPushButton *>(QStringLiteral("HearPure"));
        pure->setFocus(Qt::TabFocusReason);
        QTest::keyClick(pure, Qt::Key_Space);
        QCOMPARE(window.lastNotice(), QStringLiteral("Lyder nu: rent") +
                                          notes.mid(QStringLiteral("Lyder nu: målet").size()));
        QTest::keyClick(pure, Qt::Key_Escape);
        QVERIFY(!player.holding());
        QCOMPARE(window.lastNotice(), QStringLiteral("Lyder nu: intet"));
    }
};

QTEST_MAIN(AccessibleTablesTest)
#include "accessible_tables_test.moc"
