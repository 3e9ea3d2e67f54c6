#include "gui/accessible_line_edit.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace harmovik {
namespace {

// The offsets at which the units of `boundary` start, and the end: 0 first,
// text.size() last (only 0 for an empty text). The walk moves forward at
// each step and stops at the end, so it ends after at most size + 1 steps.
std::vector<int> UnitBorders(QStringView text, QAccessible::TextBoundaryType boundary) {
    const int size = static_cast<int>(text.size());
    std::vector<int> borders{0};
    if (size == 0)
        return borders;
    QTextBoundaryFinder::BoundaryType type = QTextBoundaryFinder::Grapheme;
    switch (boundary) {
    case QAccessible::CharBoundary:
        type = QTextBoundaryFinder::Grapheme;
        break;
    case QAccessible::WordBoundary:
        type = QTextBoundaryFinder::Word;
        break;
    case QAccessible::SentenceBoundary:
        type = QTextBoundaryFinder::Sentence;
        break;
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
    case QAccessible::NoBoundary:
        borders.push_back(size);
        return borders;
    }
    QTextBoundaryFinder finder(type, text.data(), size);
    finder.toStart();
    for (int steps = 0; steps <= size; ++steps) {
        const qsizetype next = finder.toNextBoundary();
        if (next <= borders.back() || next > size)
            break;
        borders.push_back(static_cast<int>(next));
        if (next == size)
            break;
    }
    if (borders.back() != size)
        borders.push_back(size);
    return borders;
}

// Which unit holds `offset`: the index i with borders[i] <= offset <
// borders[i + 1], or the number of units when offset is the end.
std::size_t UnitIndex(const std::vector<int> &borders, int offset) {
    const auto after = std::upper_bound(borders.begin(), borders.end(), offset);
    const auto index = static_cast<std::size_t>(after - borders.begin()) - 1;
    return std::min(index, borders.size() - 1);
}

// -1 is the end; anything else outside 0..size is no offset.
bool NormaliseOffset(QStringView text, int &offset) {
    if (offset == -1)
        offset = static_cast<int>(text.size());
    return offset >= 0 && offset <= text.size();
}

TextUnit Unit(const std::vector<int> &borders, std::size_t index) {
    const std::size_t units = borders.size() - 1;
    if (index >= units)
        return {borders.back(), borders.back()};
    return {borders[index], borders[index + 1]};
}

// Line, paragraph and no boundary make the whole text one unit, which the
// end belongs to as well: the cursor after the last character is still on
// the line.
bool IsWholeText(QAccessible::TextBoundaryType boundary) {
    return boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary ||
           boundary == QAccessible::NoBoundary;
}

std::size_t UnitIndexFor(QStringView text, const std::vector<int> &borders, int offset,
                         QAccessible::TextBoundaryType boundary) {
    if (IsWholeText(boundary) && !text.isEmpty())
        return 0;
    return UnitIndex(borders, offset);
}

} // namespace

TextUnit TextUnitAt(QStringView text, int offset, QAccessible::TextBoundaryType boundary) {
    if (!NormaliseOffset(text, offset))
        return {-1, -1};
    const std::vector<int> borders = UnitBorders(text, boundary);
    return Unit(borders, UnitIndexFor(text, borders, offset, boundary));
}

TextUnit TextUnitBefore(QStringView text, int offset, QAccessible::TextBoundaryType boundary) {
    if (!NormaliseOffset(text, offset))
        return {-1, -1};
    const std::vector<int> borders = UnitBorders(text, boundary);
    const std::size_t index = UnitIndexFor(text, borders, offset, boundary);
    if (index == 0)
        return {0, 0};
    return Unit(borders, index - 1);
}

TextUnit TextUnitAfter(QStringView text, int offset, QAccessible::TextBoundaryType boundary) {
    if (!NormaliseOffset(text, offset))
        return {-1, -1};
    const std::vector<int> borders = UnitBorders(text, boundary);
    return Unit(borders, UnitIndexFor(text, borders, offset, boundary) + 1);
}

