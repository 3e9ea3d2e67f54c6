#include "gui/window_controls.h"

#include "core/note_names.h"
#include "gui/screen_reader_notice.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPalette>
#include <QScrollBar>
#include <QWidget>

#include <cmath>

namespace harmovik {

namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Where a bar's value text comes from: the object name of the readout or
// display beside it. Set when the bar is made, before anything asks for the
// bar's accessible interface, which is made once and kept.
constexpr const char *kValueTextSource = "harmovikValueTextSource";

// What the window shows for a bar: the text of its readout, or its bare
// position where it has none.
QString ShownReadout(const QScrollBar *bar) {
    const QString source = bar->property(kValueTextSource).toString();
    if (const QObject *shown = bar->parentWidget() ? bar->parentWidget()->findChild<QObject *>(
                                                         source, Qt::FindDirectChildrenOnly)
                                                   : nullptr)
        return shown->property("text").toString().trimmed();
    return QString::number(bar->value());
}

// A bar as a screen reader reads it: its name, and as its value the readout
// that the window shows for it ("500 ms", "F#/Gb") rather than the bar's
// bare position.
class BarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit BarAccessible(QScrollBar *bar) : QAccessibleWidget(bar, QAccessible::ScrollBar) {}

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The name carries the readout too: a screen reader speaks a bar's value
    // only as its bare number, and a change of the name of the focused bar
    // as it moves.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return QAccessibleWidget::text(kind) + QStringLiteral(", ") + SpokenNotes(readout());
        if (kind != QAccessible::Value)
            return QAccessibleWidget::text(kind);
        return readout();
    }

    // The bar is called by its own name, not by the caption or readout tied
    // to it; each pair says what the other object is to this one, and Label
    // is "labelled by".
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto found = QAccessibleWidget::relations(match);
        found.removeIf([](const auto &relation) { return relation.second & QAccessible::Label; });
        return found;
    }

    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant &value) override { bar()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return bar()->singleStep(); }

private:
    QScrollBar *bar() const { return static_cast<QScrollBar *>(widget()); }

    QString readout() const { return ShownReadout(bar()); }
};

QAccessibleInterface *barAccessibleFactory(const QString &className, QObject *object) {
    if (className != QLatin1String("QScrollBar") || !object || !object->isWidgetType() ||
        object->property(kValueTextSource).toString().isEmpty())
        return nullptr;
    return new BarAccessible(static_cast<QScrollBar *>(object));
}

// "+13.7", "-0.1", and "0.0" for anything that rounds to zero: one decimal,
// always a sign except on zero.
QString centsText(double cents, char decimalSeparator) {
    const double tenths = RoundHalfEven(cents * 10.0);
    if (tenths == 0.0)
        return QStringLiteral("0") + QLatin1Char(decimalSeparator) + QStringLiteral("0");
    const auto magnitude = static_cast<long long>(std::fabs(tenths));
    return QLatin1Char(tenths < 0 ? '-' : '+') + QString::number(magnitude / 10) +
           QLatin1Char(decimalSeparator) + QString::number(magnitude % 10);
}

} // namespace

// The window font: 11 pixels high, with stand-ins where the classic dialog
// face is not installed.
char decimalSeparatorOf(const QLocale &locale) {
    // A point of more than one character (or none) cannot be typed as one.
    const QList<uint> codePoints = locale.decimalPoint().toUcs4();
    return codePoints.size() == 1 ? UsableDecimalSeparator(codePoints.front()) : '.';
}

QFont windowFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("Helvetica"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

void setColours(QWidget *widget, const QColor &face, const QColor &text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, face);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
}

// Black on a light face, white on a dark one.
QColor textColourOn(const QColor &face) {
    return face.lightness() >= 128 ? QColor(Qt::black) : QColor(Qt::white);
}

// A caption shows on one line: every kind of line break becomes a blank.
// So does U+009C, which the toolkit's text cutting would take as the border
// between two forms of one text.
QString oneLine(QString text) {
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f' || u == 0x85 || u == 0x9c ||
            u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return text;
}

// As much of `text` as fits in `width` pixels, cut with "…". Of a very long
// text only its start is measured: far fewer characters than that fit.
QString cutToWidth(const QString &text, const QFontMetrics &metrics, int width) {
    constexpr qsizetype kMeasured = 4096;
    if (text.size() <= kMeasured)
        return metrics.elidedText(text, Qt::ElideRight, width);
    qsizetype end = kMeasured;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return metrics.elidedText(text.left(end) + QChar(0x2026), Qt::ElideRight, width);
}

namespace {

QString joinName(const QString &title, const QString &pitch) {
    if (title.isEmpty() || pitch.isEmpty())
        return title + pitch;
    return title + QLatin1Char(' ') + pitch;
}

} // namespace

