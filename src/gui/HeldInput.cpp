#include "gui/HeldInput.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <utility>

namespace harmovik {

namespace {

bool isMouseEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
        return true;
    default:
        return false;
    }
}

bool isUserInput(QEvent::Type type) {
    if (isMouseEvent(type))
        return true;
    switch (type) {
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

bool isMouseButtonEvent(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

// A copy of an event to be handed on later. A pointer event shares its
// points with the device's running state, which later events move on, so a
// mouse or wheel event is copied from its values.
std::unique_ptr<QEvent> copyForLater(const QEvent *event) {
    if (isMouseEvent(event->type())) {
        const auto *m = static_cast<const QMouseEvent *>(event);
        auto copy = std::make_unique<QMouseEvent>(m->type(), m->position(), m->scenePosition(),
                                                  m->globalPosition(), m->button(), m->buttons(),
                                                  m->modifiers(), m->pointingDevice());
        copy->setTimestamp(m->timestamp());
        return copy;
    }
    if (event->type() == QEvent::Wheel) {
        const auto *w = static_cast<const QWheelEvent *>(event);
        auto copy = std::make_unique<QWheelEvent>(
            w->position(), w->globalPosition(), w->pixelDelta(), w->angleDelta(), w->buttons(),
            w->modifiers(), w->phase(), w->inverted(), w->source(), w->pointingDevice());
        copy->setTimestamp(w->timestamp());
        return copy;
    }
    return std::unique_ptr<QEvent>(event->clone());
}

} // namespace

HeldInput::HeldInput(QWidget *window) : window_(window), anyWindow_(window == nullptr) {
    QCoreApplication::instance()->installEventFilter(this);
}

HeldInput::~HeldInput() {
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

void HeldInput::release() {
    holding_ = false;
    std::vector<Held> events = std::exchange(held_, {});
    for (Held &h : events)
        if (h.receiver)
            QCoreApplication::postEvent(h.receiver, h.event.release());
}

bool HeldInput::isHeldWindow(const QObject *receiver) const {
    if (anyWindow_)
        return true;
    if (!window_)
        return false;
    // A shortcut goes to its action, which belongs to a widget's window.
    for (const QObject *o = receiver; o; o = o->parent())
        if (o->isWidgetType())
            return static_cast<const QWidget *>(o)->window() == window_->window();
    return false;
}

bool HeldInput::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    // The window lets its widgets' input through: the window works out
    // which widget an event is for, where, and what the press grabs, and
    // the event is taken on its way to that widget.
    if (!isUserInput(type) || watched->isWindowType())
        return false;
    if (holding_ && isHeldWindow(watched) && !(passes_ && passes_(watched, event))) {
        keep(watched, event);
        return true;
    }
    if (isMouseButtonEvent(type)) {
        buttons_ = static_cast<const QMouseEvent *>(event)->buttons();
        if (buttons_ == Qt::NoButton && waitingForMouseUp_) {
            // Posted: it runs after the release has reached its widget.
            QTimer::singleShot(0, this, std::exchange(waitingForMouseUp_, {}));
        }
    }
    return false;
}

void HeldInput::keep(QObject *receiver, const QEvent *event) {
    // Of a run of moves over one receiver only the last one matters.
    if (event->type() == QEvent::MouseMove && !held_.empty() &&
        held_.back().event->type() == QEvent::MouseMove && held_.back().receiver == receiver) {
        held_.back().event = copyForLater(event);
        return;
    }
    held_.push_back({receiver, copyForLater(event)});
    if (event->type() == QEvent::KeyPress && !std::exchange(keyHeld_, true) && onKeyHeld_)
        onKeyHeld_();
}

} // namespace harmovik
