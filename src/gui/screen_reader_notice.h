// A window's spoken notices: what a screen reader should say after an
// action whose result is not the focused control's own ("Spiller kadence",
// "Færdig", the name of a tuning just loaded).
#pragma once

#include <QString>
#include <QWidget>

namespace harmovik {

// An object of the accessible notification role that takes no room and
// paints nothing. Screen readers speak such an object as it becomes
// visible, so each notice hides it, gives it the new text and shows it
// again; the text stays its accessible name until the next notice.
class ScreenReaderNotice : public QWidget {
    Q_OBJECT
public:
    explicit ScreenReaderNotice(QWidget *window);

    void announce(const QString &text);
    // The last notice, for tests.
    const QString &lastNotice() const { return last_; }

private:
    QString last_;
};

} // namespace harmovik
