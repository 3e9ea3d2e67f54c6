// The temperament wheel drawn into SVG and PNG, read back: the texts of the
// SVG, and the pixels of the PNG where the marks of the fifths lie; and
// painted on a recording device, where its labels and marks are measured.
#include "gui/temperament_wheel.h"
#include "recorded_painting.h"

#include "core/builtin_tunings.h"
#include "core/temperaments.h"

#include <QImage>
#include <QMap>
#include <QPainter>
#include <QStringList>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace harmovik;

namespace {

WheelTuning Named(const char *name) {
    const std::optional<NamedTuning> tuning = FindNamedTuning(name);
    if (!tuning)
        throw std::invalid_argument(name);
    return MakeWheelTuning(QString::fromStdString(tuning->name), tuning->exact);
}

QPalette Light() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(239, 239, 239));
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    return palette;
}

QPalette Dark() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(32, 33, 36));
    palette.setColor(QPalette::WindowText, QColor(232, 232, 232));
    return palette;
}

struct SvgText {
    QString text;
    QString fill;
};

QList<SvgText> Texts(const QByteArray &svg) {
    QList<SvgText> texts;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QLatin1String("text")) {
            const QString fill = xml.attributes().value(QLatin1String("fill")).toString();
            texts.append(
                {xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed(), fill});
        }
    }
    if (xml.hasError())
        qWarning() << "SVG does not parse:" << xml.errorString();
    return texts;
}

bool IsNumber(const QString &text) {
    return !text.isEmpty() && (text.front().isDigit() || text.front() == QLatin1Char('+') ||
                               text.front() == QLatin1Char('-') || text.front() == QChar(0x2212));
}

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// Written with a point and ASCII signs; in another locale, as it writes
// them.
QStringList InLocale(const QStringList &numbers, const QLocale &locale) {
    QStringList result;
    for (QString n : numbers) {
        n.replace(QLatin1Char('.'), locale.decimalPoint());
        if (n.startsWith(QLatin1Char('-')))
            n = locale.negativeSign() + n.mid(1);
        else if (n.startsWith(QLatin1Char('+')))
            n = locale.positiveSign() + n.mid(1);
        result.append(n);
    }
    return result;
}

const QStringList kWindowNoteNames = {
    QStringLiteral("C"),     QStringLiteral("C#/Db"), QStringLiteral("D"),
    QStringLiteral("D#/Eb"), QStringLiteral("E"),     QStringLiteral("F"),
    QStringLiteral("F#/Gb"), QStringLiteral("G"),     QStringLiteral("G#/Ab"),
    QStringLiteral("A"),     QStringLiteral("A#/Bb"), QStringLiteral("H")};

// Equal temperament's published deviations, one value all round: every
// fifth -1.955 cents, every major third +13.686.
const QStringList kEqualFifths = QStringList(12, QStringLiteral("-2.0"));
const QStringList kEqualThirds = QStringList(12, QStringLiteral("+13.7"));

using harmovik::testing::RecordedShape;
using harmovik::testing::RecordedText;
using harmovik::testing::RecordingDevice;

struct Painting {
    std::vector<RecordedText> texts;
    std::vector<RecordedShape> marks;   // filled in a tuning's colour
    std::vector<RecordedShape> patches; // filled in the window's colour, the background left out
};

Painting Paint(const WheelTuning &tuning, const WheelTuning *compared, QSize size,
               const QLocale &locale) {
    RecordingDevice device(size);
    {
        QPainter painter(&device);
        PaintTemperamentWheel(painter, QRectF(QPointF(0, 0), QSizeF(size)), tuning, compared,
                              {Light(), locale});
    }
    Painting painting;
    painting.texts = device.engine.texts;
    const QRgb window = Light().color(QPalette::Window).rgb();
    for (const RecordedShape &shape : device.engine.shapes) {
        const QRgb brush = shape.brush.rgb();
        if (brush == WheelTuningColour(Light(), false).rgb() ||
            brush == WheelTuningColour(Light(), true).rgb())
            painting.marks.push_back(shape);
        else if (brush == window && shape.path.boundingRect().width() < size.width())
            painting.patches.push_back(shape);
    }
    return painting;
}

QString Describe(const RecordedText &text) {
    QString where;
    QDebug(&where) << text.rect;
    return QStringLiteral("\"%1\" at %2").arg(text.text, where);
}

// The least and the greatest distance from `centre` of a shape's outline.
std::pair<qreal, qreal> RadialExtent(const QPainterPath &path, const QPointF &centre) {
    qreal nearest = 1e9;
    qreal farthest = 0;
    for (const QPolygonF &polygon : path.toFillPolygons())
        for (const QPointF &point : polygon) {
            const qreal d = std::hypot(point.x() - centre.x(), point.y() - centre.y());
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
        }
    return {nearest, farthest};
}

