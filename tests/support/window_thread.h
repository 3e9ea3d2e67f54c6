// Running a test's step on the window's thread from another thread: what a
// recording output's onClip does "while the phrase plays", with the player's
// thread waiting for the step as it would wait for the sound.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <utility>

namespace harmovik::testing {

// `step` wrapped to run on the application's thread, the caller blocked
// until it has returned. The window's thread must be in its event loop (a
// QTRY_ wait) while the phrase plays.
inline std::function<void(int)> OnWindowThread(std::function<void(int)> step) {
    return [step = std::move(step)](int clip) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&step, clip] { step(clip); },
            Qt::BlockingQueuedConnection);
    };
}

} // namespace harmovik::testing
