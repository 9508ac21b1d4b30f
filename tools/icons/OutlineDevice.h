#pragma once

#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QSize>

namespace brelwick::icons {

/// Takes down what is painted on it as filled outlines in device coordinates: a
/// stroke becomes the area its pen covers. Symbolic icons are recoloured by
/// overriding the fill of every shape, so they may hold no strokes.
class OutlineDevice : public QPaintDevice {
public:
    explicit OutlineDevice(QSize size);
    ~OutlineDevice() override;

    /// One outline per stroke or fill, in painting order.
    const QList<QPainterPath>& outlines() const;

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    QSize size_;
    Engine* engine_;
};

} // namespace brelwick::icons
