/*
 * Gives screen readers interfaces for combo boxes that cannot be edited, the keyboard strip and
 * the temperament wheel. Factory picks the interface by class name. The combo box builds on Qt's
 * plain widget interface and adds its choice to the name. The strip and the wheel share
 * PartsAccessible, which makes a PartAccessible child when one is first asked for; each child
 * keeps only its index and gets name, role, state and place from its parent through virtual
 * methods. InstallAccessibleWidgets registers the table guard as well, so one call covers both.
 */
#include "gui/accessible_widgets.h"

#include "core/listening.h"
#include "gui/KeyboardStrip.h"
#include "gui/accessible_tables.h"
#include "gui/screen_reader_notice.h"
#include "gui/temperament_wheel_widget.h"
#include "gui/window_controls.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QStringList>

#include <vector>

namespace harmovik {
namespace {

// ---- Choosers ----------------------------------------------------------------

class ChooserAccessible : public QAccessibleWidget {
public:
    // The handler captures the box and has it as context, not this interface, so it does not
    // depend on the interface's life and is disconnected when the box is destroyed.
    explicit ChooserAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {
        // The name holds the choice. A screen reader on Qt 6.4 takes no new
        // name nor value from the focused chooser as the arrows change it:
        // the new choice is told as a notice too.
        QObject::connect(box, &QComboBox::currentIndexChanged, box, [box] {
            QAccessibleEvent changed(box, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
            // Spoken only for the box in use; a choice changed by the program in a box without
            // focus sends the name event and no notice.
            if (!box->hasFocus() || !box->window())
                return;
            // A notice already among the window's children is used again; one is made only when
            // none is found.
            auto *notice = box->window()->findChild<ScreenReaderNotice *>();
            if (!notice)
                notice = new ScreenReaderNotice(box->window());
            // Goes through SpokenNotes as the name does in text(), so the notice and the name give
            // the choice in the same words.
            notice->announce(SpokenNotes(box->currentText()));
        });
    }

    // The chooser is called by its own name, which holds the choice, not by
    // the caption tied to it ("Stemning A:"); Label is "labelled by".
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto found = QAccessibleWidget::relations(match);
        // The relation is a set of flags, so the test uses & and not ==; a pair that carries Label
        // together with other flags is removed too.
        found.removeIf([](const auto &relation) { return relation.second & QAccessible::Label; });
        return found;
    }

    // The value is the choice as shown; the name is the box's own name followed by the choice as
    // spoken. With the name "Scale" and a choice spoken as "C major" it is "Scale, C major". With
    // no own name it is "C major", without a leading comma, and with no current text the own name
    // stands alone.
    QString text(QAccessible::Text kind) const override {
        const QString own = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Value)
            return box()->currentText();
        if (kind != QAccessible::Name || box()->currentText().isEmpty())
            return own;
        const QString choice = SpokenNotes(box()->currentText());
        return own.isEmpty() ? choice : own + QStringLiteral(", ") + choice;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        // The list counts as open only while its view is visible. Collapsed is set from expanded,
        // so exactly one of the two holds.
        state.expanded = box()->view() && box()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }

