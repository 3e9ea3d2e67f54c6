#include "gui/temperament_wheel.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace harmovik {

namespace {

// The wheel's rings, as fractions of the side of its square: the fifths'
// marks grow outwards from just outside the notes, the major thirds' inwards
// from just inside them, and the numbers sit beyond the longest marks.
constexpr qreal kNoteRadius = 0.30;
constexpr qreal kFifthBase = 0.345;
constexpr qreal kFifthLongest = 0.085;
constexpr qreal kFifthNumber = 0.472;
constexpr qreal kThirdBase = 0.235;
constexpr qreal kThirdLongest = 0.055;
constexpr qreal kThirdNumber = 0.145;
// Half the angle a mark covers, in degrees; with a compared tuning each of
// the two takes one half.
constexpr qreal kFifthHalfSpan = 11.0;
constexpr qreal kThirdHalfSpan = 9.0;
// The deviation at which a mark reaches its longest: about a Pythagorean
// comma for a fifth, a diesis for a major third; larger deviations keep the
// longest mark. The length grows with the power 3/4 of the deviation, so
// that equal temperament's two cents still show as an even ring beside a
// wolf. Under half a cent, which the rounding to tenths of a hertz alone
// can give, there is no mark: such an interval is drawn as pure.
constexpr double kFifthFullCents = 24.0;
constexpr double kThirdFullCents = 42.0;
constexpr double kLeastMarkedCents = 0.5;
constexpr double kMarkGrowth = 0.75;
// The share of the area's shorter side the wheel's square takes, leaving a
// margin for the outer numbers.
constexpr qreal kWheelShare = 0.94;
// Heights of the text bands above and below the wheel, and of the fonts,
// as fractions of the shorter side of the area.
constexpr qreal kTitleLine = 0.05;
constexpr qreal kLegendLine = 0.032;
constexpr qreal kNoteFont = 0.038;
constexpr qreal kNumberFont = 0.026;
constexpr qreal kTitleFont = 0.034;
constexpr qreal kLegendFont = 0.022;

constexpr qreal kPi = 3.14159265358979323846;

// Screen angle in degrees, clockwise from three o'clock, of circle position
// i: C at the top, the fifths running clockwise.
qreal NoteAngle(qreal position) {
    return -90.0 + 30.0 * position;
}

QPointF Polar(const QPointF &centre, qreal radius, qreal degrees) {
    const qreal radians = degrees * kPi / 180.0;
    return centre + QPointF(radius * std::cos(radians), radius * std::sin(radians));
}

qreal MarkLength(double cents, double fullCents) {
    return std::pow(std::min(std::abs(cents), fullCents) / fullCents, kMarkGrowth);
}

// The ring sector between two radii and two screen angles (clockwise).
QPainterPath Sector(const QPointF &centre, qreal inner, qreal outer, qreal from, qreal to) {
    const QRectF outerRect(centre - QPointF(outer, outer), QSizeF(2 * outer, 2 * outer));
    const QRectF innerRect(centre - QPointF(inner, inner), QSizeF(2 * inner, 2 * inner));
    QPainterPath path;
    // Qt counts arc angles counter-clockwise.
    path.arcMoveTo(outerRect, -from);
    path.arcTo(outerRect, -from, -(to - from));
    path.arcTo(innerRect, -to, to - from);
    path.closeSubpath();
    return path;
}

QFont SizedFont(const QFont &base, qreal pixels, bool bold = false) {
    QFont font = base;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setBold(bold);
    return font;
}

void DrawCentredText(QPainter &painter, const QPointF &at, const QString &text, qreal boxWidth,
                     qreal boxHeight) {
    painter.drawText(QRectF(at.x() - boxWidth / 2, at.y() - boxHeight / 2, boxWidth, boxHeight),
                     Qt::AlignCenter, text);
}

// A mark for one deviation: filled for an interval narrower than pure, open
// (a light fill inside an outline) for a wider one, none for a pure one.
void DrawMark(QPainter &painter, const QPainterPath &sector, double cents, const QColor &colour) {
    if (std::abs(cents) < kLeastMarkedCents)
        return;
    QColor fill = colour;
    if (cents > 0)
        fill.setAlphaF(0.25f);
    painter.setBrush(fill);
    painter.setPen(cents > 0 ? QPen(colour, 1.5) : Qt::NoPen);
    painter.drawPath(sector);
}

struct Layer {
    const WheelTuning *tuning;
    QColor colour;
    int half; // -1: the first half of each mark's span, +1: the second, 0: all of it
};

void PaintLayer(QPainter &painter, const WheelLayout &layout, const Layer &layer,
                const WheelStyle &style) {
    const qreal s = layout.side;
    const QPointF c = layout.centre;
    const QFont numberFont = SizedFont(painter.font(), kNumberFont * s);
    for (int i = 0; i < 12; ++i) {
        const int pitchClass = kCircleOfFifths[static_cast<std::size_t>(i)];

        // The fifth from this note to the next, between them outside.
        const Interval &fifth =
            FindInterval(layer.tuning->intervals, IntervalKind::Fifth, pitchClass);
        const qreal fifthAngle = NoteAngle(i + 0.5);
        const qreal fifthFrom = layer.half > 0 ? fifthAngle : fifthAngle - kFifthHalfSpan;
        const qreal fifthTo = layer.half < 0 ? fifthAngle : fifthAngle + kFifthHalfSpan;
        if (fifth.deviationCents) {
            const qreal length =
                kFifthLongest * s * MarkLength(*fifth.deviationCents, kFifthFullCents);
            DrawMark(painter,
                     Sector(c, kFifthBase * s, kFifthBase * s + length, fifthFrom, fifthTo),
                     *fifth.deviationCents, layer.colour);
        }

        // The major third from this note, inside under it.
        const Interval &third =
            FindInterval(layer.tuning->intervals, IntervalKind::MajorThird, pitchClass);
        const qreal thirdAngle = NoteAngle(i);
        const qreal thirdFrom = layer.half > 0 ? thirdAngle : thirdAngle - kThirdHalfSpan;
        const qreal thirdTo = layer.half < 0 ? thirdAngle : thirdAngle + kThirdHalfSpan;
        if (third.deviationCents) {
            const qreal length =
                kThirdLongest * s * MarkLength(*third.deviationCents, kThirdFullCents);
            DrawMark(painter,
                     Sector(c, kThirdBase * s - length, kThirdBase * s, thirdFrom, thirdTo),
                     *third.deviationCents, layer.colour);
        }

        // With a compared tuning the two numbers stand one above the other,
        // the first tuning's on top.
        painter.setFont(numberFont);
        painter.setPen(layer.colour);
        const auto number = [&](const Interval &interval) {
            return interval.deviationCents ? WheelNumber(*interval.deviationCents, style.locale)
                                           : QStringLiteral("–");
        };
        const qreal line = kNumberFont * s * 1.15;
        const QPointF shift(0, layer.half * line / 2);
        DrawCentredText(painter, Polar(c, kFifthNumber * s, fifthAngle) + shift, number(fifth),
                        0.16 * s, line);
        DrawCentredText(painter, Polar(c, kThirdNumber * s, thirdAngle) + shift, number(third),
                        0.12 * s, line);
    }
}

} // namespace

