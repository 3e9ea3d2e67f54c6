// The listening, intervals and tuner windows as a screen reader asks for
// them through QAccessible: names, values, roles and states as the
// keyboard moves, and the notices after an action. (The events a reader is
// sent need a platform bridge: the screen-reader test hears them.)

#include "core/session.h"
#include "gui/IntervalsWindow.h"
#include "gui/KeyboardStrip.h"
#include "gui/ListeningWindow.h"
#include "gui/screen_reader_notice.h"
#include "gui/temperament_wheel_widget.h"
#include "support/recording_held_chord.h"
#include "support/window_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>
#include <QtTest>

#include <memory>

using harmovik::TuningSession;
using harmovik::testing::RecordingHeldChord;

namespace {

QString NameOf(QObject *object) {
    QAccessibleInterface *readable = QAccessible::queryAccessibleInterface(object);
    return readable ? readable->text(QAccessible::Name) : QStringLiteral("<none>");
}

template <typename T> T *Named(QWidget *window, const QString &name) {
    for (T *widget : window->findChildren<T *>())
        if (widget->accessibleName() == name || widget->objectName() == name)
            return widget;
    return nullptr;
}

// A chooser made from Qt's, as a window's own chooser widget may be.
class OwnChooser : public QComboBox {
public:
    using QComboBox::QComboBox;
};

} // namespace

class AccessibleWindowsTest : public QObject {
    Q_OBJECT

private:
    TuningSession session_;
    harmovik::ListeningSettings kept_;
    std::unique_ptr<ListeningWindow> listening_;

    void openListening() {
        listening_ = std::make_unique<ListeningWindow>(session_, kept_,
                                                       std::make_unique<RecordingHeldChord>());
        QVERIFY(harmovik::testing::ShowExposed(*listening_));
        listening_->activateWindow();
        QTRY_VERIFY(listening_->isActiveWindow());
    }
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget()
                                                      : static_cast<QWidget *>(listening_.get());
        QTest::keyClick(target, key, modifiers);
    }
    QString lastNotice() const {
        return listening_->findChild<harmovik::ScreenReaderNotice *>()->lastNotice();
    }

