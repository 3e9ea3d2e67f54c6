// A paint device that records what is painted on it instead of drawing it:
// every text with the rectangle its line takes (from its baseline, ascent,
// descent and advance) and its pen's colour, and every filled shape with
// its brush's colour, all in the device's coordinates. Tests read the
// wheel's geometry from it as the painter gave it, not as the drawing code
// meant it.
#pragma once

#include <QBrush>
#include <QColor>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

#include <vector>

namespace harmovik::testing {

struct RecordedText {
    QString text;
    QRectF rect;
    QColor colour;
};

struct RecordedShape {
    QPainterPath path;
    QColor brush;
};

class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    std::vector<RecordedText> texts;
    std::vector<RecordedShape> shapes;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &changed) override {
        if (changed.state() & QPaintEngine::DirtyPen)
            pen_ = changed.pen();
        if (changed.state() & QPaintEngine::DirtyBrush)
            brush_ = changed.brush();
        if (changed.state() & QPaintEngine::DirtyTransform)
            transform_ = changed.transform();
    }

    void drawTextItem(const QPointF &p, const QTextItem &item) override {
        const QRectF line(p.x(), p.y() - item.ascent(), item.width(),
                          item.ascent() + item.descent());
        texts.push_back({item.text(), transform_.mapRect(line), pen_.color()});
    }

    void drawPath(const QPainterPath &path) override {
        if (brush_.style() != Qt::NoBrush)
            shapes.push_back({transform_.map(path), brush_.color()});
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override {
        if (mode == PolylineMode)
            return;
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        path.closeSubpath();
        drawPath(path);
    }

    void drawRects(const QRectF *rects, int count) override {
        for (int i = 0; i < count; ++i) {
            QPainterPath path;
            path.addRect(rects[i]);
            drawPath(path);
        }
    }

    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}

private:
    QPen pen_;
    QBrush brush_;
    QTransform transform_;
};

class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(QSize size) : size_(size) {}
    QPaintEngine *paintEngine() const override { return &engine; }

    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        case PdmNumColors:
            return 0;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size_;
};

} // namespace harmovik::testing
