// The tuning guide as an A4 sheet in Danish, for printing and taking to the
// instrument: the tuning's name and pitch, the steps and their checks in a
// table, and the tuning's temperament wheel. One routine for the window's
// "Gem som PDF..." and for --tuning-guide --format pdf.
#pragma once

#include "core/tuning_guide.h"
#include "gui/temperament_wheel.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace harmovik {

// The Danish words of the sheet: "oktav", "kvint", "kvart", "stor terts",
// "lille terts", "stor sekst"; "ren", "bred", "smal".
QString DanishIntervalName(GuideInterval interval);
QString DanishQualityName(IntervalQuality quality);

// Paints the sheet into `page` (the printable area) of a device with
// `dotsPerPoint` dots to a typographic point: a heading with `title`, the
// pitch of A and the temperament octave, the rows in a table and the wheel
// of `wheel` in the space under it. Numbers are written with a decimal comma.
void PaintTuningGuideSheet(QPainter &painter, const QRectF &page, qreal dotsPerPoint,
                           const QString &title, double pitchA, TemperamentOctave octave,
                           const std::vector<GuideRow> &rows, const WheelTuning &wheel);

// The sheet as a PDF document of one A4 page, its title `title`. Needs a
// QGuiApplication; throws std::runtime_error when the PDF cannot be made.
QByteArray TuningGuidePdf(const QString &title, double pitchA, TemperamentOctave octave,
                          const std::vector<GuideRow> &rows, const WheelTuning &wheel);

} // namespace harmovik
