#include "gui/TunerNeedle.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The scale's half width in cents, and the needle's movement: a third of
// the way to its target every 20 ms, so that it settles within about
// 0.2 s and a noisy reading does not make it jitter.
constexpr double kScaleCents = 50.0;
constexpr int kStepMs = 20;
constexpr double kStepShare = 1.0 / 3.0;
// Within this many cents the needle shows the target as in tune.
constexpr double kInTuneCents = 2.0;
// Closer than this to its target the needle stands still: a sixth of a
// pixel at the tip of a needle 150 pixels long. A steady tone's readings
// differ by less from one to the next, so the needle is not drawn again
// ten times a second for nothing.
constexpr double kStillCents = 0.05;

double Goal(std::optional<double> cents) {
    return std::clamp(cents.value_or(0.0), -kScaleCents, kScaleCents);
}

bool InTune(std::optional<double> cents) {
    return cents && std::abs(*cents) <= kInTuneCents;
}

} // namespace

TunerNeedle::TunerNeedle(QWidget *parent) : QWidget(parent), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("TunerNeedle"));
    setAccessibleName(QStringLiteral("Viser"));
    setMinimumSize(240, 130);
    timer_->setInterval(kStepMs);
    connect(timer_, &QTimer::timeout, this, &TunerNeedle::step);
}

QSize TunerNeedle::sizeHint() const {
    return {360, 180};
}

void TunerNeedle::setTarget(std::optional<double> cents) {
    // The colour tells whether there is a reading and whether it is in tune.
    const bool colourChanges =
        cents.has_value() != target_.has_value() || InTune(cents) != InTune(target_);
    target_ = cents;
    if (colourChanges)
        update();
    if (std::abs(Goal(target_) - shown_) >= kStillCents && !timer_->isActive())
        timer_->start();
}

void TunerNeedle::step() {
    const double goal = Goal(target_);
    shown_ += (goal - shown_) * kStepShare;
    if (std::abs(goal - shown_) < kStillCents) {
        shown_ = goal;
        timer_->stop();
    }
    update();
}

void TunerNeedle::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = palette().color(QPalette::WindowText);
    const QRectF area = rect().adjusted(10, 10, -10, -10);
    const QPointF pivot(area.center().x(), area.bottom() - 6);
    const double radius = std::min(area.width() / 2.0, area.height() - 12.0);
    // -50 cents at 150 degrees, +50 at 30 degrees.
    const auto angle = [](double cents) {
        return (90.0 - cents / kScaleCents * 60.0) * std::numbers::pi / 180.0;
    };
    const auto at = [&](double cents, double r) {
        return QPointF(pivot.x() + r * std::cos(angle(cents)),
                       pivot.y() - r * std::sin(angle(cents)));
    };
    painter.setPen(QPen(text, 1.5));
    for (int c = -50; c <= 50; c += 5) {
        const double inner = radius * (c % 25 == 0 ? 0.82 : 0.9);
        painter.drawLine(at(c, inner), at(c, radius));
    }
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter.setFont(small);
    for (const int c : {-50, -25, 0, 25, 50}) {
        const QString label = c > 0 ? QStringLiteral("+%1").arg(c) : QString::number(c);
        const QPointF where = at(c, radius * 0.7);
        painter.drawText(QRectF(where.x() - 20, where.y() - 10, 40, 20), Qt::AlignCenter, label);
    }
    const bool reading = target_.has_value();
    const bool inTune = InTune(target_);
    QColor needle = !reading ? palette().color(QPalette::Disabled, QPalette::WindowText)
                    : inTune ? QColor(0x1b, 0x8a, 0x3a)
                             : QColor(0xc0, 0x39, 0x2b);
    painter.setPen(QPen(needle, 3.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(pivot, at(shown_, radius * 0.95));
    painter.setBrush(needle);
    painter.drawEllipse(pivot, 5.0, 5.0);
}
