// The temperament wheel: the twelve notes around the circle of fifths, each
// fifth's deviation from pure outside the circle and each major third's
// inside, with a mark that grows with the deviation, so that the shape of a
// temperament shows without reading numbers. One routine paints it on any
// device (a widget, an SVG file, a PNG image) at any size and pixel ratio.
#pragma once

#include "core/intervals.h"

#include <QByteArray>
#include <QColor>
#include <QLocale>
#include <QPalette>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace harmovik {

// One tuning as the wheel shows it.
struct WheelTuning {
    QString name;
    IntervalTable intervals;
};

WheelTuning MakeWheelTuning(const QString &name, const ExactPitches &pitches);

// What the wheel takes from its surroundings: the palette's window and text
// colours (light or dark themes) and the locale its numbers are written in.
struct WheelStyle {
    QPalette palette;
    QLocale locale;
};

// The colour of the first tuning's marks and of the compared one's, chosen
// to stand out on the palette's window colour.
QColor WheelTuningColour(const QPalette &palette, bool compared);

// A deviation as the wheel writes it: one decimal in `locale`, with a sign
// ("+13,7", "-2,0"); one that rounds to zero is "0,0" without a sign.
QString WheelNumber(double cents, const QLocale &locale);

// Paints the wheel of `tuning` (and of `compared` in the second colour,
// when given) filling `area`, background included: the names at the top,
// the wheel in the largest square that fits, a legend below.
void PaintTemperamentWheel(QPainter &painter, const QRectF &area, const WheelTuning &tuning,
                           const WheelTuning *compared, const WheelStyle &style);

// Where the wheel lies in `area`, for hit tests and tool tips: its centre
// and the side of its square.
struct WheelLayout {
    QPointF centre;
    qreal side = 0;
    bool compared = false;
};
WheelLayout LayoutTemperamentWheel(const QRectF &area, bool compared);

// A point inside the mark of the fifth that starts at position
// `circlePosition` (0 = C-G ... 11 = F-C) of the circle, `along` (0 to 1)
// of the way out over the longest mark's length; in the first tuning's half
// of the space when there is a compared tuning.
QPointF FifthMarkPoint(const WheelLayout &layout, int circlePosition, qreal along);

// The size the picture files are drawn at, in logical pixels.
inline constexpr QSize kWheelPictureSize{640, 720};

// The wheel as an SVG document and as a PNG image at pixel ratio 1 or 2
// (twice the pixels, the same drawing). Both throw std::runtime_error when
// the picture cannot be made, and the PNG std::invalid_argument for another
// ratio.
QByteArray TemperamentWheelSvg(const WheelTuning &tuning, const WheelTuning *compared,
                               const WheelStyle &style, QSize size = kWheelPictureSize);
QByteArray TemperamentWheelPng(const WheelTuning &tuning, const WheelTuning *compared,
                               const WheelStyle &style, int pixelRatio,
                               QSize size = kWheelPictureSize);

} // namespace harmovik