WheelTuning MakeWheelTuning(const QString &name, const ExactPitches &pitches) {
    return {name, TuningIntervals(pitches)};
}

QColor WheelTuningColour(const QPalette &palette, bool compared) {
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    if (compared)
        return dark ? QColor(255, 170, 90) : QColor(196, 84, 0);
    return dark ? QColor(120, 176, 255) : QColor(24, 88, 170);
}

QString WheelNumber(double cents, const QLocale &locale) {
    const double tenths = std::round(cents * 10.0) / 10.0;
    if (tenths == 0.0)
        return locale.toString(0.0, 'f', 1);
    const QString magnitude = locale.toString(std::abs(tenths), 'f', 1);
    return (tenths > 0 ? locale.positiveSign() : locale.negativeSign()) + magnitude;
}

WheelLayout LayoutTemperamentWheel(const QRectF &area, bool compared) {
    const qreal unit = std::min(area.width(), area.height());
    const qreal top = kTitleLine * unit * (compared ? 2 : 1);
    const qreal bottom = 2 * kLegendLine * unit;
    const qreal side =
        kWheelShare * std::max<qreal>(0, std::min(area.width(), area.height() - top - bottom));
    const QPointF centre(area.center().x(), area.top() + top + (area.height() - top - bottom) / 2);
    return {centre, side, compared};
}

QPointF FifthMarkPoint(const WheelLayout &layout, int circlePosition, qreal along) {
    const qreal angle =
        NoteAngle(circlePosition + 0.5) - (layout.compared ? kFifthHalfSpan / 2 : 0.0);
    return Polar(layout.centre, (kFifthBase + along * kFifthLongest) * layout.side, angle);
}

