#include "gui/screen_reader_events.h"

#include "gui/window_controls.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPointer>

namespace harmovik {
namespace {

// The object of the last focus event a reader was sent.
QPointer<QObject> &LastFocus() {
    static QPointer<QObject> object;
    return object;
}

bool IsFocusMoveSelection(const QAccessibleEvent *event) {
    if (event->type() != QAccessible::TextSelectionChanged)
        return false;
    const auto *edit = qobject_cast<const QLineEdit *>(event->object());
    if (!edit)
        return false;
    return !edit->hasFocus() || LastFocus() != edit;
}

// A box that sets the text it already has (a frequency box rewrites its
// value as the focus leaves it) would be heard deleting its selection.
bool IsTextRewrittenUnchanged(QAccessibleEvent *event) {
    if (event->type() != QAccessible::TextUpdated || !qobject_cast<QLineEdit *>(event->object()))
        return false;
    const auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
    return update->textRemoved() == update->textInserted();
}

// A bar with a readout tells its moves as notices; its bare position would
// be spoken besides ("51" for 510 ms).
bool IsReadoutBarMove(const QAccessibleEvent *event) {
    return event->type() == QAccessible::ValueChanged && IsReadoutBar(event->object());
}

// The intervals table's note columns are drawn again over its left edge by
// a second view of the same rows; a reader told of that view's selection
// would read the row as those two columns alone.
bool IsFromOverlayView(const QAccessibleEvent *event) {
    return event->object() && event->object()->inherits("harmovik::FrozenColumnsView");
}

void SiftAndPass(QAccessibleEvent *event) {
    if (event->type() == QAccessible::Focus)
        LastFocus() = event->object();
    // Qt has already applied a table's change to its own cache before it
    // calls a handler, and the bridge does nothing with it: passing it on
    // would apply it twice.
    if (event->type() == QAccessible::TableModelChanged || IsFocusMoveSelection(event) ||
        IsTextRewrittenUnchanged(event) || IsReadoutBarMove(event) || IsFromOverlayView(event))
        return;
    // The bridge is reached through the ordinary path, with this handler
    // out of the way for the one call.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&SiftAndPass);
}

} // namespace

void InstallScreenReaderEventFilter() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installUpdateHandler(&SiftAndPass);
}

} // namespace harmovik
