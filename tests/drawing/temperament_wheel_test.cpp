// The temperament wheel drawn into SVG and PNG, read back: the texts of the
// SVG, and the pixels of the PNG where the marks of the fifths lie.
#include "gui/temperament_wheel.h"

#include "core/builtin_tunings.h"
#include "core/temperaments.h"

#include <QImage>
#include <QStringList>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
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
