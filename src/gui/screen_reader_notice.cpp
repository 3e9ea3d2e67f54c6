#include "gui/screen_reader_notice.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace harmovik {
namespace {

class NoticeAccessible : public QAccessibleWidget {
public:
    explicit NoticeAccessible(QWidget *notice)
        : QAccessibleWidget(notice, QAccessible::Notification) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = false;
        return state;
    }
};

QAccessibleInterface *NoticeFactory(const QString &className, QObject *object) {
    if (className != QLatin1String("harmovik::ScreenReaderNotice") || !object ||
        !object->isWidgetType())
        return nullptr;
    return new NoticeAccessible(static_cast<QWidget *>(object));
}

} // namespace

ScreenReaderNotice::ScreenReaderNotice(QWidget *window) : QWidget(window) {
    static const bool installed = [] {
        QAccessible::installFactory(&NoticeFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("ScreenReaderNotice"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One pixel in the corner, drawing nothing: a widget of no size is not
    // shown to a screen reader at all.
    setGeometry(0, 0, 1, 1);
    hide();
}

void ScreenReaderNotice::announce(const QString &text) {
    last_ = text;
    hide();
    setAccessibleName(text);
    show();
}

} // namespace harmovik