namespace {

// A line edit for assistive technology: its name, value and state as Qt
// gives them for any widget, its text and cursor through the text
// interfaces, and its units from the functions above.
class AccessibleLineEdit : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit AccessibleLineEdit(QLineEdit *edit)
        : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return shownText();
        return QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString &text) override {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (!lineEdit()->isReadOnly())
            lineEdit()->setText(text);
    }

    // A box with a name of its own is called by it: a screen reader would
    // otherwise take the caption tied to it ("C" for "C, frekvens i hertz").
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto found = QAccessibleWidget::relations(match);
        if (lineEdit()->accessibleName().isEmpty())
            return found;
        // Each pair says what the other object is to this one: Label is "labelled by".
        found.removeIf([](const auto &relation) { return relation.second & QAccessible::Label; });
        return found;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !lineEdit()->isReadOnly();
        state.readOnly = lineEdit()->isReadOnly();
        state.selectableText = true;
        state.passwordEdit = lineEdit()->echoMode() != QLineEdit::Normal;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // ---- QAccessibleTextInterface ----
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !lineEdit()->hasSelectedText())
            return;
        *startOffset = lineEdit()->selectionStart();
        *endOffset = lineEdit()->selectionEnd();
    }
    int selectionCount() const override { return lineEdit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            lineEdit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0)
            return;
        const int size = characterCount();
        startOffset = std::clamp(startOffset, 0, size);
        endOffset = std::clamp(endOffset, 0, size);
        lineEdit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return lineEdit()->cursorPosition(); }
    void setCursorPosition(int position) override {
        lineEdit()->setCursorPosition(std::clamp(position, 0, characterCount()));
    }
    QString text(int startOffset, int endOffset) const override {
        const QString shown = shownText();
        startOffset = std::clamp(startOffset, 0, static_cast<int>(shown.size()));
        endOffset = std::clamp(endOffset, startOffset, static_cast<int>(shown.size()));
        return shown.mid(startOffset, endOffset - startOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override {
        return answer(TextUnitBefore(shownText(), offset, boundary), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override {
        return answer(TextUnitAfter(shownText(), offset, boundary), startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override {
        return answer(TextUnitAt(shownText(), offset, boundary), startOffset, endOffset);
    }
    int characterCount() const override { return static_cast<int>(shownText().size()); }

    QRect characterRect(int offset) const override {
        const QString shown = shownText();
        if (offset < 0 || offset >= shown.size())
            return {};
        const QFontMetrics metrics(lineEdit()->font());
        const QRect contents = textArea();
        const int left = contents.left() + metrics.horizontalAdvance(shown.left(offset));
        const int width = metrics.horizontalAdvance(shown.mid(offset, 1));
        const QRect local(left, contents.top(), width, contents.height());
        return QRect(lineEdit()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint &point) const override {
        return lineEdit()->cursorPositionAt(lineEdit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int /*endIndex*/) override {
        setCursorPosition(startIndex);
    }
    // A line edit has one look all through: its whole text is one run of
    // (no) attributes. A screen reader joins the runs to find the text to
    // speak, so a run that ended short of the end would cut off its last
    // character.
    QString attributes(int offset, int *startOffset, int *endOffset) const override {
        const int size = characterCount();
        if (offset < 0 || offset > size) {
            *startOffset = *endOffset = -1;
            return {};
        }
        *startOffset = 0;
        *endOffset = size;
        return {};
    }

    // ---- QAccessibleEditableTextInterface ----
    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, {});
    }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override {
        if (lineEdit()->isReadOnly())
            return;
        QString value = lineEdit()->text();
        startOffset = std::clamp(startOffset, 0, static_cast<int>(value.size()));
        endOffset = std::clamp(endOffset, startOffset, static_cast<int>(value.size()));
        value.replace(startOffset, endOffset - startOffset, text);
        lineEdit()->setText(value);
    }

private:
    QLineEdit *lineEdit() const { return static_cast<QLineEdit *>(widget()); }

    // What is read aloud is what is shown: a password box gives its dots.
    QString shownText() const { return lineEdit()->displayText(); }

    QRect textArea() const {
        QStyleOptionFrame option;
        option.initFrom(lineEdit());
        option.lineWidth = lineEdit()->hasFrame() ? 1 : 0;
        QRect area =
            lineEdit()->style()->subElementRect(QStyle::SE_LineEditContents, &option, lineEdit());
        const QMargins margins = lineEdit()->textMargins();
        return area.marginsRemoved(margins);
    }

    QString answer(TextUnit unit, int *startOffset, int *endOffset) const {
        *startOffset = unit.start;
        *endOffset = unit.end;
        if (unit.start < 0)
            return {};
        return shownText().mid(unit.start, unit.end - unit.start);
    }
};

QAccessibleInterface *LineEditFactory(const QString &className, QObject *object) {
    if (className != QLatin1String("QLineEdit") || !object || !object->isWidgetType())
        return nullptr;
    auto *edit = qobject_cast<QLineEdit *>(object);
    return edit ? new AccessibleLineEdit(edit) : nullptr;
}

} // namespace

void InstallAccessibleLineEdits() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&LineEditFactory);
}

} // namespace harmovik
