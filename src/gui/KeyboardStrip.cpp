#include "gui/KeyboardStrip.h"

#include "core/note_names.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>

#include <array>

namespace {

constexpr int kWhiteKeys = 14;
constexpr int kOctave = 12;
// The pitch classes of the white keys and, for each white key, the black
// key that sits on its right edge (-1: none, after E and H).
constexpr std::array<int, 7> kWhitePitchClasses = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kBlackAfterWhite = {1, 3, -1, 6, 8, 10, -1};

bool isBlack(int slot) {
    const int pitchClass = slot % kOctave;
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 ||
           pitchClass == 10;
}

// "C", "E", "C'" (the octave above the middle one).
QString noteLabel(int slot) {
    QString name = QString::fromUtf8(harmovik::NoteName(slot % kOctave).data());
    if (slot >= kOctave)
        name += QLatin1Char('\'');
    return name;
}

} // namespace

QString KeyboardStrip::spokenKey(int slot) {
    if (slot < 0 || slot >= harmovik::kStripSlots)
        return {};
    const std::string_view name = harmovik::SpokenNoteName(slot % kOctave);
    QString spoken = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (slot >= kOctave)
        spoken += QStringLiteral(" i øverste oktav");
    return spoken;
}

KeyboardStrip::KeyboardStrip(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Klaviatur med to oktaver"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    describe();
}

QSize KeyboardStrip::sizeHint() const {
    return {kWhiteKeys * 34, 110};
}
QSize KeyboardStrip::minimumSizeHint() const {
    return {kWhiteKeys * 22, 90};
}

void KeyboardStrip::setNotes(const harmovik::StripNotes &notes) {
    if (notes == notes_)
        return;
    notes_ = notes;
    describe();
    update();
    emit notesChanged(notes_);
}

void KeyboardStrip::setMarked(int slot) {
    if (slot < 0 || slot >= harmovik::kStripSlots || slot == cursor_)
        return;
    cursor_ = slot;
    describe();
    update();
    tellMarked();
}

void KeyboardStrip::tellMarked() {
    if (!hasFocus())
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(cursor_);
    QAccessible::updateAccessibility(&focus);
}

void KeyboardStrip::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    tellMarked();
}

QRect KeyboardStrip::keyRect(int slot) const {
    if (slot < 0 || slot >= harmovik::kStripSlots)
        return {};
    const double whiteWidth = width() / static_cast<double>(kWhiteKeys);
    const int octave = slot / kOctave;
    const int pitchClass = slot % kOctave;
    for (std::size_t w = 0; w < kWhitePitchClasses.size(); ++w) {
        const double left = (octave * 7 + static_cast<int>(w)) * whiteWidth;
        if (kWhitePitchClasses[w] == pitchClass)
            return QRectF(left, 0, whiteWidth, height()).toAlignedRect().adjusted(0, 0, -1, -1);
        if (kBlackAfterWhite[w] == pitchClass) {
            const double blackWidth = whiteWidth * 0.6;
            return QRectF(left + whiteWidth - blackWidth / 2, 0, blackWidth, height() * 0.6)
                .toAlignedRect();
        }
    }
    return {};
}

int KeyboardStrip::slotAt(QPoint point) const {
    // Black keys lie over the white ones: they are hit first.
    for (int slot = 0; slot < harmovik::kStripSlots; ++slot)
        if (isBlack(slot) && keyRect(slot).contains(point))
            return slot;
    for (int slot = 0; slot < harmovik::kStripSlots; ++slot)
        if (!isBlack(slot) && keyRect(slot).contains(point))
            return slot;
    return -1;
}

void KeyboardStrip::toggle(int slot) {
    if (slot < 0 || slot >= harmovik::kStripSlots)
        return;
    harmovik::StripNotes notes = notes_;
    notes[static_cast<std::size_t>(slot)] = !notes[static_cast<std::size_t>(slot)];
    setNotes(notes);
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    event.setChild(slot);
    QAccessible::updateAccessibility(&event);
}

void KeyboardStrip::describe() {
    QStringList chosen;
    for (int slot = 0; slot < harmovik::kStripSlots; ++slot)
        if (notes_[static_cast<std::size_t>(slot)])
            chosen << spokenKey(slot);
    const QString marked = spokenKey(cursor_);
    // The tool tip shows the names as the keys do.
    QStringList shown;
    for (int slot = 0; slot < harmovik::kStripSlots; ++slot)
        if (notes_[static_cast<std::size_t>(slot)])
            shown << noteLabel(slot);
    setToolTip((shown.isEmpty() ? QStringLiteral("Ingen toner valgt")
                                : QStringLiteral("Valgt: ") + shown.join(QStringLiteral(", "))) +
               QStringLiteral(". Markeret: ") + noteLabel(cursor_) +
               QStringLiteral(". Pilene flytter, Enter slår tonen til og fra."));
    setAccessibleDescription((chosen.isEmpty()
                                  ? QStringLiteral("Ingen toner valgt")
                                  : QStringLiteral("Valgt: ") + chosen.join(QStringLiteral(", "))) +
                             QStringLiteral(". Markeret: ") + marked +
                             QStringLiteral(". Pilene flytter, Enter slår tonen til og fra."));
}

void KeyboardStrip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPalette &colours = palette();
    const QColor chosen = colours.color(QPalette::Highlight);
    const QColor chosenText = colours.color(QPalette::HighlightedText);
    // Piano keys are white and black, with grey edges, in either palette;
    // only the chosen notes and the focus take the palette's colours.
    const QColor frame(110, 110, 110);
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    painter.setFont(font);

    auto drawKey = [&](int slot) {
        const QRect rect = keyRect(slot);
        const bool black = isBlack(slot);
        const bool on = notes_[static_cast<std::size_t>(slot)];
        painter.setPen(frame);
        painter.setBrush(on ? chosen : (black ? QColor(20, 20, 20) : QColor(250, 250, 250)));
        painter.drawRect(rect);
        painter.setPen(on ? chosenText : (black ? QColor(235, 235, 235) : QColor(20, 20, 20)));
        const QRect label = rect.adjusted(0, rect.height() / 2, 0, -4);
        // A black key is too narrow for "C#/Db": it shows the sharp alone.
        const QString caption = black ? noteLabel(slot).section(QLatin1Char('/'), 0, 0) +
                                            (slot >= kOctave ? QStringLiteral("'") : QString())
                                      : noteLabel(slot);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignBottom, caption);
        if (hasFocus() && slot == cursor_) {
            QPen pen(on ? chosenText : chosen);
            pen.setWidth(3);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect.adjusted(3, 3, -3, -3));
        }
    };
    for (int slot = 0; slot < harmovik::kStripSlots; ++slot)
        if (!isBlack(slot))
            drawKey(slot);
    for (int slot = 0; slot < harmovik::kStripSlots; ++slot)
        if (isBlack(slot))
            drawKey(slot);
}

void KeyboardStrip::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int slot = slotAt(event->position().toPoint());
    if (slot < 0)
        return;
    setFocus(Qt::MouseFocusReason);
    setMarked(slot);
    toggle(slot);
}

void KeyboardStrip::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Left:
        setMarked(cursor_ - 1);
        break;
    case Qt::Key_Right:
        setMarked(cursor_ + 1);
        break;
    case Qt::Key_Up:
        setMarked(cursor_ + kOctave);
        break;
    case Qt::Key_Down:
        setMarked(cursor_ - kOctave);
        break;
    case Qt::Key_Home:
        setMarked(0);
        break;
    case Qt::Key_End:
        setMarked(harmovik::kStripSlots - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        toggle(cursor_);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
