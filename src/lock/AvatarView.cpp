/*
 * Paints a picture cut to a circle on a square widget of fixed size. Each paint event builds the
 * result anew off screen: the picture is fitted, an ellipse masks it, and the canvas is copied to
 * the widget. Nothing is cached, so a changed device pixel ratio takes effect at the next paint.
 */
#include "lock/AvatarView.h"

#include <QPainter>

#include <cmath>

namespace brelwick {

AvatarView::AvatarView(QImage picture, int side, QWidget* parent)
    : QWidget(parent), picture_(std::move(picture)) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void AvatarView::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    // Drawn on a canvas of the device's pixels and cut out there, so the circle's edge is
    // smooth (a clip path would leave it jagged).
    const qreal dpr = devicePixelRatioF();
    const QSizeF points = size();
    QImage canvas(qMax(1, int(std::ceil(points.width() * dpr))),
                  qMax(1, int(std::ceil(points.height() * dpr))),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // A 200 by 100 picture in a square of 80 becomes 80 by 40, with 20 points left transparent
        // above and below.
        const QSizeF fitted = picture_.deviceIndependentSize().scaled(points, Qt::KeepAspectRatio);
        p.drawImage(QRectF(QPointF((points.width() - fitted.width()) / 2,
                                   (points.height() - fitted.height()) / 2),
                           fitted),
                    picture_);
        QImage mask(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(dpr);
        mask.fill(Qt::transparent);
        {
            QPainter m(&mask);
            m.setRenderHint(QPainter::Antialiasing);
            m.setPen(Qt::NoPen);
            m.setBrush(Qt::black);
            m.drawEllipse(QRectF(QPointF(0, 0), points));
        }
        // DestinationIn multiplies the canvas by the mask's alpha, so the ellipse's smooth edge
        // carries over and its black is never seen.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(QPointF(0, 0), mask);
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), canvas);
}

} // namespace brelwick
