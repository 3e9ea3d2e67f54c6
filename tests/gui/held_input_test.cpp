// Input held while a phrase sounds: kept in order and handed on afterwards
// to the widget it was for, mouse, double-click, wheel and keys alike; only
// the held window's input waits, and what the passing rule lets through goes
// on at once.
#include "gui/HeldInput.h"
#include "support/clicks.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

using harmovik::HeldInput;
using harmovik::testing::pressWaitRelease;

namespace {

// A widget that writes down the input it is given, one line an event.
class Recorder : public QWidget {
public:
    explicit Recorder(QWidget *parent = nullptr) : QWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
    }
    QStringList seen;

protected:
    bool event(QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const auto *m = static_cast<QMouseEvent *>(event);
            const char *kind = event->type() == QEvent::MouseButtonPress     ? "press"
                               : event->type() == QEvent::MouseButtonRelease ? "release"
                                                                             : "double";
            seen << QStringLiteral("%1 %2 at %3,%4")
                        .arg(QLatin1String(kind), m->button() == Qt::LeftButton
                                                      ? QStringLiteral("left")
                                                      : QStringLiteral("right"))
                        .arg(m->position().x())
                        .arg(m->position().y());
            return true;
        }
        case QEvent::Wheel: {
            const auto *w = static_cast<QWheelEvent *>(event);
            seen << QStringLiteral("wheel %1 at %2,%3")
                        .arg(w->angleDelta().y())
                        .arg(w->position().x())
                        .arg(w->position().y());
            return true;
        }
        case QEvent::KeyPress:
            seen << QStringLiteral("key ") + static_cast<QKeyEvent *>(event)->text();
            return true;
        default:
            return QWidget::event(event);
        }
    }
};

// Turns the wheel by `steps` notches over `at` in `widget`.
void turnWheel(QWidget *widget, QPoint at, int steps) {
    QWheelEvent wheel(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(),
                      QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(widget, &wheel);
}

using Input = std::function<void(QWidget *target)>;

} // namespace

Q_DECLARE_METATYPE(Input)

class HeldInputTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window;
    Recorder *left = nullptr;
    Recorder *right = nullptr;

