#include "gui/temperament_wheel_widget.h"

#include "core/note_names.h"

#include <QPainter>

namespace harmovik {

namespace {

// The pictures' proportions, a little taller than wide for the names above
// and the legend below the wheel.
constexpr int kHintWidth = kWheelPictureSize.width() * 5 / 8;
constexpr int kHintHeight = kWheelPictureSize.height() * 5 / 8;

QString Name(int pitchClass) {
    const std::string_view name = NoteName(pitchClass);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString SpokenName(int pitchClass) {
    const std::string_view name = SpokenNoteName(pitchClass);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

TemperamentWheelWidget::TemperamentWheelWidget(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TemperamentWheel"));
    setAccessibleName(QStringLiteral("Temperamenthjul"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A stop of Tab, so that a screen reader reaches the picture's list.
    setFocusPolicy(Qt::TabFocus);
    tuning_ = MakeWheelTuning(QString(), ExactPitches{});
    describe();
}

void TemperamentWheelWidget::setTunings(const WheelTuning &tuning,
                                        const std::optional<WheelTuning> &compared) {
    tuning_ = tuning;
    compared_ = compared;
    describe();
    update();
}

// What a screen reader says for the picture: each fifth's deviation, as the
// wheel writes it, around the circle; in the description as one line, and
// as the wheel's items one by one.
void TemperamentWheelWidget::describe() {
    QStringList parts;
    spokenFifths_.clear();
    const auto deviation = [this](const WheelTuning &tuning, int p) {
        const Interval &fifth = FindInterval(tuning.intervals, IntervalKind::Fifth, p);
        return fifth.deviationCents ? WheelNumber(*fifth.deviationCents, locale())
                                    : QStringLiteral("–");
    };
    for (std::size_t i = 0; i < kCircleOfFifths.size(); ++i) {
        const int p = kCircleOfFifths[i];
        const int q = kCircleOfFifths[(i + 1) % kCircleOfFifths.size()];
        parts << Name(p) + QStringLiteral("–") + Name(q) + QLatin1Char(' ') + deviation(tuning_, p);
        QString spoken = SpokenName(p) + QStringLiteral(" til ") + SpokenName(q) +
                         QStringLiteral(": ") + deviation(tuning_, p) + QStringLiteral(" cent");
        if (compared_)
            spoken += QStringLiteral(", sammenlignet ") + deviation(*compared_, p) +
                      QStringLiteral(" cent");
        spokenFifths_ << spoken;
    }
    setAccessibleDescription(QStringLiteral("Kvinternes afvigelse fra ren i cent: ") +
                             parts.join(QStringLiteral(", ")));
}

QSize TemperamentWheelWidget::sizeHint() const {
    return {kHintWidth, kHintHeight};
}

QSize TemperamentWheelWidget::minimumSizeHint() const {
    return {kHintWidth / 2, kHintHeight / 2};
}

void TemperamentWheelWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    PaintTemperamentWheel(painter, QRectF(rect()), tuning_, compared_ ? &*compared_ : nullptr,
                          {palette(), locale()});
}

} // namespace harmovik
