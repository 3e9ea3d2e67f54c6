// A click as a person makes it, for every window test.
#pragma once

#include <QPoint>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace harmovik::testing {

// Press on the middle of `target`, the button held for `heldMs` while the
// program's events and timers run, release: through the window, as the
// window system delivers a click, once the window has one; straight to the
// widget before it is shown.
inline void pressWaitRelease(QWidget *target, int heldMs = 100) {
    QWidget *top = target->window();
    QWindow *window = top->windowHandle();
    if (!window || !top->isVisible()) {
        QTest::mousePress(target, Qt::LeftButton);
        QTest::qWait(heldMs);
        QTest::mouseRelease(target, Qt::LeftButton);
        return;
    }
    const QPoint at = target->mapTo(top, target->rect().center());
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QTest::qWait(heldMs);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
}

} // namespace harmovik::testing