private slots:
    void init() {
        window = std::make_unique<QWidget>();
        window->resize(200, 100);
        left = new Recorder(window.get());
        left->setGeometry(0, 0, 100, 100);
        right = new Recorder(window.get());
        right->setGeometry(100, 0, 100, 100);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void cleanup() { window.reset(); }

    // Each kind of input, held, is handed on after the hold in the order it
    // came, to the widget it was for.
    void replayedInOrder_data() {
        QTest::addColumn<Input>("input");
        QTest::addColumn<QStringList>("leftSees");
        QTest::addColumn<QStringList>("rightSees");
        QTest::newRow("a click") << Input([](QWidget *) {})
                                 << QStringList{"press left at 10,20", "release left at 10,20"}
                                 << QStringList{};
        QTest::newRow("a double-click")
            << Input([](QWidget *w) {
                   // Away from the first click, so that it does not join it.
                   QTest::mouseDClick(w->window()->windowHandle(), Qt::LeftButton, {},
                                      QPoint(60, 70));
               })
            // The second press comes as the double-click itself.
            << QStringList{"press left at 10,20",  "release left at 10,20",
                           "press left at 60,70",  "release left at 60,70",
                           "double left at 60,70", "release left at 60,70"}
            << QStringList{};
        QTest::newRow("the wheel")
            << Input([](QWidget *w) { turnWheel(w, QPoint(30, 40), -2); })
            << QStringList{"press left at 10,20", "release left at 10,20", "wheel -240 at 30,40"}
            << QStringList{};
        QTest::newRow("keys") << Input([](QWidget *w) {
            QTest::keyClicks(w, QStringLiteral("ab"));
        }) << QStringList{"press left at 10,20", "release left at 10,20", "key a", "key b"}
                              << QStringList{};
        QTest::newRow("keys, then a click on the other widget, then the wheel")
            << Input([](QWidget *w) {
                   QTest::keyClick(w, Qt::Key_X);
                   QWidget *other = w->window()->childAt(150, 50);
                   pressWaitRelease(other, QPoint(5, 6), 0, Qt::RightButton);
                   QTest::keyClick(w, Qt::Key_Y);
                   turnWheel(other, QPoint(7, 8), 1);
               })
            << QStringList{"press left at 10,20", "release left at 10,20", "key x", "key y"}
            << QStringList{"press right at 5,6", "release right at 5,6", "wheel 120 at 7,8"};
    }

    void replayedInOrder() {
        QFETCH(Input, input);
        QFETCH(QStringList, leftSees);
        QFETCH(QStringList, rightSees);
        HeldInput held(window.get());
        held.hold();
        // Every row starts with a click on the left widget, which gives it
        // the focus for the keys that follow.
        pressWaitRelease(left, QPoint(10, 20), 0);
        left->setFocus();
        input(left);
        QCoreApplication::processEvents();
        QCOMPARE(left->seen, QStringList{});
        QCOMPARE(right->seen, QStringList{});

        held.release();
        QTRY_COMPARE(left->seen, leftSees);
        QCOMPARE(right->seen, rightSees);
    }

    // Without a hold, and after it, input acts at once.
    void notHeldActsAtOnce() {
        HeldInput held(window.get());
        pressWaitRelease(left, QPoint(1, 2), 0);
        QCOMPARE(left->seen, (QStringList{"press left at 1,2", "release left at 1,2"}));
        held.hold();
        held.release();
        left->setFocus();
        QTest::keyClick(left, Qt::Key_Q);
        QCOMPARE(left->seen.back(), QStringLiteral("key q"));
    }

    // Dropped input never acts; what comes after the hold does.
    void droppedInputIsForgotten() {
        HeldInput held(window.get());
        held.hold();
        pressWaitRelease(left, QPoint(3, 4), 0);
        turnWheel(right, QPoint(5, 5), 1);
        held.drop();
        held.release();
        QCoreApplication::processEvents();
        QCOMPARE(left->seen, QStringList{});
        QCOMPARE(right->seen, QStringList{});
        pressWaitRelease(right, QPoint(6, 7), 0);
        QCOMPARE(right->seen, (QStringList{"press left at 6,7", "release left at 6,7"}));
    }

    // Only the held window waits: another top-level window stays live.
    void otherWindowsStayLive() {
        QWidget other;
        other.resize(100, 100);
        auto *elsewhere = new Recorder(&other);
        elsewhere->setGeometry(0, 0, 100, 100);
        QVERIFY(harmovik::testing::ShowExposed(other));

        HeldInput held(window.get());
        held.hold();
        pressWaitRelease(elsewhere, QPoint(8, 9), 0);
        QCOMPARE(elsewhere->seen, (QStringList{"press left at 8,9", "release left at 8,9"}));
        pressWaitRelease(left, QPoint(8, 9), 0);
        QCOMPARE(left->seen, QStringList{});
        held.release();
        QTRY_COMPARE(left->seen, (QStringList{"press left at 8,9", "release left at 8,9"}));
    }

    // The passing rule lets its events through at once, in the middle of
    // held ones, which keep their order.
    void passingRuleLetsThrough() {
        HeldInput held(window.get());
        held.setPassingRule([](const QObject *, const QEvent *event) {
            return event->type() == QEvent::KeyPress &&
                   static_cast<const QKeyEvent *>(event)->key() == Qt::Key_Escape;
        });
        left->setFocus();
        held.hold();
        QTest::keyClick(left, Qt::Key_A);
        QTest::keyClick(left, Qt::Key_Escape);
        QTest::keyClick(left, Qt::Key_B);
        QCOMPARE(left->seen, QStringList{QStringLiteral("key \x1b")});
        held.release();
        QTRY_COMPARE(left->seen, (QStringList{"key \x1b", "key a", "key b"}));
    }

    // A window can wait for the click under way to be delivered.
    void waitsForTheMouseButton() {
        HeldInput held(window.get());
        QWindow *handle = window->windowHandle();
        int ran = 0;
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(held.mouseButtonDown());
        held.afterMouseUp([&] {
            ++ran;
            QCOMPARE(left->seen.size(), 2); // the release has been delivered
        });
        QCoreApplication::processEvents();
        QCOMPARE(ran, 0);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!held.mouseButtonDown());
        QTRY_COMPARE(ran, 1);
    }
};

QTEST_MAIN(HeldInputTest)
#include "held_input_test.moc"
