// The temperament wheel on screen: the one drawing routine painting into a
// widget that grows with its window. Painted as vectors on every repaint, it
// stays sharp at any device pixel ratio.
#pragma once

#include "gui/temperament_wheel.h"

#include <QStringList>
#include <QWidget>

#include <optional>

namespace harmovik {

class TemperamentWheelWidget : public QWidget {
    Q_OBJECT

public:
    explicit TemperamentWheelWidget(QWidget *parent = nullptr);

    // What the wheel shows: a tuning and, when given, a compared one in the
    // second colour. Repaints.
    void setTunings(const WheelTuning &tuning, const std::optional<WheelTuning> &compared);

    const WheelTuning &tuning() const { return tuning_; }
    const std::optional<WheelTuning> &compared() const { return compared_; }

    // Each fifth around the circle as a screen reader says it, "Fis eller
    // Ges til Cis eller Des: −2,0 cent", and the compared tuning's after it.
    const QStringList &spokenFifths() const { return spokenFifths_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void describe();

    WheelTuning tuning_;
    std::optional<WheelTuning> compared_;
    QStringList spokenFifths_;
};

} // namespace harmovik
