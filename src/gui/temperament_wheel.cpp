#include "gui/temperament_wheel.h"

#include "gui/svg_module.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace harmovik {

namespace {

// The wheel's rings, as fractions of the side of its square: the fifths'
// marks grow outwards from just outside the notes, the major thirds' inwards
// from just inside them, and the numbers sit beyond the longest marks.
constexpr qreal kNoteRadius = 0.30;
constexpr qreal kFifthBase = 0.345;
constexpr qreal kFifthLongest = 0.085;
constexpr qreal kThirdBase = 0.235;
constexpr qreal kThirdLongest = 0.055;
// The least room between a label and a mark or another label, and the
// margin of a note's name inside the patch that hides the circle's line
// under it, as fractions of the side.
constexpr qreal kLabelGap = 0.004;
constexpr qreal kNotePadding = 0.002;
// A ring's labels that do not fit at their font's size are all set smaller,
// by this factor a step, for at most so many steps.
constexpr qreal kShrinkStep = 0.94;
constexpr int kMostShrinkSteps = 20;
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

// ---- Placing the labels ------------------------------------------------

// How far a box with half sides `half`, centred on the ray at `degrees`,
// reaches towards or away from the centre beyond its own centre.
qreal RadialReach(const QSizeF &half, qreal degrees) {
    const qreal radians = degrees * kPi / 180.0;
    return half.width() * std::abs(std::cos(radians)) + half.height() * std::abs(std::sin(radians));
}

// The farthest from the centre a box with half sides `half` can be centred
// on the ray at `degrees` with all of it inside the circle of `radius`;
// negative when it is too large for the circle.
qreal FarthestInside(qreal radius, const QSizeF &half, qreal degrees) {
    // The farthest corner, at distance d along the ray, lies at
    // sqrt((d |cos| + w)^2 + (d |sin| + h)^2): equal to the radius where
    // d^2 + 2 d reach + w^2 + h^2 - radius^2 = 0.
    const qreal reach = RadialReach(half, degrees);
    const qreal corner = half.width() * half.width() + half.height() * half.height();
    const qreal discriminant = reach * reach - (corner - radius * radius);
    return discriminant < 0 ? -1.0 : std::sqrt(discriminant) - reach;
}

// Where one ring's twelve labels go: each wholly between the circles of
// `inner` and `outer` radius (outer may be infinite), on the ray at its
// angle, as near as it can be to `preferred`, and none within `gap` of
// another. Nothing when they do not fit so.
struct RingPlace {
    qreal inner;
    qreal outer;
    qreal preferred;
    qreal gap;
};

// How far from the centre a box with half sides `half` goes on the ray at
// `degrees`: wholly between the circles, as near `preferred` as that
// allows; nothing when it cannot lie wholly between them.
std::optional<qreal> RingDistance(const QSizeF &half, qreal degrees, const RingPlace &place) {
    const qreal nearest = place.inner + RadialReach(half, degrees);
    const qreal farthest =
        std::isinf(place.outer) ? place.outer : FarthestInside(place.outer, half, degrees);
    if (farthest < nearest)
        return std::nullopt;
    return std::clamp(place.preferred, nearest, farthest);
}

QRectF BoxAt(const QPointF &centre, qreal distance, qreal degrees, const QSizeF &size) {
    return QRectF(Polar(centre, distance, degrees) - QPointF(size.width() / 2, size.height() / 2),
                  size);
}

std::optional<std::array<QRectF, 12>> PlaceRing(const QPointF &centre,
                                                const std::array<QSizeF, 12> &sizes,
                                                const std::array<qreal, 12> &angles,
                                                const RingPlace &place) {
    std::array<QRectF, 12> boxes;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const std::optional<qreal> distance = RingDistance(sizes[i] / 2, angles[i], place);
        if (!distance)
            return std::nullopt;
        boxes[i] = BoxAt(centre, *distance, angles[i], sizes[i]);
    }
    const qreal g = place.gap / 2;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            if (boxes[i].adjusted(-g, -g, g, g).intersects(boxes[j].adjusted(-g, -g, g, g)))
                return std::nullopt;
    return boxes;
}

// One ring of labels: the lines of each (one, or the first tuning's number
// over the compared one's), and the font and boxes they are drawn in.
struct Ring {
    std::array<QStringList, 12> lines;
    QFont font;
    std::array<QRectF, 12> boxes;
};

// Sets the ring's font, at most `pixels` high and as large as lets every
// label fit where `place` says, and its boxes. Every label of the ring has
// the same font, so that equal numbers look equal all round.
void FitRing(Ring &ring, const QPainter &painter, const QFont &base, qreal pixels, bool bold,
             qreal padding, const QPointF &centre, const std::array<qreal, 12> &angles,
             const RingPlace &place) {
    for (int step = 0;; ++step) {
        ring.font = SizedFont(base, pixels, bold);
        const QFontMetricsF metrics(ring.font, painter.device());
        std::array<QSizeF, 12> sizes;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            qreal width = 0;
            for (const QString &line : ring.lines[i])
                width = std::max(width, metrics.horizontalAdvance(line));
            sizes[i] =
                QSizeF(width + 2 * padding,
                       metrics.height() * static_cast<qreal>(ring.lines[i].size()) + 2 * padding);
        }
        if (const auto boxes = PlaceRing(centre, sizes, angles, place)) {
            ring.boxes = *boxes;
            return;
        }
        if (step == kMostShrinkSteps || pixels <= 1) {
            // Too small to read any smaller: each drawn where it would lie,
            // or just beyond the inner circle.
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                const QSizeF half = sizes[i] / 2;
                const qreal distance = RingDistance(half, angles[i], place)
                                           .value_or(place.inner + RadialReach(half, angles[i]));
                ring.boxes[i] = BoxAt(centre, distance, angles[i], sizes[i]);
            }
            return;
        }
        pixels *= kShrinkStep;
    }
}

