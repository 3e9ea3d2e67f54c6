// The tuner's needle on its own: it moves to a reading in steps rather than
// jumping, stops on the scale's end, rests in the middle without a reading,
// and a steady reading does not draw it again.
#include "gui/TunerNeedle.h"

#include <QtTest>

#include <memory>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TunerNeedleTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        needle_ = std::make_unique<TunerNeedle>();
        needle_->installEventFilter(&counter_);
        needle_->show();
        QVERIFY(QTest::qWaitForWindowExposed(needle_.get()));
    }

    void cleanup() { needle_.reset(); }

    // On its way to +20 cents it stands between, and then on the reading.
    void movesSmoothlyToTheReading() {
        needle_->setTarget(20.0);
        QTRY_VERIFY(needle_->shown() > 0.0);
        QVERIFY2(needle_->shown() < 20.0, qPrintable(QString::number(needle_->shown())));
        QTRY_COMPARE(needle_->shown(), 20.0);
        // Past the scale's end it stops on the end.
        needle_->setTarget(-80.0);
        QTRY_COMPARE(needle_->shown(), -50.0);
        // Without a reading it goes back to the middle.
        needle_->setTarget(std::nullopt);
        QTRY_COMPARE(needle_->shown(), 0.0);
    }

    // Readings of a steady tone, ten a second, a hundredth of a cent apart:
    // the needle stays where it is and is not drawn again, while a new
    // reading or its end is drawn.
    void aSteadyReadingIsNotDrawnAgain() {
        needle_->setTarget(7.85);
        QTRY_COMPARE(needle_->shown(), 7.85);
        QTest::qWait(100); // the last step's paint
        counter_.paints = 0;
        for (const double cents : {7.86, 7.84, 7.85, 7.87, 7.85}) {
            needle_->setTarget(cents);
            QTest::qWait(100);
        }
        QCOMPARE(counter_.paints, 0);
        QCOMPARE(needle_->shown(), 7.85);

        needle_->setTarget(9.0);
        QTRY_COMPARE(needle_->shown(), 9.0);
        QVERIFY(counter_.paints > 1);

        // In the middle without a reading, it is drawn again greyed when the
        // readings end, once, and then not again.
        needle_->setTarget(std::nullopt);
        QTRY_COMPARE(needle_->shown(), 0.0);
        QTest::qWait(100);
        counter_.paints = 0;
        for (int i = 0; i < 5; ++i) {
            needle_->setTarget(std::nullopt);
            QTest::qWait(100);
        }
        QCOMPARE(counter_.paints, 0);
        // A reading on the middle itself changes its colour: drawn.
        needle_->setTarget(0.01);
        QTRY_VERIFY(counter_.paints > 0);
    }

private:
    std::unique_ptr<TunerNeedle> needle_;
    PaintCounter counter_;
};

QTEST_MAIN(TunerNeedleTest)
#include "tuner_needle_test.moc"
