// Answering the window's message boxes as a person would: the next modal box
// is read and closed with OK.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace harmovik::testing {

// Runs `inspect` on the next modal message box and closes it with OK.
inline void onNextMessageBox(std::function<void(QMessageBox *)> inspect) {
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [inspect, poll] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            inspect(box);
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
            *poll = nullptr; // ends the cycle
            return;
        }
        QTimer::singleShot(10, qApp, *poll);
    };
    QTimer::singleShot(0, qApp, *poll);
}

struct SeenMessage {
    bool shown = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Watches for the next modal message box, notes what it says and closes it.
inline std::shared_ptr<SeenMessage> closeNextMessageBox() {
    auto seen = std::make_shared<SeenMessage>();
    onNextMessageBox([seen](QMessageBox *box) {
        seen->shown = true;
        seen->text = box->text();
        seen->title = box->windowTitle();
        seen->icon = box->icon();
    });
    return seen;
}

} // namespace harmovik::testing
