#include "gui/tuning_guide_sheet.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>

#include <array>
#include <stdexcept>

namespace harmovik {

namespace {

// Dots per inch of the sheet's coordinates, and the type sizes in points.
constexpr int kResolution = 300;
constexpr qreal kTitlePoints = 14.0;
constexpr qreal kTablePoints = 7.5;
constexpr qreal kMarginMillimetres = 15.0;

QString Number(const QLocale &locale, double value, int decimals) {
    QString text = locale.toString(value, 'f', decimals);
    // Never "-0,00": a value that rounds to zero is shown without a sign.
    if (text.startsWith(locale.negativeSign()) &&
        locale.toDouble(text.mid(locale.negativeSign().size())) == 0.0)
        text.remove(0, locale.negativeSign().size());
    return text;
}

QString NoteText(const GuideNote &note) {
    return QString::fromStdString(GuideNoteText(note));
}

} // namespace

QString DanishIntervalName(GuideInterval interval) {
    switch (interval) {
    case GuideInterval::Octave:
        return QStringLiteral("oktav");
    case GuideInterval::Fifth:
        return QStringLiteral("kvint");
    case GuideInterval::Fourth:
        return QStringLiteral("kvart");
    case GuideInterval::MajorThird:
        return QStringLiteral("stor terts");
    case GuideInterval::MinorThird:
        return QStringLiteral("lille terts");
    case GuideInterval::MajorSixth:
        return QStringLiteral("stor sekst");
    }
    throw std::invalid_argument("unknown interval");
}

QString DanishQualityName(IntervalQuality quality) {
    switch (quality) {
    case IntervalQuality::Pure:
        return QStringLiteral("ren");
    case IntervalQuality::Wide:
        return QStringLiteral("bred");
    case IntervalQuality::Narrow:
        return QStringLiteral("smal");
    }
    throw std::invalid_argument("unknown quality");
}

void PaintTuningGuideSheet(QPainter &painter, const QRectF &page, qreal dotsPerPoint,
                           const QString &title, double pitchA, TemperamentOctave octave,
                           const std::vector<GuideRow> &rows, const WheelTuning &wheel) {
    painter.save();
    painter.translate(page.topLeft());
    const QRectF area(QPointF(0, 0), page.size());
    QLocale danish(QLocale::Danish, QLocale::Denmark);
    danish.setNumberOptions(QLocale::OmitGroupSeparator); // "1200,000", as a table reads best

    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(static_cast<int>(kTitlePoints * dotsPerPoint));
    font.setBold(true);
    painter.setFont(font);
    const QFontMetricsF titleMetrics(font);
    qreal y = titleMetrics.ascent();
    painter.drawText(QPointF(0, y), QStringLiteral("Stemmevejledning: ") + title);
    font.setBold(false);
    font.setPixelSize(static_cast<int>(kTablePoints * 1.3 * dotsPerPoint));
    painter.setFont(font);
    const GuideNote lowest = octave == TemperamentOctave::C4 ? GuideNote{0, 4} : GuideNote{5, 3};
    y += titleMetrics.descent() + QFontMetricsF(font).height();
    painter.drawText(QPointF(0, y),
                     QStringLiteral("A4 = %1 Hz. Tempereringsoktav %2\u2013%3, stemt fra A4 "
                                    "(stemmegaflen). Derefter oktaverne udad, rene.")
                         .arg(Number(danish, pitchA, 3), NoteText(lowest),
                              NoteText({lowest.pitchClass, lowest.octave + 1})));

    // The table: one line a row, the checks indented under their step.
    font.setPixelSize(static_cast<int>(kTablePoints * dotsPerPoint));
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const qreal line = metrics.height() * 1.15;
    const std::array<QString, 9> headings = {
        QStringLiteral("Trin"),    QStringLiteral("Stem"),
        QStringLiteral("Efter"),   QStringLiteral("Interval"),
        QStringLiteral("Hz"),      QStringLiteral("Cent"),
        QStringLiteral("Fra ren"), QStringLiteral("Sv\u00e6vninger/s"),
        QStringLiteral("")};
    // The columns' right edges (numbers) or left edges (words), in
    // shares of the page's width.
    const std::array<qreal, 9> at = {0.0, 0.07, 0.20, 0.36, 0.58, 0.68, 0.78, 0.91, 0.93};
    const std::array<bool, 9> right = {false, false, false, false, true, true, true, true, false};
    const auto cell = [&](std::size_t column, qreal baseline, const QString &text) {
        const qreal x = at[column] * area.width();
        painter.drawText(QPointF(right[column] ? x - metrics.horizontalAdvance(text) : x, baseline),
                         text);
    };
    y += 2.0 * line;
    font.setBold(true);
    painter.setFont(font);
    for (std::size_t c = 0; c < headings.size(); ++c)
        cell(c, y, headings[c]);
    font.setBold(false);
    painter.setFont(font);
    painter.drawLine(QPointF(0, y + metrics.descent()),
                     QPointF(area.width(), y + metrics.descent()));
    for (const GuideRow &row : rows) {
        y += line;
        if (!row.check) {
            cell(0, y, QString::number(row.step));
            cell(1, y, NoteText(row.note));
            cell(2, y, NoteText(row.reference));
        } else {
            cell(1, y, QStringLiteral("  kontrol"));
            cell(2, y, NoteText(row.note) + QStringLiteral("\u2013") + NoteText(row.reference));
        }
        cell(3, y, DanishIntervalName(row.interval));
        cell(4, y, Number(danish, row.noteHz, 3));
        cell(5, y, Number(danish, row.cents, 3));
        cell(6, y, Number(danish, row.deviationCents, 3));
        cell(7, y, Number(danish, row.beatsHz, 2));
        cell(8, y, DanishQualityName(row.quality));
    }

    // The wheel in what is left of the page.
    const qreal top = y + 2.0 * line;
    if (area.bottom() - top > area.height() * 0.2) {
        // Black on white, as paper is, whatever the desktop's theme.
        QPalette palette = QGuiApplication::palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        palette.setColor(QPalette::Text, Qt::black);
        const WheelStyle style{palette, danish};
        PaintTemperamentWheel(painter, QRectF(0, top, area.width(), area.bottom() - top), wheel,
                              nullptr, style);
    }
    painter.restore();
}

QByteArray TuningGuidePdf(const QString &title, double pitchA, TemperamentOctave octave,
                          const std::vector<GuideRow> &rows, const WheelTuning &wheel) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        throw std::runtime_error("the PDF could not be made");
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Harmovik"));
        writer.setResolution(kResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kMarginMillimetres, kMarginMillimetres,
                                                   kMarginMillimetres, kMarginMillimetres),
                                         QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("the PDF could not be made");
        PaintTuningGuideSheet(painter, QRectF(0, 0, writer.width(), writer.height()),
                              kResolution / 72.0, title, pitchA, octave, rows, wheel);
        if (!painter.end())
            throw std::runtime_error("the PDF could not be made");
    }
    return bytes;
}

} // namespace harmovik