    // The list that drops down, as Qt's own chooser has it.
    int childCount() const override { return listInterface() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override {
        return index == 0 ? listInterface() : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        // Comparing pointers works because Qt keeps one interface for each object and returns the
        // same one for the same view.
        return child && child == listInterface() ? 0 : -1;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    // Both actions open the list; a name other than these two is ignored.
    void doAction(const QString &action) override {
        if (action == showMenuAction() || action == pressAction())
            box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // The cast holds because the constructor takes nothing but a QComboBox.
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
    QAccessibleInterface *listInterface() const {
        return box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
};

// ---- Widgets drawn in parts ---------------------------------------------------

class PartsAccessible;

// One part of a widget that draws its parts itself (a key of the strip, a
// fifth of the wheel): no object of its own, so the widget's interface
// keeps it and gives it up with itself.
class PartAccessible : public QAccessibleInterface {
public:
    PartAccessible(PartsAccessible *parent, int index) : parent_(parent), index_(index) {}

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

private:
    // Not owned. The parent deletes its parts in its destructor, and the methods here other than
    // isValid() use the pointer without testing it.
    PartsAccessible *parent_;
    int index_;
};

class PartsAccessible : public QAccessibleWidget {
public:
    // One slot for each part, all 0 for "not made yet". The number is fixed here, so it must not
    // be negative, and childCount() stays the same for the interface's life.
    PartsAccessible(QWidget *widget, QAccessible::Role role, int parts)
        : QAccessibleWidget(widget, role), ids_(static_cast<std::size_t>(parts), 0) {}

    // The parts have no QObject whose end would remove them, so they are deleted here. Slots still
    // at 0 were not asked for and have nothing to delete.
    ~PartsAccessible() override {
        for (QAccessible::Id id : ids_)
            if (id != 0)
                QAccessible::deleteAccessibleInterface(id);
    }

    // Public because widget() is protected in QAccessibleWidget, and the parts need the widget for
    // their place and visibility.
    QWidget *drawn() const { return widget(); }

    virtual QString partName(int index) const = 0;
    virtual QAccessible::Role partRole() const = 0;
    // The part's own state; the parent adds what all parts share.
    virtual void addPartState(int index, QAccessible::State &state) const = 0;
    // The part's place in the widget's coordinates.
    virtual QRect partRect(int index) const = 0;

    int childCount() const override { return static_cast<int>(ids_.size()); }
    QAccessibleInterface *child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // A reference, so that the id of a new part is written back into the list. The next call
        // for the same index then finds that part and does not register a second one.
        QAccessible::Id &id = ids_[static_cast<std::size_t>(index)];
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(
                new PartAccessible(const_cast<PartsAccessible *>(this), index));
        return QAccessible::accessibleInterface(id);
    }
    // Looks only at parts already made: a part that a caller can hold came from child(), so its
    // slot is filled. Nothing is created by asking.
    int indexOfChild(const QAccessibleInterface *child) const override {
        for (std::size_t i = 0; i < ids_.size(); ++i)
            if (ids_[i] != 0 && QAccessible::accessibleInterface(ids_[i]) == child)
                return static_cast<int>(i);
        return -1;
    }

private:
    // Mutable because child() is const in Qt's interface and still has to store the id of the part
    // it makes.
    mutable std::vector<QAccessible::Id> ids_;
};

// The index is checked only after the parent is known to be valid. From here on the definitions
// need PartsAccessible to be complete, which is why they stand below it.
bool PartAccessible::isValid() const {
    return parent_ && parent_->isValid() && index_ >= 0 && index_ < parent_->childCount();
}
QWindow *PartAccessible::window() const {
    return parent_->window();
}
QAccessibleInterface *PartAccessible::parent() const {
    return parent_;
}
// A part has a name and nothing more; value, description and the other kinds are empty.
QString PartAccessible::text(QAccessible::Text kind) const {
    return kind == QAccessible::Name ? parent_->partName(index_) : QString();
}
QRect PartAccessible::rect() const {
    const QRect part = parent_->partRect(index_);
    // Only the corner is moved to screen coordinates; the size is kept. A part at (10, 5), 20 wide
    // and 60 high, in a widget whose corner is at (100, 200) on screen, gives (110, 205) with the
    // same size.
    return QRect(parent_->drawn()->mapToGlobal(part.topLeft()), part.size());
}
QAccessible::Role PartAccessible::role() const {
    return parent_->partRole();
}
QAccessible::State PartAccessible::state() const {
    QAccessible::State state;
    state.invisible = !parent_->drawn()->isVisible();
    // Called last, so the widget's own interface can add to the shared state or change it.
    parent_->addPartState(index_, state);
    return state;
}

// The keyboard strip: a group of checkable keys.
class StripAccessible : public PartsAccessible {
public:
    explicit StripAccessible(KeyboardStrip *strip)
        : PartsAccessible(strip, QAccessible::Grouping, kStripSlots) {}

    QString partName(int index) const override { return KeyboardStrip::spokenKey(index); }
    QAccessible::Role partRole() const override { return QAccessible::CheckBox; }
    void addPartState(int index, QAccessible::State &state) const override {
        state.checkable = true;
        state.checked = strip()->notes()[static_cast<std::size_t>(index)];
        state.focusable = true;
        // Keyboard focus belongs to the strip as a whole; the marked key counts as the focused
        // one, and only while the strip has focus. focusChild() follows the same rule, so the two
        // agree.
        state.focused = strip()->hasFocus() && strip()->marked() == index;
    }
    QRect partRect(int index) const override { return strip()->keyRect(index); }

    QAccessibleInterface *focusChild() const override {
        // child() checks the index, so a mark outside the keys gives null.
        return strip()->hasFocus() ? child(strip()->marked()) : nullptr;
    }
    QAccessibleInterface *childAt(int x, int y) const override {
        // Qt asks in screen coordinates and the strip answers in its own, so the point is
        // converted first. A negative slot means no key there.
        const int slot = strip()->slotAt(strip()->mapFromGlobal(QPoint(x, y)));
        return slot < 0 ? nullptr : child(slot);
    }

private:
    KeyboardStrip *strip() const { return static_cast<KeyboardStrip *>(widget()); }
};

// The temperament wheel: a list of its fifths, each with its deviation.
class WheelAccessible : public PartsAccessible {
public:
    explicit WheelAccessible(TemperamentWheelWidget *wheel)
        : PartsAccessible(wheel, QAccessible::List, kFifths) {}

    QString partName(int index) const override {
        // The list is fetched anew for each name, so a changed wheel is read as it is now. It may
        // hold fewer than kFifths entries while the number of children stays fixed; with 11
        // entries, index 11 gets an empty name.
        const QStringList fifths = wheel()->spokenFifths();
        return index >= 0 && index < fifths.size() ? fifths[index] : QString();
    }
    QAccessible::Role partRole() const override { return QAccessible::ListItem; }
    void addPartState(int, QAccessible::State &state) const override { state.readOnly = true; }
    // The fifths lie around the circle; each is told as the whole picture.
    QRect partRect(int) const override { return wheel()->rect(); }

private:
    static constexpr int kFifths = 12;
    TemperamentWheelWidget *wheel() const {
        return static_cast<TemperamentWheelWidget *>(widget());
    }
};

QAccessibleInterface *Factory(const QString &className, QObject *object) {
    // The casts below rely on the class name: Qt passes the name of the object's class or of one
    // of its bases, so the object is of that type.
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("QComboBox")) {
        auto *box = static_cast<QComboBox *>(object);
        // An editable box gets null, which leaves it to the other factories. This is decided when
        // the interface is made.
        return box->isEditable() ? nullptr : new ChooserAccessible(box);
    }
    if (className == QLatin1String("KeyboardStrip"))
        return new StripAccessible(static_cast<KeyboardStrip *>(object));
    // The meta-object's name includes the namespace, so it has to be spelled out here.
    if (className == QLatin1String("harmovik::TemperamentWheelWidget"))
        return new WheelAccessible(static_cast<TemperamentWheelWidget *>(object));
    return nullptr;
}

} // namespace

void InstallAccessibleWidgets() {
    // Runs at the first call only. The two factories answer to different class names, so neither
    // takes a widget from the other.
    static const bool installed = [] {
        InstallAccessibleTables();
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}

} // namespace harmovik
