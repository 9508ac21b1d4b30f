/*
 * Records painting as geometry instead of pixels. A QPainter opened on the device is given its
 * engine, which keeps the current pen, brush and transform from state updates and applies them to
 * each path or polygon that follows. Results gather in one list in device coordinates, which
 * callers read back through the device. Beginning a new painting does not clear that list, so a
 * reused device keeps adding to it.
 */
#include "OutlineDevice.h"

#include <QPainterPathStroker>
#include <QPolygonF>

#include <climits>
#include <utility>

namespace brelwick::icons {

class OutlineDevice::Engine : public QPaintEngine {
public:
    // All features: QPainter then hands over paths and transforms untouched
    // instead of flattening them first.
    Engine() : QPaintEngine(AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    // Draw calls bring geometry alone, so the state must be remembered here; a part not marked
    // dirty keeps its earlier value.
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyPen)
            pen_ = state.pen();
        if (state.state() & DirtyBrush)
            brush_ = state.brush();
        if (state.state() & DirtyTransform)
            transform_ = state.transform();
    }

    void drawPath(const QPainterPath& path) override {
        if (brush_.style() != Qt::NoBrush)
            outlines << transform_.map(path);
        // Comes after the fill, so a path with both brush and pen adds two outlines, the stroke on
        // top. Under a scale of 3, a pen 2 wide covers 6, or still 2 if cosmetic.
        if (pen_.style() != Qt::NoPen) {
            const QPainterPathStroker stroker(pen_);
            // A cosmetic pen is as wide on the device as it says, whatever the transform.
            outlines << (pen_.isCosmetic() ? stroker.createStroke(transform_.map(path))
                                           : transform_.map(stroker.createStroke(path)));
        }
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        if (mode != PolylineMode) {
            path.closeSubpath();
            drawPath(path);
            return;
        }
        // An open line has no inside to fill. The brush must go back afterwards, since updateState
        // won't resend an unchanged one.
        const QBrush brush = std::exchange(brush_, Qt::NoBrush);
        drawPath(path);
        brush_ = brush;
    }

    // The mark is vector strokes only; pictures have no outline to give.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

    QList<QPainterPath> outlines;

private:
    QPen pen_;
    QBrush brush_;
    QTransform transform_;
};

OutlineDevice::OutlineDevice(QSize size) : size_(size), engine_(new Engine) {}

OutlineDevice::~OutlineDevice() {
    delete engine_;
}

// The reference points into the engine, so it is valid only while the device lives.
const QList<QPainterPath>& OutlineDevice::outlines() const {
    return engine_->outlines;
}

QPaintEngine* OutlineDevice::paintEngine() const {
    return engine_;
}

int OutlineDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
    case PdmWidth:
        return size_.width();
    case PdmHeight:
        return size_.height();
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    // Whole millimetres at 96 dpi: 16 pixels give 4.23, rounded to 4.
    case PdmWidthMM:
        return qRound(size_.width() * 25.4 / 96);
    case PdmHeightMM:
        return qRound(size_.height() * 25.4 / 96);
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return INT_MAX;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}

} // namespace brelwick::icons
