/*
 * Paints an eye inside a ring from vector shapes on a grid 100 units wide. drawIcon() does the
 * painting; iconImage() gives it a transparent image, drawAppIcon() first lays a dark disc under
 * it, and appIconImage() wraps that in an image. The functions that take a painter restore its
 * state before they return.
 */
#include "drawing/EyeMark.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace brelwick::EyeMark {
namespace {

// A lid on the 100-unit grid: a cubic from (a, 50) to (b, 50) whose control
// points sit a third of the way in, at height y.
QPainterPath lid(double a, double b, double y) {
    // The middle of the curve gets only three quarters of the way from 50 to y: for y = 34 it lies
    // at 0.25 * 50 + 0.75 * 34 = 38.
    const double d = (b - a) / 3.0;
    QPainterPath path(QPointF(a, 50));
    path.cubicTo(QPointF(a + d, y), QPointF(b - d, y), QPointF(b, 50));
    return path;
}

} // namespace

void drawIcon(QPainter& painter, const QRectF& r, double t, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(r.topLeft());
    // Width alone sets the scale, so in a rectangle that is not square the mark stays round and
    // keeps to the top left.
    const double u = r.width() / 100.0;
    painter.scale(u, u);

    QPen pen(color, 7.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen);
    painter.drawEllipse(QRectF(9, 9, 82, 82));

    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // At t = 0 the control height is 50, which makes this lid a flat line; at t = 1 it is 34. The
    // ends of both lids move to 24 and 76 at t = 1, so the open eye closes at its corners.
    painter.drawPath(lid(22 + 2 * t, 78 - 2 * t, 50 - 16 * t));
    painter.drawPath(lid(27 - 3 * t, 73 + 3 * t, 66));

    if (t > 0.35) {
        // The pupil's radius grows from 0 at t = 0.35 to 8 at t = 1, with 4 at t = 0.675; the cap
        // holds it at 8 beyond that.
        const double p = std::min((t - 0.35) / 0.65, 1.0) * 8.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(50 - p, 50 - p, 2 * p, 2 * p));
    }
    painter.restore();
}

QImage iconImage(int size, double t, const QColor& color, qreal devicePixelRatio) {
    const int pixels = qRound(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawIcon(painter, QRectF(0, 0, size, size), t, color);
    painter.end();
    image.setText(QStringLiteral("Description"), QStringLiteral("brelwick"));
    return image;
}

void drawAppIcon(QPainter& painter, const QRectF& r) {
    // The disc reaches just past the ring.
    const double u = r.width() / 100.0;
    QLinearGradient backdrop(r.topLeft(), r.bottomLeft());
    backdrop.setColorAt(0, QColor(0x3b, 0x4a, 0x6b));
    backdrop.setColorAt(1, QColor(0x17, 0x1f, 0x33));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backdrop);
    // The radius is 47 units, against the ring's outer edge at 41 + 3.75 = 44.75.
    painter.drawEllipse(QRectF(r.x() + 3 * u, r.y() + 3 * u, 94 * u, 94 * u));
    painter.restore();
    drawIcon(painter, r, 1.0, Qt::white);
}

QImage appIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawAppIcon(painter, QRectF(0, 0, size, size));
    painter.end();
    return image;
}

} // namespace brelwick::EyeMark