// Each line of a label centred in its share of the box, in `colours`' order.
void DrawRing(QPainter &painter, const Ring &ring, qreal padding,
              const std::array<QColor, 2> &colours) {
    painter.setFont(ring.font);
    for (std::size_t i = 0; i < ring.boxes.size(); ++i) {
        const QRectF inside = ring.boxes[i].adjusted(padding, padding, -padding, -padding);
        const qsizetype count = ring.lines[i].size();
        const qreal line = inside.height() / static_cast<qreal>(std::max<qsizetype>(1, count));
        for (qsizetype k = 0; k < count; ++k) {
            painter.setPen(colours[static_cast<std::size_t>(std::min<qsizetype>(k, 1))]);
            painter.drawText(QRectF(inside.left(), inside.top() + line * static_cast<qreal>(k),
                                    inside.width(), line),
                             Qt::AlignCenter, ring.lines[i][k]);
        }
    }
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

void PaintLayer(QPainter &painter, const WheelLayout &layout, const Layer &layer) {
    const qreal s = layout.side;
    const QPointF c = layout.centre;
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
    }
}

QString NumberText(const Interval &interval, const QLocale &locale) {
    return interval.deviationCents ? WheelNumber(*interval.deviationCents, locale)
                                   : QStringLiteral("–");
}

// The numbers of the fifths outside their marks and of the major thirds
// inside theirs, the compared tuning's under the first's; no number covers
// a mark or another number.
void PaintNumbers(QPainter &painter, const WheelLayout &layout, const WheelTuning &tuning,
                  const WheelTuning *compared, const WheelStyle &style) {
    const qreal s = layout.side;
    Ring fifths;
    Ring thirds;
    std::array<qreal, 12> fifthAngles{};
    std::array<qreal, 12> thirdAngles{};
    for (std::size_t i = 0; i < 12; ++i) {
        const int pitchClass = kCircleOfFifths[i];
        fifthAngles[i] = NoteAngle(static_cast<qreal>(i) + 0.5);
        thirdAngles[i] = NoteAngle(static_cast<qreal>(i));
        for (const WheelTuning *each : {&tuning, compared}) {
            if (!each)
                continue;
            fifths.lines[i] << NumberText(
                FindInterval(each->intervals, IntervalKind::Fifth, pitchClass), style.locale);
            thirds.lines[i] << NumberText(
                FindInterval(each->intervals, IntervalKind::MajorThird, pitchClass), style.locale);
        }
    }
    const qreal gap = kLabelGap * s;
    const QFont base = painter.font();
    FitRing(
        fifths, painter, base, kNumberFont * s, false, 0, layout.centre, fifthAngles,
        {(kFifthBase + kFifthLongest) * s + gap, std::numeric_limits<qreal>::infinity(), 0, gap});
    FitRing(thirds, painter, base, kNumberFont * s, false, 0, layout.centre, thirdAngles,
            {0, (kThirdBase - kThirdLongest) * s - gap, (kThirdBase - kThirdLongest) * s, gap});
    const std::array<QColor, 2> colours = {WheelTuningColour(style.palette, false),
                                           WheelTuningColour(style.palette, true)};
    DrawRing(painter, fifths, 0, colours);
    DrawRing(painter, thirds, 0, colours);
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
               {&tuning, WheelTuningColour(style.palette, false), compared ? -1 : 0});
    if (compared)
        PaintLayer(painter, layout, {compared, WheelTuningColour(style.palette, true), 1});
    PaintNumbers(painter, layout, tuning, compared, style);

    // The notes on the circle, over its line, each wholly between the two
    // rings of marks.
    Ring notes;
    std::array<qreal, 12> noteAngles{};
    for (std::size_t i = 0; i < 12; ++i) {
        const std::string_view note = NoteName(kCircleOfFifths[i]);
        notes.lines[i] << QString::fromUtf8(note.data(), static_cast<qsizetype>(note.size()));
        noteAngles[i] = NoteAngle(static_cast<qreal>(i));
    }
    const qreal padding = kNotePadding * s;
    FitRing(notes, painter, base, kNoteFont * s, true, padding, c, noteAngles,
            {kThirdBase * s + kLabelGap * s, kFifthBase * s - kLabelGap * s, kNoteRadius * s,
             kLabelGap * s});
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.palette.color(QPalette::Window));
    for (const QRectF &box : notes.boxes)
        painter.drawRoundedRect(box, 0.01 * s, 0.01 * s);
    DrawRing(painter, notes, padding, {text, text});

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
    const std::unique_ptr<QPaintDevice> generator =
        OpenSvgWriter(buffer, size, tuning.name, QStringLiteral("Temperamenthjul"));
    QPainter painter;
    if (!painter.begin(generator.get()))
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
