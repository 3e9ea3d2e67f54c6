// A click as a person makes it, for every window test.
#pragma once

#include <QPoint>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace harmovik::testing {

// Press at `at` in `target` (its middle when null) with `button`, the
// button held for `heldMs` while the program's events and timers run (none
// run between the two when 0), release: through the window, as the window
// system delivers a click, once the window has one; straight to the widget
// before it is shown (or when it is a window of its own without a handle).
inline void pressWaitRelease(QWidget *target, QPoint at, int heldMs,
                             Qt::MouseButton button = Qt::LeftButton) {
    if (at.isNull())
        at = target->rect().center();
    const auto hold = [heldMs] {
        if (heldMs > 0)
            QTest::qWait(heldMs);
    };
    QWidget *top = target->window();
    QWindow *window = top->windowHandle();
    if (!window || !top->isVisible()) {
        QTest::mousePress(target, button, {}, at);
        hold();
        QTest::mouseRelease(target, button, {}, at);
        return;
    }
    const QPoint inWindow = target->mapTo(top, at);
    QTest::mousePress(window, button, {}, inWindow);
    hold();
    QTest::mouseRelease(window, button, {}, inWindow);
}

// The same on the middle of `target`, the button held for a tenth of a
// second, as a person holds it.
inline void pressWaitRelease(QWidget *target, int heldMs = 100) {
    pressWaitRelease(target, QPoint(), heldMs);
}

} // namespace harmovik::testing
