// "Intervaller og svævninger" driven as a user drives it, on Qt's offscreen
// platform: it follows the session, compares with a second tuning, sorts by
// a column's value, holds a row, and saves through Qt's own file dialog.
// Its sound goes to a recorder, so nothing sounds here; intervals_sound_test
// listens to it.
#include "core/intervals.h"
#include "core/scala.h"
#include "core/session.h"
#include "gui/IntervalsWindow.h"
#include "gui/interval_table_model.h"
#include "gui/temperament_wheel.h"
#include "gui/temperament_wheel_widget.h"
#include "support/locale_text.h"
#include "support/recording_held_chord.h"
#include "support/window_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>

using namespace harmovik;
using harmovik::testing::local;
using harmovik::testing::WindowFixture;

namespace {

// Runs `act` once a widget of type T is the active modal one (a dialog's
// exec() blocks the test until it is answered).
template <class T> void whenModal(std::function<void(T *)> act) {
    auto poll = std::make_shared<std::function<void()>>();
    const QDeadlineTimer deadline(10000);
    *poll = [act, poll, deadline] {
        auto *widget = qobject_cast<T *>(QApplication::activeModalWidget());
        if (widget && widget->isVisible()) {
            act(widget);
            *poll = nullptr;
            return;
        }
        if (deadline.hasExpired()) {
            qWarning("no modal %s appeared", T::staticMetaObject.className());
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(10, qApp, *poll);
    };
    QTimer::singleShot(0, qApp, *poll);
}

// In Qt's own file dialog: goes to the folder of `path` (as a click in its
// list of folders would), then types the name and presses Enter.
void typeFileName(QFileDialog *dialog, const QString &path) {
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit) {
        qWarning("the file dialog has no name box: not Qt's own dialog");
        dialog->reject();
        return;
    }
    const QFileInfo target(path);
    dialog->setDirectory(target.dir());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, target.fileName());
    QTest::keyClick(edit, Qt::Key_Return);
}

void pressButton(QMessageBox *box, QMessageBox::StandardButton which) {
    QAbstractButton *button = box->button(which);
    if (!button) {
        box->reject();
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QModelIndex groupIndex(const QTreeView *table, int group) {
    return table->model()->index(group, 0);
}

QModelIndex cell(const QTreeView *table, int group, int row, IntervalColumn column) {
    return table->model()->index(row, static_cast<int>(column), groupIndex(table, group));
}

// The row of the interval from `lowerPitchClass` as the table shows it now.
int rowOf(const QTreeView *table, int group, int lowerPitchClass) {
    const QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(groupIndex(table, group)); ++row)
        if (cell(table, group, row, IntervalColumn::LowerNote).data(kLowerPitchClassRole).toInt() ==
            lowerPitchClass)
            return row;
    return -1;
}

QString cellText(const QTreeView *table, IntervalKind kind, int lowerPitchClass,
                 IntervalColumn column) {
    const int group = static_cast<int>(kind);
    return cell(table, group, rowOf(table, group, lowerPitchClass), column).data().toString();
}

// A click on the middle of a row's cell, as the mouse gives it.
void clickRow(QTreeView *table, IntervalKind kind, int lowerPitchClass) {
    const int group = static_cast<int>(kind);
    const QModelIndex index =
        cell(table, group, rowOf(table, group, lowerPitchClass), IntervalColumn::Cents);
    table->scrollTo(index);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
}

// Opens a box, types the start of an entry to find it, and takes it with
// Enter.
void choose(QComboBox *box, const QString &text) {
    QVERIFY2(box->findText(text) >= 0, qPrintable(text));
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    // A new search, as after a pause: not the end of the last one typed.
    view->keyboardSearch(QString());
    QTest::keyClicks(view, text);
    QCOMPARE(view->currentIndex().data().toString(), text);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
}

void chooseCompare(IntervalsWindow &window, const QString &text) {
    choose(window.compareBox(), text);
}

// The lower notes of a group's rows, top to bottom, as the table shows them.
QStringList lowerNotes(const QTreeView *table, int group) {
    QStringList notes;
    for (int row = 0; row < table->model()->rowCount(groupIndex(table, group)); ++row)
        notes << cell(table, group, row, IntervalColumn::LowerNote).data().toString();
    return notes;
}

// A column of `table` lies wholly inside its viewport, as wide as its
// header's caption and its widest cell need.
bool wholeInView(const QTreeView *table, int column) {
    const QHeaderView *header = table->header();
    const int left = header->sectionViewportPosition(column);
    return !table->isColumnHidden(column) && left >= 0 &&
           left + header->sectionSize(column) <= table->viewport()->width() &&
           header->sectionSize(column) >= header->sectionSizeHint(column) &&
           header->sectionSize(column) >=
               static_cast<const QAbstractItemView *>(table)->sizeHintForColumn(column);
}

// Pixels of the wheel in exactly `colour`: the inside of its filled marks.
int pixelsOf(QWidget *wheel, const QColor &colour) {
    const QImage image = wheel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += QColor(image.pixel(x, y)) == colour;
    return count;
}

bool comparedColumnsShown(const QTreeView *table) {
    for (int column = kFirstComparedColumn; column < kIntervalColumnCount; ++column)
        if (table->isColumnHidden(column))
            return false;
    return true;
}

char separator() {
    return harmovik::testing::expectedSeparator();
}

// The one-octave tuning of the quarter-comma meantone file, read as the main
// window would hand it to the session.
ScalaTuning meantoneFile() {
    const QString path = QStringLiteral(HARMOVIK_THEORY_DATA "/meantone-quarter.scl");
    return ReadScalaTuning({"meantone-quarter.scl", fileBytes(path).toStdString()}, std::nullopt);
}

enum class Change { BoxCommit, Preset, StoreRecall, ConcertPitch, OpenedFile };

} // namespace

