// The set-up the window tests share: a session as the program starts one,
// and the window made on it, shown as its owner shows it and waited for
// until the window system has exposed it.
#pragma once

#include "core/session.h"
#include "gui/window_controls.h"

#include <QLocale>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <utility>

namespace harmovik::testing {

// Shows `window` as the program does (present() where the window has one:
// it places the window beside its owner) and waits until it is exposed;
// false when it never is.
template <typename Window> [[nodiscard]] bool ShowExposed(Window &window) {
    if constexpr (requires { window.present(); })
        window.present();
    else
        window.show();
    return QTest::qWaitForWindowExposed(&window);
}

template <typename Window> class WindowFixture {
public:
    // Numbers are shown with the locale's decimal separator, as the program
    // sets it in the session when its main window opens.
    WindowFixture() { session.setDecimalSeparator(decimalSeparatorOf(QLocale())); }

    // Makes the window as Window(session, args...) and shows it; false when
    // it is never exposed.
    template <typename... Args> [[nodiscard]] bool open(Args &&...args) {
        window = std::make_unique<Window>(session, std::forward<Args>(args)...);
        return ShowExposed(*window);
    }

    TuningSession session;
    // Declared after the session: the window goes first.
    std::unique_ptr<Window> window;
};

} // namespace harmovik::testing