void PaintTemperamentWheel(QPainter &painter, const QRectF &area, const WheelTuning &tuning,
                           const WheelTuning *compared, const WheelStyle &style) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(area, style.palette.color(QPalette::Window));

    const QColor text = style.palette.color(QPalette::WindowText);
    QColor faint = text;
    faint.setAlphaF(0.35f);
    const qreal unit = std::min(area.width(), area.height());
    const WheelLayout layout = LayoutTemperamentWheel(area, compared != nullptr);
    const qreal s = layout.side;
    const QPointF c = layout.centre;
    const QFont base = painter.font();

    // The names, each in its tuning's colour.
    painter.setFont(SizedFont(base, kTitleFont * unit, true));
    painter.setPen(WheelTuningColour(style.palette, false));
    const QRectF firstTitle(area.left(), area.top(), area.width(), kTitleLine * unit);
    painter.drawText(firstTitle, Qt::AlignCenter, tuning.name);
    if (compared) {
        painter.setPen(WheelTuningColour(style.palette, true));
        painter.drawText(firstTitle.translated(0, kTitleLine * unit), Qt::AlignCenter,
                         compared->name);
    }

    // The circle and the rings the marks grow from.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(faint, std::max<qreal>(1.0, 0.002 * s)));
    for (qreal radius : {kNoteRadius, kFifthBase, kThirdBase})
        painter.drawEllipse(c, radius * s, radius * s);

    PaintLayer(painter, layout,
               {&tuning, WheelTuningColour(style.palette, false), compared ? -1 : 0}, style);
    if (compared)
        PaintLayer(painter, layout, {compared, WheelTuningColour(style.palette, true), 1}, style);

    // The notes on the circle, over its line.
    painter.setFont(SizedFont(base, kNoteFont * s, true));
    const QFontMetricsF metrics(painter.font());
    for (int i = 0; i < 12; ++i) {
        const std::string_view note = NoteName(kCircleOfFifths[static_cast<std::size_t>(i)]);
        const QString name = QString::fromUtf8(note.data(), static_cast<qsizetype>(note.size()));
        const QPointF at = Polar(c, kNoteRadius * s, NoteAngle(i));
        const QSizeF box(metrics.horizontalAdvance(name) + 0.02 * s, metrics.height());
        const QRectF rect(at - QPointF(box.width() / 2, box.height() / 2), box);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.palette.color(QPalette::Window));
        painter.drawRoundedRect(rect, 0.01 * s, 0.01 * s);
        painter.setPen(text);
        painter.drawText(rect, Qt::AlignCenter, name);
    }

    // What the marks mean.
    painter.setFont(SizedFont(base, kLegendFont * unit));
    painter.setPen(text);
    const QRectF legend(area.left(), area.bottom() - 2 * kLegendLine * unit, area.width(),
                        kLegendLine * unit);
    painter.drawText(legend, Qt::AlignCenter,
                     QStringLiteral("Udenfor: kvinternes afvigelse fra ren, indenfor: de store "
                                    "tertsers (cent)"));
    painter.drawText(legend.translated(0, kLegendLine * unit), Qt::AlignCenter,
                     QStringLiteral("Fyldt: snævrere end ren, åben: bredere"));
    painter.restore();
}

QByteArray TemperamentWheelSvg(const WheelTuning &tuning, const WheelTuning *compared,
                               const WheelStyle &style, QSize size) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(tuning.name);
    generator.setDescription(QStringLiteral("Temperamenthjul"));
    QPainter painter;
    if (!painter.begin(&generator))
        throw std::runtime_error("cannot draw the wheel as SVG");
    PaintTemperamentWheel(painter, QRectF(QPointF(0, 0), QSizeF(size)), tuning, compared, style);
    painter.end();
    return buffer.data();
}

QByteArray TemperamentWheelPng(const WheelTuning &tuning, const WheelTuning *compared,
                               const WheelStyle &style, int pixelRatio, QSize size) {
    if (pixelRatio != 1 && pixelRatio != 2)
        throw std::invalid_argument("pixel ratio must be 1 or 2");
    QImage image(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw std::runtime_error("cannot make an image of that size");
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter;
    if (!painter.begin(&image))
        throw std::runtime_error("cannot draw the wheel as PNG");
    PaintTemperamentWheel(painter, QRectF(QPointF(0, 0), QSizeF(size)), tuning, compared, style);
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("cannot encode the wheel as PNG");
    return buffer.data();
}

} // namespace harmovik