const QStringList kChromatic = {"C",     "C#/Db", "D",     "D#/Eb", "E",     "F",
                                "F#/Gb", "G",     "G#/Ab", "A",     "A#/Bb", "H"};
const QStringList kAroundTheCircle = {"C",     "G",     "D",     "A",     "E",     "H",
                                      "F#/Gb", "C#/Db", "G#/Ab", "D#/Eb", "A#/Bb", "F"};

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(IntervalKind)
Q_DECLARE_METATYPE(IntervalColumn)

class IntervalsWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<harmovik::testing::RecordingHeldChord> player;
    QTemporaryDir folder;

private slots:
    void initTestCase() {
        harmovik::testing::verifyRegisteredLocale();
        QVERIFY(folder.isValid());
        player = std::make_unique<harmovik::testing::RecordingHeldChord>();
    }

    void opensAsATopLevelWindowWithDanishNames() {
        QWidget owner; // made first, so that its child window goes before it
        WindowFixture<IntervalsWindow> opened;
        QVERIFY(opened.open(*player, &owner));
        IntervalsWindow &window = *opened.window;
        QVERIFY(window.isWindow());
        QVERIFY(!window.isModal());
        QCOMPARE(window.windowTitle(), QStringLiteral("Intervaller og svævninger"));
        for (QWidget *control : std::initializer_list<QWidget *>{
                 window.table(), window.compareBox(), window.wheel(), window.tuningLine(),
                 window.statusLine(), window.orderBox(), window.noteColumns()})
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
        const QTreeView *table = window.table();
        QCOMPARE(groupIndex(table, 0).data().toString(), QStringLiteral("Kvinter"));
        QCOMPARE(groupIndex(table, 1).data().toString(), QStringLiteral("Store tertser"));
        QCOMPARE(groupIndex(table, 2).data().toString(), QStringLiteral("Små tertser"));
        // Equal temperament at 440, its published values: C-G is 261.63 to
        // 392.00 Hz (261.626, 391.995), 700.00 cents, 1.955 narrow, and beats
        // |3 * 261.626 - 2 * 391.995| = 0.89 times a second.
        QCOMPARE(cellText(table, IntervalKind::Fifth, 0, IntervalColumn::UpperNote),
                 QStringLiteral("G"));
        QCOMPARE(cellText(table, IntervalKind::Fifth, 0, IntervalColumn::LowerHz),
                 local(QStringLiteral("261.63")));
        QCOMPARE(cellText(table, IntervalKind::Fifth, 0, IntervalColumn::UpperHz),
                 local(QStringLiteral("392.00")));
        QCOMPARE(cellText(table, IntervalKind::Fifth, 0, IntervalColumn::Cents),
                 local(QStringLiteral("700.00")));
        QCOMPARE(cellText(table, IntervalKind::Fifth, 0, IntervalColumn::Deviation),
                 local(QStringLiteral("-1.96")));
        QCOMPARE(cellText(table, IntervalKind::Fifth, 0, IntervalColumn::Beats),
                 local(QStringLiteral("0.89")));
        // H-F# reaches the F# above: 493.88 to 739.99 Hz.
        QCOMPARE(cellText(table, IntervalKind::Fifth, 11, IntervalColumn::UpperHz),
                 local(QStringLiteral("739.99")));
        QVERIFY(!comparedColumnsShown(table));
        QCOMPARE(window.tuningLine()->text(), QStringLiteral("Stemning: Ligesvævende stemning"));

        // The wheel grows with the window.
        const QSize before = window.wheel()->size();
        window.resize(window.size() + QSize(400, 300));
        QTRY_VERIFY(window.wheel()->width() > before.width() &&
                    window.wheel()->height() > before.height());
    }

    // The window opens within a 1024 x 768 screen with every column of the
    // working tuning in view beside the wheel, and it can be made smaller
    // and larger.
    void opensWithEveryColumnInViewOnASmallScreen() {
        WindowFixture<IntervalsWindow> opened;
        QVERIFY(opened.open(*player));
        IntervalsWindow &window = *opened.window;
        const QRect frame = window.frameGeometry();
        QVERIFY2(frame.width() <= 1024 && frame.height() <= 768,
                 qPrintable(QStringLiteral("%1 x %2").arg(frame.width()).arg(frame.height())));
        QTreeView *table = window.table();
        for (int column = 0; column < kFirstComparedColumn; ++column)
            QVERIFY2(wholeInView(table, column),
                     qPrintable(table->model()->headerData(column, Qt::Horizontal).toString()));
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        QVERIFY(window.rect().contains(table->geometry()));
        QVERIFY(window.rect().contains(window.wheel()->geometry()));
        QVERIFY(window.wheel()->width() >= 250);

        QVERIFY(window.minimumSize().width() < window.width());
        window.resize(900, 560);
        QTRY_COMPARE(window.size(), QSize(900, 560));
        window.resize(1400, 900);
        QTRY_COMPARE(window.size(), QSize(1400, 900));
    }

    // A long name does not widen the window: it is cut in its title, so
    // that the concert pitch stays in view, and is whole in the tool tip.
    void aLongNameIsCutNotLetWidenTheWindow() {
        WindowFixture<IntervalsWindow> opened;
        TuningSession &session = opened.session;
        const ScalaTuning tuning = meantoneFile();
        const QString title =
            QStringLiteral("Meget lang stemning ") + QString(200, QLatin1Char('M'));
        session.takeScalaTuning(tuning.middleOctave, title.toStdString(),
                                ScalaFileOrigin{"lang.scl", {}, {}, {}});
        session.setConcertPitch(4425);
        QVERIFY(opened.open(*player));
        IntervalsWindow &window = *opened.window;
        QVERIFY(window.frameGeometry().width() <= 1024);
        const QString pitch = local(QStringLiteral("(A = 442.5 Hz)"));
        const QLabel *line = window.tuningLine();
        QTRY_VERIFY2(line->text().endsWith(QChar(0x2026) + QLatin1Char(' ') + pitch),
                     qPrintable(line->text()));
        QVERIFY(line->text().startsWith(QStringLiteral("Stemning: Meget lang stemning M")));
        QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());
        QVERIFY(line->toolTip().contains(title));

        // Given the room, the whole name shows.
        window.resize(4000, 700);
        QTRY_COMPARE(line->text(), QStringLiteral("Stemning: ") + title + QLatin1Char(' ') + pitch);
    }

    // With a compared tuning the table scrolls sideways; the note columns
    // stay over its left edge, row beside row, and take clicks and sorts.
    void noteColumnsStayInViewWhileTheComparisonScrolls() {
        WindowFixture<IntervalsWindow> opened;
        QVERIFY(opened.open(*player));
        IntervalsWindow &window = *opened.window;
        chooseCompare(window, QStringLiteral("Werckmeister III (1691), A = 440 Hz"));
        QTRY_VERIFY(!window.comparedName().isEmpty());
        QTreeView *table = window.table();
        QTreeView *notes = window.noteColumns();
        QTRY_VERIFY(table->horizontalScrollBar()->maximum() > 0);

        table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        QTRY_COMPARE(notes->verticalScrollBar()->value(), table->verticalScrollBar()->value());
        QVERIFY(wholeInView(table, kIntervalColumnCount - 1));
        QVERIFY(notes->isVisible());
        const int noteWidth = table->columnWidth(0) + table->columnWidth(1);
        QCOMPARE(notes->geometry(), QRect(table->frameWidth(), table->frameWidth(), noteWidth,
                                          table->header()->height() + table->viewport()->height()));
        QCOMPARE(notes->header()->sectionSize(0), table->columnWidth(0));
        for (int column = kNoteColumnCount; column < kIntervalColumnCount; ++column)
            QVERIFY(notes->isColumnHidden(column));

        // The last minor third, H-D, beside its own row.
        const QModelIndex last = cell(table, 2, 11, IntervalColumn::LowerNote);
        QCOMPARE(last.data().toString(), QStringLiteral("H"));
        const QRect inNotes = notes->visualRect(last);
        QVERIFY(notes->viewport()->rect().contains(inNotes));
        QCOMPARE(
            inNotes.top(),
            table->visualRect(last.siblingAtColumn(static_cast<int>(IntervalColumn::Cents))).top());

        // A click on the note holds that interval.
        QTest::mouseClick(notes->viewport(), Qt::LeftButton, {}, inNotes.center());
        QCOMPARE(window.held(),
                 std::optional(IntervalsWindow::HeldInterval{IntervalKind::MinorThird, 11}));
        QCOMPARE(table->currentIndex().data(kLowerPitchClassRole).toInt(), 11);
        window.stopInterval();
        // Neither that nor a step up with the keyboard scrolls the compared
        // columns away.
        const int scrolled = table->horizontalScrollBar()->maximum();
        QCOMPARE(table->horizontalScrollBar()->value(), scrolled);
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Up);
        QCOMPARE(table->currentIndex().data(kLowerPitchClassRole).toInt(), 10);
        QCOMPARE(table->horizontalScrollBar()->value(), scrolled);

        // A click on "Øvre tone" there sorts the table by it.
        const QPoint upper(notes->header()->sectionViewportPosition(1) +
                               notes->header()->sectionSize(1) / 2,
                           notes->header()->height() / 2);
        QTest::mouseClick(notes->header()->viewport(), Qt::LeftButton, {}, upper);
        QCOMPARE(table->header()->sortIndicatorSection(), 1);
        QCOMPARE(table->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(notes->header()->sortIndicatorSection(), 1);
        QTest::mouseClick(notes->header()->viewport(), Qt::LeftButton, {}, upper);
        QCOMPARE(table->header()->sortIndicatorOrder(), Qt::DescendingOrder);
        // The fifth reaching highest, H-F# of the octave above, comes first.
        QCOMPARE(cell(table, 0, 0, IntervalColumn::LowerNote).data().toString(),
                 QStringLiteral("H"));
    }

    // "Forskel (cent)": how much larger the compared tuning's interval is.
    // Werckmeister III's C-E, 390.2 cents, is 9.8 cents smaller than equal
    // temperament's 400.0; equal temperament's is 13.8 larger than the
    // just C-E (386.3 cents, 13.7 from pure by their definitions, 0.1 more
    // from the tenths of the table).
    void theDifferenceColumnComparesTheSizes_data() {
        QTest::addColumn<IntervalKind>("kind");
        QTest::addColumn<int>("lower");
        QTest::addColumn<QString>("expected"); // with a point
        QTest::addColumn<QString>("working");
        QTest::addColumn<QString>("entry");
        QTest::newRow("smaller") << IntervalKind::MajorThird << 0 << "-9.8"
                                 << "equal-440"
                                 << "Werckmeister III (1691), A = 440 Hz";
        QTest::newRow("larger") << IntervalKind::MajorThird << 0 << "+13.8"
                                << "just-440"
                                << "Ligesvævende stemning, A = 440 Hz";
    }
    void theDifferenceColumnComparesTheSizes() {
        QFETCH(IntervalKind, kind);
        QFETCH(int, lower);
        QFETCH(QString, expected);
        QFETCH(QString, working);
        QFETCH(QString, entry);
        WindowFixture<IntervalsWindow> opened;
        TuningSession &session = opened.session;
        QVERIFY(session.loadBuiltin(working.toStdString()));
        QVERIFY(opened.open(*player));
        IntervalsWindow &window = *opened.window;
        QTreeView *table = window.table();
        const int difference = static_cast<int>(IntervalColumn::CentsDifference);
        QVERIFY(table->isColumnHidden(difference));

        chooseCompare(window, entry);
        QTRY_VERIFY(!window.comparedName().isEmpty());
        QVERIFY(!table->isColumnHidden(difference));
        const QAbstractItemModel *model = table->model();
        QCOMPARE(model->headerData(difference, Qt::Horizontal).toString(),
                 QStringLiteral("Forskel\n(cent)"));
        QCOMPARE(model->headerData(static_cast<int>(IntervalColumn::ComparedCents), Qt::Horizontal)
                     .toString(),
                 QStringLiteral("Sml. størrelse\n(cent)"));
        QCOMPARE(cellText(table, kind, lower, IntervalColumn::CentsDifference), local(expected));

        // A note without a frequency has no size to compare.
        session.commitBoxText(4, "0", separator());
        QCOMPARE(cellText(table, IntervalKind::MajorThird, 0, IntervalColumn::CentsDifference),
                 QStringLiteral("–"));
    }

    // "Rækkefølge": the rows of every group chromatic or around the circle
    // of fifths; the chosen interval stays chosen, and a sort by a column
    // gives way to the chosen order.
    void theOrderBoxOrdersTheRows() {
        WindowFixture<IntervalsWindow> opened;
        QVERIFY(opened.open(*player));
        IntervalsWindow &window = *opened.window;
        QTreeView *table = window.table();
        QCOMPARE(window.orderBox()->currentText(), QStringLiteral("Kromatisk"));
        QCOMPARE(window.orderBox()->accessibleName(), QStringLiteral("Rækkefølge"));
        for (int group = 0; group < 3; ++group)
            QCOMPARE(lowerNotes(table, group), kChromatic);

        // G-D chosen, then the table sorted by the deviation.
        table->setCurrentIndex(cell(table, 0, 7, IntervalColumn::Cents));
        table->sortByColumn(static_cast<int>(IntervalColumn::Deviation), Qt::DescendingOrder);

        choose(window.orderBox(), QStringLiteral("Kvintcirklen"));
        QCOMPARE(table->header()->sortIndicatorSection(), -1);
        for (int group = 0; group < 3; ++group)
            QCOMPARE(lowerNotes(table, group), kAroundTheCircle);
        QCOMPARE(cellText(table, IntervalKind::Fifth, 7, IntervalColumn::UpperNote),
                 QStringLiteral("D"));
        QCOMPARE(table->currentIndex().data(kLowerPitchClassRole).toInt(), 7);
        QCOMPARE(table->currentIndex().row(), 1);

        // The second row of the fifths is now G-D, and a click holds it.
        const QModelIndex second = cell(table, 0, 1, IntervalColumn::Cents);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(second).center());
        QCOMPARE(window.held(),
                 std::optional(IntervalsWindow::HeldInterval{IntervalKind::Fifth, 7}));
        window.stopInterval();

        choose(window.orderBox(), QStringLiteral("Kromatisk"));
        for (int group = 0; group < 3; ++group)
            QCOMPARE(lowerNotes(table, group), kChromatic);
        QCOMPARE(table->currentIndex().row(), 7);
    }

    void followsTheSession_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<IntervalKind>("kind");
        QTest::addColumn<int>("lower");
        QTest::addColumn<IntervalColumn>("column");
        QTest::addColumn<QString>("expected"); // with a point
        QTest::addColumn<QString>("name");
        // G committed as 400 Hz above equal temperament's published C of
        // 261.626 Hz: 1200 * log2(400 / 261.626) = 734.995 cents, 33.04 wide,
        // |3 * 261.626 - 2 * 400| = 15.12 beats.
        QTest::newRow("box commit, deviation") << Change::BoxCommit << IntervalKind::Fifth << 0
                                               << IntervalColumn::Deviation << "+33.04"
                                               << "Ligesvævende stemning";
        QTest::newRow("box commit, beats")
            << Change::BoxCommit << IntervalKind::Fifth << 0 << IntervalColumn::Beats << "15.12"
            << "Ligesvævende stemning";
        // "Ren" at 440 puts A 1.968 cents above 5/3 of its C, the minor third
        // A-C that much narrow.
        QTest::newRow("preset") << Change::Preset << IntervalKind::MinorThird << 9
                                << IntervalColumn::Deviation << "-1.97"
                                << "Ren stemning";
        QTest::newRow("store recall") << Change::StoreRecall << IntervalKind::MinorThird << 9
                                      << IntervalColumn::Deviation << "-1.97"
                                      << "Min rene";
        QTest::newRow("concert pitch") << Change::ConcertPitch << IntervalKind::Fifth << 9
                                       << IntervalColumn::LowerHz << "442.00"
                                       << "Ligesvævende stemning (A = 442 Hz)";
        // The file's C lies 889.735 cents below A = 440: 263.181 Hz, its E
        // 386.314 cents above that, 328.977 Hz.
        QTest::newRow("opened file") << Change::OpenedFile << IntervalKind::MajorThird << 0
                                     << IntervalColumn::UpperHz << "328.98"
                                     << "Quarter-comma meantone";
    }
    void followsTheSession() {
        QFETCH(Change, change);
        QFETCH(IntervalKind, kind);
        QFETCH(int, lower);
        QFETCH(IntervalColumn, column);
        QFETCH(QString, expected);
        QFETCH(QString, name);

        WindowFixture<IntervalsWindow> opened;
        TuningSession &session = opened.session;
        QVERIFY(opened.open(*player));
        IntervalsWindow &window = *opened.window;
        switch (change) {
        case Change::BoxCommit:
            session.commitBoxText(7, local(QStringLiteral("400")).toStdString(), separator());
            break;
        case Change::Preset:
            QVERIFY(session.loadBuiltin("just-440"));
            break;
        case Change::StoreRecall:
            QVERIFY(session.loadBuiltin("just-440"));
            QVERIFY(session.saveStore(StoreId::One, "Min rene"));
            QVERIFY(session.loadBuiltin("equal-440"));
            QVERIFY(session.recallStore(StoreId::One));
            break;
        case Change::ConcertPitch:
            session.setConcertPitch(4420);
            break;
        case Change::OpenedFile: {
            const ScalaTuning tuning = meantoneFile();
            session.takeScalaTuning(tuning.middleOctave, tuning.exact, tuning.name,
                                    ScalaFileOrigin{"meantone-quarter.scl", {}, {}, {}});
            break;
        }
        }
        QString shown = local(expected);
        QCOMPARE(cellText(window.table(), kind, lower, column), shown);
        QCOMPARE(window.tuningLine()->text(), QStringLiteral("Stemning: ") + local(name));
        // The wheel shows the same tuning, under the same name.
        QCOMPARE(window.wheel()->tuning().name, local(name));
        const Interval &onWheel = FindInterval(window.wheel()->tuning().intervals, kind, lower);
        QCOMPARE(onWheel.lower, ExactFrequency(session.exactPitches(), lower));
        QCOMPARE(onWheel.upper,
                 ExactFrequency(session.exactPitches(), lower + IntervalSemitones(kind)));
        if (column == IntervalColumn::Deviation)
            QCOMPARE(
                *onWheel.deviationCents,
                *FindInterval(TuningIntervals(session.exactPitches()), kind, lower).deviationCents);
    }

    void compareAddsColumnsAndMarks_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<IntervalKind>("kind");
        QTest::addColumn<int>("lower");
        QTest::addColumn<IntervalColumn>("column");
        QTest::addColumn<QString>("expected"); // with a point
        // The tabulated Pythagorean tuning narrows F-C (3480 to 5214 tenths)
        // by 1.991 cents.
        QTest::newRow("built-in") << "Pytagoræisk stemning, A = 440 Hz"
                                  << "Pytagoræisk stemning, A = 440 Hz" << IntervalKind::Fifth << 5
                                  << IntervalColumn::ComparedDeviation << "-1.99";
        // Werckmeister III at 440: C 263.4, E 330.0 Hz, the third
        // 1200 * log2(3300 / 2634) - 386.314 = +3.939 cents.
        QTest::newRow("historical")
            << "Werckmeister III (1691), A = 440 Hz"
            << "Werckmeister III (1691), A = 440 Hz" << IntervalKind::MajorThird << 0
            << IntervalColumn::ComparedDeviation << "+3.91";
        QTest::newRow("store") << "Stemning 2: Min rene"
                               << "Min rene" << IntervalKind::MinorThird << 9
                               << IntervalColumn::ComparedDeviation << "-1.97";
        // The meantone file's pure third C-E, 2632 to 3290 tenths: 386.3
        // cents, no beats.
        QTest::newRow("Scala file, size") << "Fra fil..."
                                          << "Quarter-comma meantone" << IntervalKind::MajorThird
                                          << 0 << IntervalColumn::ComparedCents << "386.31";
        QTest::newRow("Scala file, beats") << "Fra fil..."
                                           << "Quarter-comma meantone" << IntervalKind::MajorThird
                                           << 0 << IntervalColumn::ComparedBeats << "0.00";
    }
    void compareAddsColumnsAndMarks() {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QFETCH(IntervalKind, kind);
        QFETCH(int, lower);
        QFETCH(IntervalColumn, column);
        QFETCH(QString, expected);

        WindowFixture<IntervalsWindow> opened;
        TuningSession &session = opened.session;
        QVERIFY(session.loadBuiltin("just-440"));
        QVERIFY(session.saveStore(StoreId::Two, "Min rene"));
        QVERIFY(session.loadBuiltin("equal-440"));
        QVERIFY(opened.open(*player));
        IntervalsWindow &window = *opened.window;
        const QColor second = WheelTuningColour(window.wheel()->palette(), true);
        QCOMPARE(pixelsOf(window.wheel(), second), 0);

        if (entry == QStringLiteral("Fra fil..."))
            whenModal<QFileDialog>([](QFileDialog *dialog) {
                typeFileName(dialog, QStringLiteral(HARMOVIK_THEORY_DATA "/meantone-quarter.scl"));
            });
        chooseCompare(window, entry);

        QTRY_COMPARE(window.comparedName(), name);
        QVERIFY(comparedColumnsShown(window.table()));
        QCOMPARE(cellText(window.table(), kind, lower, column), local(expected));
        // The working tuning's own columns stay as they were.
        QCOMPARE(cellText(window.table(), IntervalKind::Fifth, 0, IntervalColumn::Deviation),
                 local(QStringLiteral("-1.96")));
        QVERIFY(window.wheel()->compared().has_value());
        QCOMPARE(window.wheel()->compared()->name, name);
        QVERIFY(pixelsOf(window.wheel(), second) > 50);

        chooseCompare(window, QStringLiteral("Ingen"));
        QTRY_VERIFY(window.comparedName().isEmpty());
        QVERIFY(!comparedColumnsShown(window.table()));
        QVERIFY(!window.wheel()->compared().has_value());
        QCOMPARE(pixelsOf(window.wheel(), second), 0);

        // The file once chosen stays in the list, and comes back from it.
        if (entry == QStringLiteral("Fra fil...")) {
            chooseCompare(window, QStringLiteral("Fil: ") + name);
            QTRY_COMPARE(window.comparedName(), name);
            QCOMPARE(cellText(window.table(), kind, lower, column), local(expected));
        }
    }

    // A compared store that is cleared leaves nothing to compare with; one
    // that is refilled shows its new tuning.
    void aComparedStoreFollowsWhatItHolds() {
        WindowFixture<IntervalsWindow> opened;
        TuningSession &session = opened.session;
        QVERIFY(session.loadBuiltin("just-440"));
        QVERIFY(session.saveStore(StoreId::One, "Min rene"));
        QVERIFY(opened.open(*player));
        IntervalsWindow &window = *opened.window;
        chooseCompare(window, QStringLiteral("Stemning 1: Min rene"));
        QTRY_COMPARE(window.comparedName(), QStringLiteral("Min rene"));

        session.clearStore(StoreId::One);
        QVERIFY(window.comparedName().isEmpty());
        QVERIFY(!comparedColumnsShown(window.table()));
        QCOMPARE(window.compareBox()->currentText(), QStringLiteral("Ingen"));
        QVERIFY(window.compareBox()->findText(QStringLiteral("Stemning 1 (tom)")) >= 0);
    }

    void sortsByTheNumbers_data() {
        QTest::addColumn<bool>("lowC"); // C committed as 95 Hz
        QTest::addColumn<int>("group");
        QTest::addColumn<IntervalColumn>("column");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // As text "95.0" would sort after "493.9".
        QTest::newRow("lower Hz ascending")
            << true << 0 << IntervalColumn::LowerHz << Qt::AscendingOrder << "C"
            << "H";
        QTest::newRow("lower Hz descending")
            << true << 0 << IntervalColumn::LowerHz << Qt::DescendingOrder << "H"
            << "C";
        // Equal temperament's fifths are all 1.955 cents narrow; with C at
        // 95 Hz F-C (to 190 Hz) is the narrowest by far and C-G the widest.
        QTest::newRow("deviation ascending")
            << true << 0 << IntervalColumn::Deviation << Qt::AscendingOrder << "F"
            << "C";
        // With C at 95 Hz the minor thirds beat from 15.2 (C#-E) to
        // |6 * 440.0 - 5 * 190.0| = 1690 (A-C) times a second; as text
        // "985.50" (C-D#) would be last.
        QTest::newRow("beats ascending")
            << true << 2 << IntervalColumn::Beats << Qt::AscendingOrder << "C#/Db"
            << "A";
    }
    void sortsByTheNumbers() {
        QFETCH(bool, lowC);
        QFETCH(int, group);
        QFETCH(IntervalColumn, column);
        QFETCH(Qt::SortOrder, order);
        QFETCH(QString, first);
        QFETCH(QString, last);

        WindowFixture<IntervalsWindow> opened;
        TuningSession &session = opened.session;
        if (lowC)
            session.commitBoxText(0, "95", separator());
        QVERIFY(opened.open(*player));
        IntervalsWindow &window = *opened.window;
        QTreeView *table = window.table();
        QHeaderView *header = table->header();
        const int section = static_cast<int>(column);
        for (int clicks = 0; clicks < 3 && !(header->sortIndicatorSection() == section &&
                                             header->sortIndicatorOrder() == order);
             ++clicks) {
            const QPoint middle(header->sectionViewportPosition(section) +
                                    header->sectionSize(section) / 2,
                                header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
        }
        QCOMPARE(header->sortIndicatorSection(), section);
        QCOMPARE(header->sortIndicatorOrder(), order);

        QCOMPARE(cell(table, group, 0, IntervalColumn::LowerNote).data().toString(), first);
        QCOMPARE(cell(table, group, 11, IntervalColumn::LowerNote).data().toString(), last);
        // The groups keep their order.
        QCOMPARE(groupIndex(table, 0).data().toString(), QStringLiteral("Kvinter"));
        QCOMPARE(groupIndex(table, 2).data().toString(), QStringLiteral("Små tertser"));
        // A change to the tuning is sorted in: C moved to the top of the
        // range puts its intervals at the other end.
        if (column == IntervalColumn::LowerHz) {
            session.commitBoxText(0, "495", separator());
            QCOMPARE(
                cell(table, group, order == Qt::AscendingOrder ? 11 : 0, IntervalColumn::LowerNote)
                    .data()
                    .toString(),
                QStringLiteral("C"));
        }
    }

    // Light and dark themes: a cell stays readable however strongly it is
    // shaded, a pure interval is not shaded, and a larger deviation is
    // shaded more.
    void deviationsAreShadedReadably_data() {
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << QColor(255, 255, 255) << QColor(0, 0, 0);
        QTest::newRow("dark") << QColor(30, 30, 30) << QColor(230, 230, 230);
    }
    void deviationsAreShadedReadably() {
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        QPalette palette;
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, text);
        const auto luminance = [](const QColor &c) {
            const auto lin = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
        };
        const auto distance = [&](const QColor &c) {
            return std::abs(c.red() - base.red()) + std::abs(c.green() - base.green()) +
                   std::abs(c.blue() - base.blue());
        };
        QCOMPARE(DeviationColours(0.0, palette).background, base);
        QCOMPARE(DeviationColours(-0.3, palette).background, base);
        int previous = 0;
        for (double cents : {-1.8, 5.4, 13.7, -23.5, 35.7}) {
            const CellColours colours = DeviationColours(cents, palette);
            const double a = luminance(colours.background);
            const double b = luminance(colours.text);
            const double contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
            QVERIFY2(contrast >= 4.5, qPrintable(QString::number(cents)));
            QVERIFY2(distance(colours.background) >= previous, qPrintable(QString::number(cents)));
            previous = distance(colours.background);
        }
        QVERIFY(DeviationColours(-23.5, palette).background !=
                DeviationColours(-1.8, palette).background);
        QCOMPARE(DeviationColours(-23.5, palette).background,
                 DeviationColours(23.5, palette).background);
    }

    void aRowIsHeldUntilClickedAgainOrEsc() {
        WindowFixture<IntervalsWindow> opened;
        QVERIFY(opened.open(*player));
        IntervalsWindow &window = *opened.window;
        QTreeView *table = window.table();
        using Held = IntervalsWindow::HeldInterval;

        clickRow(table, IntervalKind::MajorThird, 0);
        QCOMPARE(window.held(), std::optional(Held{IntervalKind::MajorThird, 0}));
        QVERIFY(window.statusLine()->text().contains(QStringLiteral("C–E")));
        clickRow(table, IntervalKind::MajorThird, 0);
        QCOMPARE(window.held(), std::nullopt);

        // Another row while one is held takes its place.
        clickRow(table, IntervalKind::Fifth, 0);
        clickRow(table, IntervalKind::MinorThird, 9);
        QCOMPARE(window.held(), std::optional(Held{IntervalKind::MinorThird, 9}));
        QTest::keyClick(table, Qt::Key_Escape);
        QCOMPARE(window.held(), std::nullopt);

        // The keyboard: down to the second fifth, C#-G#, and Enter.
        table->setFocus();
        table->setCurrentIndex(cell(table, 0, 0, IntervalColumn::LowerNote));
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(window.held(), std::optional(Held{IntervalKind::Fifth, 1}));
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(window.held(), std::nullopt);

        // A click on a group's caption holds nothing.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(groupIndex(table, 1)).center());
        QCOMPARE(window.held(), std::nullopt);

        // Closing the window ends the interval.
        clickRow(table, IntervalKind::Fifth, 0);
        QVERIFY(window.held());
        window.close();
        QCOMPARE(window.held(), std::nullopt);
    }

    // The context menu's two entries, picked with the keyboard.
    void contextMenuOffersBothSaves() {
        WindowFixture<IntervalsWindow> opened;
        QVERIFY(opened.open(*player));
        IntervalsWindow &window = *opened.window;
        QStringList entries;
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [&entries, poll, &window] {
            if (QApplication::activePopupWidget() == window.contextMenu()) {
                for (QAction *action : window.contextMenu()->actions())
                    entries << action->text();
                QTest::keyClick(window.contextMenu(), Qt::Key_Escape);
                *poll = nullptr;
                return;
            }
            QTimer::singleShot(10, qApp, *poll);
        };
        QTimer::singleShot(0, qApp, *poll);
        // What the menu key sends to the focused table.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10),
                                window.table()->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(window.table(), &event);
        QCOMPARE(entries,
                 QStringList({QStringLiteral("Gem som CSV..."), QStringLiteral("Gem billede...")}));
    }

    void savesThroughTheDialog_data() {
        QTest::addColumn<bool>("image");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("CSV") << false << 0 << "intervaller"
                             << "intervaller.csv"
                             << QByteArray("kind,lower,upper,lower_hz,upper_hz,cents,"
                                           "deviation_cents,beats_hz\n"
                                           "fifth,C,G,261.626,391.995,700.000,-1.955,0.89\n");
        QTest::newRow("SVG") << true << 0 << "hjul"
                             << "hjul.svg" << QByteArray("<?xml");
        QTest::newRow("PNG") << true << 1 << "hjul"
                             << "hjul.png" << QByteArray("\x89PNG");
        QTest::newRow("PNG by its suffix") << true << 0 << "hjul.PNG"
                                           << "hjul.PNG" << QByteArray("\x89PNG");
    }
    void savesThroughTheDialog() {
        QFETCH(bool, image);
        QFETCH(int, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, start);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        WindowFixture<IntervalsWindow> opened;
        QVERIFY(opened.open(*player));
        IntervalsWindow &window = *opened.window;

        bool ownDialog = false;
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
            if (filter > 0) {
                auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
                if (types) {
                    types->setFocus();
                    for (int i = 0; i < filter; ++i)
                        QTest::keyClick(types, Qt::Key_Down);
                }
            }
            typeFileName(dialog, dir.filePath(typed));
        });
        (image ? window.saveImageAction() : window.saveCsvAction())->trigger();

        QVERIFY(ownDialog);
        const QByteArray bytes = fileBytes(dir.filePath(written));
        QVERIFY2(bytes.startsWith(start), bytes.left(120).constData());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
        if (written.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
            const QImage picture = QImage::fromData(bytes, "PNG");
            QCOMPARE(picture.size(), kWheelPictureSize * window.devicePixelRatio());
        }
    }

    // A name that is there already: the dialog asks; No leaves the file as
    // it was and the dialog open, Cancel then writes nothing, Yes replaces.
    void replacingAsksFirst() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("gammel.csv"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("gammel\n");
        }
        WindowFixture<IntervalsWindow> opened;
        QVERIFY(opened.open(*player));
        IntervalsWindow &window = *opened.window;

        bool asked = false;
        bool stayedOpen = false;
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            whenModal<QMessageBox>([&](QMessageBox *question) {
                asked = true;
                pressButton(question, QMessageBox::No);
                QTimer::singleShot(50, dialog, [&, dialog] {
                    stayedOpen = dialog->isVisible();
                    QTest::keyClick(dialog, Qt::Key_Escape);
                });
            });
            typeFileName(dialog, dir.filePath(QStringLiteral("gammel")));
        });
        window.saveCsvAction()->trigger();
        QVERIFY(asked);
        QVERIFY(stayedOpen);
        QCOMPARE(fileBytes(path), QByteArray("gammel\n"));

        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            whenModal<QMessageBox>(
                [](QMessageBox *question) { pressButton(question, QMessageBox::Yes); });
            typeFileName(dialog, dir.filePath(QStringLiteral("gammel")));
        });
        window.saveCsvAction()->trigger();
        QVERIFY(fileBytes(path).startsWith("kind,lower,upper,"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("gammel.csv")});
    }

    void cancelWritesNothing_data() {
        QTest::addColumn<bool>("image");
        QTest::newRow("CSV") << false;
        QTest::newRow("image") << true;
    }
    void cancelWritesNothing() {
        QFETCH(bool, image);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        WindowFixture<IntervalsWindow> opened;
        QVERIFY(opened.open(*player));
        IntervalsWindow &window = *opened.window;
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (edit)
                QTest::keyClicks(edit, dir.filePath(QStringLiteral("aldrig")));
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        (image ? window.saveImageAction() : window.saveCsvAction())->trigger();
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // A file that cannot be written is reported in Danish: one its owner
    // may not write is refused even when replacing it was allowed.
    void aRefusedWriteIsReported() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("fast.csv"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("fast\n");
        }
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        WindowFixture<IntervalsWindow> opened;
        QVERIFY(opened.open(*player));
        IntervalsWindow &window = *opened.window;
        QString message;
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            whenModal<QMessageBox>([&](QMessageBox *question) {
                pressButton(question, QMessageBox::Yes);
                whenModal<QMessageBox>([&](QMessageBox *box) {
                    message = box->text();
                    pressButton(box, QMessageBox::Ok);
                });
            });
            typeFileName(dialog, dir.filePath(QStringLiteral("fast")));
        });
        window.saveCsvAction()->trigger();
        QVERIFY2(message.contains(QStringLiteral("fast.csv")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Adgang nægtet")), qPrintable(message));
        QCOMPARE(fileBytes(path), QByteArray("fast\n"));
    }
};

QTEST_MAIN(IntervalsWindowTest)
#include "intervals_window_test.moc"
