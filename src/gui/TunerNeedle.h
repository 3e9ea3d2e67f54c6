// The tuner's needle: a scale from -50 to +50 cents with the needle at the
// reading, moving smoothly towards each new one rather than jumping, and
// resting in the middle, greyed, when nothing is measured.
#pragma once

#include <QWidget>

#include <optional>

class QTimer;

class TunerNeedle : public QWidget {
    Q_OBJECT
public:
    explicit TunerNeedle(QWidget *parent = nullptr);

    // The deviation to move to, in cents; nothing: no reading.
    void setTarget(std::optional<double> cents);
    std::optional<double> target() const { return target_; }
    // Where the needle stands now, on its way to the target.
    double shown() const { return shown_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void step();

    std::optional<double> target_;
    double shown_ = 0.0;
    QTimer *timer_ = nullptr;
};