private slots:
    void initTestCase() {}
    void cleanup() { listening_.reset(); }

    // Every chooser, the windows' own and one made from Qt's, says its
    // choice in its name and tells its change.
    void choosersSayTheirChoice() {
        openListening();
        auto *a = Named<QComboBox>(listening_.get(), QStringLiteral("Stemning A"));
        QVERIFY(a);
        a->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(a->hasFocus());
        QCOMPARE(NameOf(a), QStringLiteral("Stemning A, ") + a->currentText());
        const QString before = a->currentText();
        type(Qt::Key_Down);
        QVERIFY(a->currentText() != before);
        QCOMPARE(NameOf(a), QStringLiteral("Stemning A, ") + a->currentText());
        QCOMPARE(QAccessible::queryAccessibleInterface(a)->role(), QAccessible::ComboBox);
        // Told as a notice too, and never named by its caption "Stemning &A:".
        QCOMPARE(lastNotice(), a->currentText());
        QVERIFY(QAccessible::queryAccessibleInterface(a)->relations(QAccessible::Label).isEmpty());

        OwnChooser own;
        own.setAccessibleName(QStringLiteral("Klang"));
        own.addItems({QStringLiteral("Blød"), QStringLiteral("Fuld")});
        QCOMPARE(NameOf(&own), QStringLiteral("Klang, Blød"));
        own.setCurrentIndex(1);
        QCOMPARE(NameOf(&own), QStringLiteral("Klang, Fuld"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&own)->text(QAccessible::Value),
                 QStringLiteral("Fuld"));
        // Without a name of its own the choice alone.
        OwnChooser unnamed;
        unnamed.addItem(QStringLiteral("Ligesvævende"));
        QCOMPARE(NameOf(&unnamed), QStringLiteral("Ligesvævende"));
    }

    // The strip is a group of 24 checkable keys named the Danish way; the
    // arrows move the reader's focus among them and Enter checks one.
    void keyboardStripIsAGroupOfKeys() {
        openListening();
        auto *strip = listening_->findChild<KeyboardStrip *>();
        QVERIFY(strip);
        QAccessibleInterface *group = QAccessible::queryAccessibleInterface(strip);
        QCOMPARE(group->role(), QAccessible::Grouping);
        QCOMPARE(group->childCount(), 24);
        const struct {
            int slot;
            const char *name;
        } keys[] = {{0, "C"},
                    {1, "Cis eller Des"},
                    {3, "Dis eller Es"},
                    {6, "Fis eller Ges"},
                    {8, "Gis eller As"},
                    {10, "Ais eller B"},
                    {11, "H"},
                    {12, "C i øverste oktav"},
                    {22, "Ais eller B i øverste oktav"}};
        for (const auto &key : keys) {
            QAccessibleInterface *child = group->child(key.slot);
            QVERIFY(child);
            QCOMPARE(child->text(QAccessible::Name), QString::fromUtf8(key.name));
            QCOMPARE(child->role(), QAccessible::CheckBox);
            QVERIFY(child->state().checkable);
            QCOMPARE(child->parent(), group);
            QCOMPARE(group->indexOfChild(child), key.slot);
            QCOMPARE(bool(child->state().checked),
                     strip->notes()[static_cast<std::size_t>(key.slot)]);
        }
        QVERIFY(!group->child(-1));
        QVERIFY(!group->child(24));

        strip->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(strip->hasFocus());
        strip->setMarked(0);
        type(Qt::Key_Right);
        QCOMPARE(strip->marked(), 1);
        QVERIFY(group->child(1)->state().focused);
        QVERIFY(!group->child(0)->state().focused);
        QCOMPARE(group->focusChild(), group->child(1));

        const bool was = strip->notes()[1];
        type(Qt::Key_Return);
        QCOMPARE(bool(group->child(1)->state().checked), !was);
        // The key a click lands on is found under the point.
        const QPoint centre = strip->mapToGlobal(strip->keyRect(4).center());
        QCOMPARE(group->childAt(centre.x(), centre.y()), group->child(4));
    }

    // The status and result lines are read as the texts they show, and the
    // buttons tell their keys.
    void visibleTextsAndKeysAreWhatIsRead() {
        openListening();
        auto *sounding = listening_->findChild<QLabel *>(QStringLiteral("Hvad der lyder"));
        QVERIFY(sounding);
        QCOMPARE(NameOf(sounding), QStringLiteral("Lyder nu: intet"));
        auto *trial = listening_->findChild<QLabel *>(QStringLiteral("Blindtestens forløb"));
        QCOMPARE(NameOf(trial), trial->text());
        QVERIFY(!trial->text().isEmpty());

        const struct {
            const char *name;
            const char *keys;
        } buttons[] = {{"Hold eller stop akkorden", "Mellemrum"},
                       {"Spil stemning A", "A"},
                       {"Spil stemning B", "B"},
                       {"Stop lyden", "Escape"},
                       {"Begynd en blindtest", "Ctrl+T"},
                       {"Spil X", "X"},
                       {"Svar: X er A", "1"},
                       {"Svar: X er B", "2"}};
        for (const auto &button : buttons) {
            auto *b = Named<QPushButton>(listening_.get(), QString::fromUtf8(button.name));
            QVERIFY2(b, button.name);
            QAccessibleInterface *readable = QAccessible::queryAccessibleInterface(b);
            QCOMPARE(readable->text(QAccessible::Name), QString::fromUtf8(button.name));
            QCOMPARE(readable->text(QAccessible::Description), QString::fromUtf8(button.keys));
        }
    }

    // Holding, switching and stopping the chord are told as they happen;
    // a blind test's score is told as it ends.
    void soundAndScoreAreAnnounced() {
        openListening();
        auto *hold =
            Named<QPushButton>(listening_.get(), QStringLiteral("Hold eller stop akkorden"));
        hold->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(hold->hasFocus());
        QCOMPARE(lastNotice(), QString()); // opening the window is no news
        type(Qt::Key_Space);
        QVERIFY2(lastNotice().startsWith(QStringLiteral("Lyder nu: akkorden i A – ")),
                 qPrintable(lastNotice()));
        type(Qt::Key_B);
        QVERIFY2(lastNotice().startsWith(QStringLiteral("Lyder nu: akkorden i B – ")),
                 qPrintable(lastNotice()));
        type(Qt::Key_Space);
        QCOMPARE(lastNotice(), QStringLiteral("Lyder nu: intet"));

        auto *count = Named<QSpinBox>(listening_.get(), QStringLiteral("Antal forsøg"));
        count->setValue(5);
        hold->setFocus(Qt::TabFocusReason);
        type(Qt::Key_T, Qt::ControlModifier);
        QVERIFY(listening_->blindTest().has_value());
        // Each trial's question, and from the second on the verdict on the
        // answer before it.
        QVERIFY2(lastNotice().startsWith(QStringLiteral("Forsøg 1 af 5: er X stemning A (")),
                 qPrintable(lastNotice()));
        for (int trial = 0; trial < 5; ++trial) {
            type(Qt::Key_X);
            type(Qt::Key_1);
            if (trial < 4) {
                const QString told = lastNotice();
                const QString verdict = QStringLiteral("Forsøg %1: X var ").arg(trial + 1);
                const QString next =
                    QStringLiteral(". Forsøg %1 af 5: er X stemning A (").arg(trial + 2);
                QVERIFY2(told.startsWith(verdict) && told.contains(next) &&
                             (told.contains(QStringLiteral(" – rigtigt. ")) ||
                              told.contains(QStringLiteral(" – forkert. "))),
                         qPrintable(told));
            }
        }
        auto *result = listening_->findChild<QLabel *>(QStringLiteral("Blindtestens resultat"));
        QVERIFY2(result->text().contains(QStringLiteral(" af 5 rigtige")),
                 qPrintable(result->text()));
        QCOMPARE(NameOf(result), result->text());
        // The last answer's verdict and then the score.
        QVERIFY2(lastNotice().startsWith(QStringLiteral("Forsøg 5: X var ")) &&
                     lastNotice().endsWith(QStringLiteral(". ") + result->text()),
                 qPrintable(lastNotice()));
    }

    // Each cell is read with its column's name and unit; Left and Right
    // move between the cells of a row, and the cell is told as the table
    // takes the focus.
    void intervalCellsAreReadWithTheirColumns() {
        TuningSession session;
        RecordingHeldChord player;
        harmovik::IntervalsWindow window(session, player);
        QVERIFY(harmovik::testing::ShowExposed(window));
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
        QTreeView *table = window.table();
        const QModelIndex first = table->currentIndex();
        QVERIFY(first.isValid());
        // Equal temperament at A = 440 Hz: the fifth C4–G4, 261.63 Hz to
        // 392.00 Hz, 700 cent, 1.955 cent narrower than pure.
        const QString minus = window.locale().negativeSign();
        const QString comma = window.locale().decimalPoint();
        const struct {
            int column;
            QString spoken;
        } cells[] = {
            {0, QStringLiteral("Nedre tone: C")},
            {1, QStringLiteral("Øvre tone: G")},
            {2, QStringLiteral("Nedre: 261") + comma + QStringLiteral("63 hertz")},
            {3, QStringLiteral("Øvre: 392") + comma + QStringLiteral("00 hertz")},
            {5, QStringLiteral("Afvigelse: ") + minus + QStringLiteral("1") + comma +
                    QStringLiteral("96 cent")},
        };
        for (const auto &cell : cells)
            QCOMPARE(first.siblingAtColumn(cell.column).data(Qt::AccessibleTextRole).toString(),
                     cell.spoken);
        // A note with two names is spoken the Danish way.
        const QModelIndex below = table->indexBelow(first);
        QVERIFY(below.isValid());
        const QString lowerOfSecond =
            below.siblingAtColumn(0).data(Qt::AccessibleTextRole).toString();
        QVERIFY2(!lowerOfSecond.contains(QLatin1Char('#')) &&
                     !lowerOfSecond.contains(QLatin1Char('/')),
                 qPrintable(lowerOfSecond));

        table->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(table->hasFocus());
        table->setCurrentIndex(first.siblingAtColumn(0));
        QTest::keyClick(table, Qt::Key_Right);
        QCOMPARE(table->currentIndex().column(), 1);
        QTest::keyClick(table, Qt::Key_Left);
        QCOMPARE(table->currentIndex().column(), 0);
        QTest::keyClick(table, Qt::Key_Left); // stays at the start
        QCOMPARE(table->currentIndex().column(), 0);
        QCOMPARE(table->currentIndex().row(), first.row());
        // The comparison columns are hidden until there is a comparison: the
        // arrows pass over them.
        for (int step = 0; step < 20; ++step)
            QTest::keyClick(table, Qt::Key_Right);
        QVERIFY(!table->isColumnHidden(table->currentIndex().column()));
    }

    // The wheel is reached by Tab and is a list of its twelve fifths.
    void wheelIsAListOfFifths() {
        TuningSession session;
        RecordingHeldChord player;
        harmovik::IntervalsWindow window(session, player);
        QVERIFY(harmovik::testing::ShowExposed(window));
        harmovik::TemperamentWheelWidget *wheel = window.wheel();
        QVERIFY(wheel->focusPolicy() & Qt::TabFocus);
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(wheel);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), 12);
        const QString minus = window.locale().negativeSign();
        const QString comma = window.locale().decimalPoint();
        // Around the circle from C; in equal temperament every fifth is
        // 1.955 cent narrow.
        const QString first = list->child(0)->text(QAccessible::Name);
        QCOMPARE(first, QStringLiteral("C til G: %1%2 cent").arg(minus, "2" + comma + "0"));
        QCOMPARE(list->child(0)->role(), QAccessible::ListItem);
        QVERIFY2(list->child(6)
                     ->text(QAccessible::Name)
                     .startsWith(QStringLiteral("Fis eller Ges til Cis eller Des: ")),
                 qPrintable(list->child(6)->text(QAccessible::Name)));
        QVERIFY(!list->child(12));
    }
};

QTEST_MAIN(AccessibleWindowsTest)
#include "accessible_windows_test.moc"
