// Holding a person's input back while a phrase sounds, to hand it on once the
// phrase is over.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QEvent;

namespace harmovik {

// Watches every event of the application. While holding, the input on its
// way to a widget of the held window (mouse, wheel, keys and the shortcuts
// they trigger; touch and pen arrive as mouse events) is kept in order and
// handed on again to the same receiver when the hold ends, so that a click
// made during a phrase acts after it. Everything else goes on at once:
// paints, timers, the window system's close request, the input of every
// other top-level window (a menu or dialog opened meanwhile among them), and
// whatever the passing rule lets through. It also follows the mouse buttons,
// so that a window can wait for a click to be delivered.
class HeldInput : public QObject {
public:
    // Tells whether an event for `receiver` goes on while holding.
    using PassingRule = std::function<bool(const QObject *receiver, const QEvent *event)>;

    // Holds the input of `window`'s top-level window; with none, of every
    // window of the application.
    explicit HeldInput(QWidget *window = nullptr);
    ~HeldInput() override;
    HeldInput(const HeldInput &) = delete;
    HeldInput &operator=(const HeldInput &) = delete;

    void setPassingRule(PassingRule rule) { passes_ = std::move(rule); }
    // Called once a hold, when the first key press is kept back: a person
    // who cannot see the window is told that the key waits.
    void setOnKeyHeld(std::function<void()> told) { onKeyHeld_ = std::move(told); }

    void hold() {
        holding_ = true;
        keyHeld_ = false;
    }
    bool holding() const { return holding_; }

    // Ends the hold: what was held is posted again, in the order it came,
    // to be handled by the event loop once the current handler has returned.
    void release();

    // Forgets what was held so far; the hold goes on.
    void drop() { held_.clear(); }

    bool mouseButtonDown() const { return buttons_ != Qt::NoButton; }

    // Runs `then` from the event loop once the mouse button now down has
    // been released and that release has been handled.
    void afterMouseUp(std::function<void()> then) { waitingForMouseUp_ = std::move(then); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    bool isHeldWindow(const QObject *receiver) const;
    void keep(QObject *receiver, const QEvent *event);

    QPointer<QWidget> window_;
    bool anyWindow_ = true;
    PassingRule passes_;
    bool holding_ = false;
    std::vector<Held> held_;
    Qt::MouseButtons buttons_ = Qt::NoButton;
    std::function<void()> waitingForMouseUp_;
    std::function<void()> onKeyHeld_;
    bool keyHeld_ = false;
};

} // namespace harmovik