// Equal temperament as its definition gives it: every fifth 1.955 cents
// narrow, every major third 13.686 wide, whatever the table's rounding.
WheelTuning ExactEqualTemperament() {
    WheelTuning tuning = Named("equal-440");
    for (Interval &interval : tuning.intervals) {
        if (interval.kind == IntervalKind::Fifth)
            interval.deviationCents = -1.955;
        else if (interval.kind == IntervalKind::MajorThird)
            interval.deviationCents = 13.686;
    }
    return tuning;
}

} // namespace

class TemperamentWheelTest : public QObject {
    Q_OBJECT

private slots:
    void svgHoldsTheNotesAndTheNumbers_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("point") << QLocale::c();
        QTest::newRow("comma") << QLocale(QLocale::Danish, QLocale::Denmark);
    }
    void svgHoldsTheNotesAndTheNumbers() {
        QFETCH(QLocale, locale);
        const QByteArray svg = TemperamentWheelSvg(Named("equal-440"), nullptr, {Light(), locale});
        const QList<SvgText> texts = Texts(svg);

        QStringList all;
        QStringList numbers;
        for (const SvgText &t : texts) {
            all.append(t.text);
            if (IsNumber(t.text))
                numbers.append(t.text);
        }
        for (const QString &note : kWindowNoteNames)
            QCOMPARE(all.count(note), 1);
        QVERIFY(all.contains(QStringLiteral("Ligesvævende stemning")));
        QCOMPARE(Sorted(numbers), Sorted(InLocale(kEqualFifths + kEqualThirds, locale)));
    }

    // Pure fifths come out as "0.0" without a sign; the wolf of the
    // pure-fifth tuning is a Pythagorean comma, 23.460 cents, narrow.
    void svgWritesZeroWithoutASignAndTheWolf() {
        const QList<SvgText> texts = Texts(
            TemperamentWheelSvg(Named("pythagorean-pure-440"), nullptr, {Light(), QLocale::c()}));
        QStringList all;
        for (const SvgText &t : texts)
            all.append(t.text);
        QVERIFY(all.contains(QStringLiteral("-23.5")));
        QVERIFY(all.contains(QStringLiteral("0.0")));
        QVERIFY(!all.contains(QStringLiteral("-0.0")));
        QVERIFY(!all.contains(QStringLiteral("+0.0")));
    }

    // A box left at 0 Hz (G here) leaves the fifths C-G and G-D and the major
    // thirds D#-G and G-H without cents: a dash stands for each of their
    // numbers, and the other twenty are drawn.
    void aNoteWithoutFrequencyGetsADash() {
        const MiddleOctave octave = {2616, 2772, 2937, 3111, 3296, 3492,
                                     3700, 0,    4153, 4400, 4662, 4939};
        const WheelTuning tuning =
            MakeWheelTuning(QStringLiteral("Egen"), ExactPitchesOfTenths(octave));
        const QList<SvgText> texts =
            Texts(TemperamentWheelSvg(tuning, nullptr, {Light(), QLocale::c()}));
        int dashes = 0;
        int numbers = 0;
        for (const SvgText &t : texts) {
            dashes += t.text == QStringLiteral("–");
            numbers += IsNumber(t.text);
        }
        QCOMPARE(dashes, 4);
        QCOMPARE(numbers, 20);
    }

    void comparedTuningHasItsNameAndNumbersInTheSecondColour() {
        const WheelTuning equal = Named("equal-440");
        const WheelTuning pythagorean = Named("pythagorean-pure-440");
        const QList<SvgText> texts =
            Texts(TemperamentWheelSvg(equal, &pythagorean, {Light(), QLocale::c()}));
        const QString second = WheelTuningColour(Light(), true).name();
        const QString first = WheelTuningColour(Light(), false).name();
        QVERIFY(first != second);

        int firstNumbers = 0;
        int secondNumbers = 0;
        bool secondTitle = false;
        bool wolfInSecond = false;
        for (const SvgText &t : texts) {
            if (IsNumber(t.text)) {
                firstNumbers += t.fill == first;
                secondNumbers += t.fill == second;
            }
            secondTitle |=
                t.text == QStringLiteral("Pytagoræisk, rene kvinter") && t.fill == second;
            wolfInSecond |= t.text == QStringLiteral("-23.5") && t.fill == second;
        }
        QCOMPARE(firstNumbers, 24);
        QCOMPARE(secondNumbers, 24);
        QVERIFY(secondTitle);
        QVERIFY(wolfInSecond);
    }

    void numbersFollowTheLocale() {
        const QLocale danish(QLocale::Danish, QLocale::Denmark);
        QCOMPARE(WheelNumber(13.711, danish), danish.positiveSign() + QStringLiteral("13,7"));
        QCOMPARE(WheelNumber(-1.766, QLocale::c()), QStringLiteral("-1.8"));
        QCOMPARE(WheelNumber(-0.04, QLocale::c()), QStringLiteral("0.0"));
        QCOMPARE(WheelNumber(0.04, danish), QStringLiteral("0,0"));
    }

    void pngHasTheSizeOfItsPixelRatioAndTheWindowsBackground_data() {
        QTest::addColumn<int>("ratio");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light 1") << 1 << false;
        QTest::newRow("light 2") << 2 << false;
        QTest::newRow("dark 1") << 1 << true;
        QTest::newRow("dark 2") << 2 << true;
    }
    void pngHasTheSizeOfItsPixelRatioAndTheWindowsBackground() {
        QFETCH(int, ratio);
        QFETCH(bool, dark);
        const QPalette palette = dark ? Dark() : Light();
        const QImage image =
            QImage::fromData(TemperamentWheelPng(Named("werckmeister-3-440"), nullptr,
                                                 {palette, QLocale::c()}, ratio),
                             "PNG");
        QCOMPARE(image.size(), kWheelPictureSize * ratio);
        QCOMPARE(image.pixelColor(0, 0).rgb(), palette.color(QPalette::Window).rgb());
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() / 2).rgb(),
                 palette.color(QPalette::Window).rgb());
    }

    // Every label as drawn, numbers and notes alike, clear of every other
    // and of every mark, and the patches that hide the circle's line under
    // the names clear of the marks too: with long marks (the wolf, the
    // meantone's wide thirds), with a compared tuning's second line of
    // numbers, with the comma's numbers, and at a small size.
    void labelsNeitherOverlapNorCoverTheMarks_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second"); // empty: nothing compared
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QLocale>("locale");
        const QLocale danish(QLocale::Danish, QLocale::Denmark);
        QTest::newRow("equal") << "equal-440"
                               << "" << kWheelPictureSize << QLocale::c();
        QTest::newRow("Pythagorean, wolf") << "pythagorean-pure-440"
                                           << "" << kWheelPictureSize << danish;
        QTest::newRow("equal with Werckmeister III")
            << "equal-440"
            << "werckmeister-3-440" << kWheelPictureSize << QLocale::c();
        QTest::newRow("meantone with Pythagorean")
            << "meantone-quarter-440"
            << "pythagorean-pure-440" << kWheelPictureSize << danish;
        QTest::newRow("compared, small") << "meantone-quarter-415"
                                         << "equal-440" << QSize(300, 340) << danish;
        QTest::newRow("compared, the widget's least size")
            << "meantone-quarter-440"
            << "pythagorean-pure-440" << QSize(200, 225) << danish;
        QTest::newRow("compared, wide") << "werckmeister-3-440"
                                        << "just-440" << QSize(900, 420) << QLocale::c();
    }
    void labelsNeitherOverlapNorCoverTheMarks() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QSize, size);
        QFETCH(QLocale, locale);
        const WheelTuning tuning = Named(first.toUtf8().constData());
        std::optional<WheelTuning> compared;
        if (!second.isEmpty())
            compared = Named(second.toUtf8().constData());
        const Painting painting = Paint(tuning, compared ? &*compared : nullptr, size, locale);

        // 12 notes, 24 numbers a tuning, the names and the legend's two lines.
        const std::size_t tunings = compared ? 2 : 1;
        QCOMPARE(painting.texts.size(), 12 + 24 * tunings + tunings + 2);
        QCOMPARE(painting.patches.size(), std::size_t{12});
        QVERIFY(painting.marks.size() > 0);
        const QRectF area(QPointF(0, 0), QSizeF(size));
        for (std::size_t i = 0; i < painting.texts.size(); ++i) {
            const RecordedText &text = painting.texts[i];
            QVERIFY2(area.contains(text.rect), qPrintable(Describe(text)));
            for (std::size_t j = i + 1; j < painting.texts.size(); ++j)
                QVERIFY2(!text.rect.intersects(painting.texts[j].rect),
                         qPrintable(Describe(text) + " and " + Describe(painting.texts[j])));
            for (const RecordedShape &mark : painting.marks)
                QVERIFY2(!mark.path.intersects(text.rect),
                         qPrintable(Describe(text) + " covers a mark"));
        }
        for (const RecordedShape &patch : painting.patches)
            for (const RecordedShape &mark : painting.marks)
                QVERIFY(!mark.path.intersects(patch.path));
        // Still large enough to read: the numbers at least 8 pixels high on
        // the picture files' size.
        if (size == kWheelPictureSize)
            for (const RecordedText &text : painting.texts)
                QVERIFY2(text.rect.height() >= 8, qPrintable(Describe(text)));
    }

    // Equal deviations drawn alike all round: with every fifth and every
    // third of equal temperament as its definition gives them, the twelve
    // marks of each ring lie at the same distances from the centre and
    // cover the same area, and the twelve numbers are the same text at the
    // same size.
    void equalDeviationsLookTheSameAllRound() {
        const Painting painting =
            Paint(ExactEqualTemperament(), nullptr, kWheelPictureSize, QLocale::c());
        const WheelLayout layout =
            LayoutTemperamentWheel(QRectF(QPointF(0, 0), QSizeF(kWheelPictureSize)), false);
        QCOMPARE(painting.marks.size(), std::size_t{24});
        std::vector<std::pair<qreal, qreal>> outer;
        std::vector<std::pair<qreal, qreal>> inner;
        for (const RecordedShape &mark : painting.marks) {
            const auto extent = RadialExtent(mark.path, layout.centre);
            (extent.first > 0.3 * layout.side ? outer : inner).push_back(extent);
        }
        QCOMPARE(outer.size(), std::size_t{12});
        QCOMPARE(inner.size(), std::size_t{12});
        for (const auto *ring : {&outer, &inner})
            for (const auto &extent : *ring) {
                // Within what flattening the arcs into polygons leaves.
                QVERIFY(std::abs(extent.first - ring->front().first) < 0.1);
                QVERIFY(std::abs(extent.second - ring->front().second) < 0.1);
            }
        QVERIFY(outer.front().second - outer.front().first > 1.0);

        QStringList numbers;
        QMap<QString, QList<QSizeF>> sizes;
        for (const RecordedText &text : painting.texts)
            if (IsNumber(text.text)) {
                numbers << text.text;
                sizes[text.text] << text.rect.size();
            }
        QCOMPARE(numbers.count(QStringLiteral("-2.0")), 12);
        QCOMPARE(numbers.count(QStringLiteral("+13.7")), 12);
        QCOMPARE(numbers.size(), 24);
        for (const QList<QSizeF> &ring : sizes)
            for (const QSizeF &size : ring)
                QCOMPARE(size, ring.front());
    }

    void pngRefusesAnotherPixelRatio() {
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            TemperamentWheelPng(Named("equal-440"), nullptr, {Light(), QLocale::c()}, 3));
    }

    // The shape of a temperament in the marks of its fifths, looked at in the
    // pixels, at both ratios: equal temperament an even ring of short marks
    // (2 cents narrow each), the Pythagorean tuning one long mark (the wolf
    // G#-D#, position 8) and none elsewhere, Werckmeister III long marks on
    // C-G, G-D, D-A and H-F# (positions 0, 1, 2, 5) and none on its pure
    // fifths.
    void fifthMarksShowTheShape_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("ratio");
        QTest::addColumn<QList<int>>("marked"); // positions with a mark
        QTest::addColumn<qreal>("along");       // where a mark is looked for
        const QList<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        for (int ratio : {1, 2}) {
            const QByteArray r = QByteArray::number(ratio);
            QTest::newRow("equal " + r) << QStringLiteral("equal-440") << ratio << all << 0.05;
            QTest::newRow("pythagorean " + r)
                << QStringLiteral("pythagorean-pure-440") << ratio << QList<int>{8} << 0.5;
            QTest::newRow("werckmeister " + r)
                << QStringLiteral("werckmeister-3-440") << ratio << QList<int>{0, 1, 2, 5} << 0.2;
        }
    }
    void fifthMarksShowTheShape() {
        QFETCH(QString, name);
        QFETCH(int, ratio);
        QFETCH(QList<int>, marked);
        QFETCH(qreal, along);
        const QImage image =
            QImage::fromData(TemperamentWheelPng(Named(name.toUtf8().constData()), nullptr,
                                                 {Light(), QLocale::c()}, ratio),
                             "PNG");
        const WheelLayout layout =
            LayoutTemperamentWheel(QRectF(QPointF(0, 0), QSizeF(kWheelPictureSize)), false);
        const QRgb mark = WheelTuningColour(Light(), false).rgb();
        const QRgb background = Light().color(QPalette::Window).rgb();
        for (int position = 0; position < 12; ++position) {
            const QPoint at = (FifthMarkPoint(layout, position, along) * ratio).toPoint();
            const QRgb pixel = image.pixel(at);
            if (marked.contains(position))
                QVERIFY2(pixel == mark, qPrintable(QStringLiteral("no mark at %1").arg(position)));
            else
                QVERIFY2(pixel == background,
                         qPrintable(QStringLiteral("a mark at %1").arg(position)));
        }
    }
};

QTEST_MAIN(TemperamentWheelTest)
#include "temperament_wheel_test.moc"