NameParts namePartsOf(const TuningName &name, char decimalSeparator) {
    const auto text = [](const std::string &utf8) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    };
    NameParts parts{oneLine(text(name.title)), QString()};
    if (name.concertPitch)
        parts.pitch = text(TuningNameText({std::string(), name.concertPitch}, decimalSeparator));
    return parts;
}

QString cutNameToWidth(const NameParts &name, const QFontMetrics &metrics, int width) {
    const QString &title = name.title;
    const QString &pitch = name.pitch;
    const QString whole = joinName(title, pitch);
    if (title.isEmpty() || pitch.isEmpty() || metrics.horizontalAdvance(whole) <= width)
        return cutToWidth(whole, metrics, width);
    const QString tail = QLatin1Char(' ') + pitch;
    const QString start = cutToWidth(title, metrics, width - metrics.horizontalAdvance(tail));
    // Nothing of the title but the "…" would be left.
    if (start.size() < 2)
        return cutToWidth(whole, metrics, width);
    return start + tail;
}

QString nameForToolTip(const NameParts &name) {
    QString held = name.pitch;
    held.replace(QLatin1Char(' '), QChar(0x00a0));
    return joinName(name.title, held);
}

// The arrow keys move a bar towards Right and Down, whatever its orientation;
// QScrollBar's own handling runs a horizontal bar the other way.
std::optional<QAbstractSlider::SliderAction> barActionForKey(int key) {
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        return QAbstractSlider::SliderSingleStepAdd;
    case Qt::Key_Left:
    case Qt::Key_Up:
        return QAbstractSlider::SliderSingleStepSub;
    case Qt::Key_PageDown:
        return QAbstractSlider::SliderPageStepAdd;
    case Qt::Key_PageUp:
        return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_Home:
        return QAbstractSlider::SliderToMinimum;
    case Qt::Key_End:
        return QAbstractSlider::SliderToMaximum;
    default:
        return std::nullopt;
    }
}

void InstallBarReadouts() {
    static const bool installed = [] {
        QAccessible::installFactory(barAccessibleFactory);
        return true;
    }();
    (void)installed;
}

bool IsReadoutBar(const QObject *object) {
    return qobject_cast<const QScrollBar *>(object) &&
           !object->property(kValueTextSource).toString().isEmpty();
}

void SetBarReadout(QScrollBar *bar, const QString &readoutName) {
    bar->setProperty(kValueTextSource, readoutName);
    // Queued, so that the readout the window updates on the same move is
    // already shown. A screen reader speaks a bar's move as its bare
    // position and takes no new name from Qt 6.4: the focused bar's readout
    // is told as a notice instead (the position is not passed on).
    QObject::connect(
        bar, &QAbstractSlider::valueChanged, bar,
        [bar] {
            QAccessibleEvent changed(bar, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
            if (!bar->hasFocus())
                return;
            if (auto *notice = bar->window()->findChild<ScreenReaderNotice *>())
                notice->announce(SpokenNotes(ShownReadout(bar)));
        },
        Qt::QueuedConnection);
}

// "C: 263,7 Hz, +13,7 cent fra ligesvævende", or "C: 0 Hz" when the note or
// the table's A is no positive frequency.
namespace {

QString CentsText(std::string_view noteName, const MiddleOctave &middleOctave,
                  const ExactPitches &exact, int pitchClass, char decimalSeparator) {
    const auto p = static_cast<std::size_t>(pitchClass);
    QString text = qs(noteName) + QStringLiteral(": ") +
                   qs(TenthsToText(middleOctave.at(p), decimalSeparator)) + QStringLiteral(" Hz");
    const std::optional<double> cents = CentsFromEqualTemperament(exact, pitchClass);
    // Cents between two 32-bit frequencies lie within some 40000; anything
    // else is no number to show.
    if (cents && std::isfinite(*cents) && std::fabs(*cents) < 1e6)
        text += QStringLiteral(", ") + centsText(*cents, decimalSeparator) +
                QStringLiteral(" cent fra ligesvævende");
    return text;
}

} // namespace

QString CentsToolTip(const MiddleOctave &middleOctave, const ExactPitches &exact, int pitchClass,
                     char decimalSeparator) {
    return CentsText(NoteName(pitchClass), middleOctave, exact, pitchClass, decimalSeparator);
}

QString SpokenCentsText(const MiddleOctave &middleOctave, const ExactPitches &exact, int pitchClass,
                        char decimalSeparator) {
    return CentsText(SpokenNoteName(pitchClass), middleOctave, exact, pitchClass, decimalSeparator);
}

QString SpokenNotes(const QString &shown) {
    QString spoken = shown;
    // The two-letter names first, so that "C#/Db" is not read as "C" and more.
    for (int p = 0; p < static_cast<int>(kNoteNames.size()); ++p)
        if (NoteName(p).size() > 1)
            spoken.replace(qs(NoteName(p)), qs(SpokenNoteName(p)));
    return spoken;
}

} // namespace harmovik
