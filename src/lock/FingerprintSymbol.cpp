#include "lock/FingerprintSymbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace brelwick::FingerprintSymbol {
namespace {

// Theme names of a fingerprint, most specific first. Symbolic icons are masks that
// take our colour; the others are shown as their theme drew them.
constexpr const char* kThemeNames[] = {"auth-fingerprint-symbolic", "fingerprint",
                                       "fingerprint-symbolic"};

QPixmap fromTheme(const QColor& color, int side, qreal dpr) {
    for (const char* name : kThemeNames) {
        const QIcon themed = QIcon::fromTheme(QLatin1String(name));
        if (themed.isNull())
            continue;
        QPixmap pixmap = themed.pixmap(QSize(side, side), dpr);
        if (pixmap.isNull())
            continue;
        if (QLatin1String(name).endsWith(QLatin1String("-symbolic"))) {
            QPainter tint(&pixmap);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()), color);
        }
        return pixmap;
    }
    return {};
}

QPixmap drawn(const QColor& color, int side, qreal dpr) {
    const int pixels = qMax(1, int(std::ceil(side * dpr)));
    QPixmap pixmap(pixels, pixels);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    draw(painter, QRectF(0, 0, side, side), color);
    return pixmap;
}

} // namespace

QIcon icon(const QColor& color, int side) {
    QIcon result;
    for (const qreal dpr : {1.0, 2.0, 3.0}) {
        QPixmap pixmap = fromTheme(color, side, dpr);
        if (pixmap.isNull())
            pixmap = drawn(color, side, dpr);
        result.addPixmap(pixmap);
    }
    return result;
}

void draw(QPainter& painter, const QRectF& r, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(r.topLeft());
    const qreal u = qMin(r.width(), r.height()) / 100.0;
    painter.scale(u, u);
    QPen pen(color, 5.5, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    // Ridges around a core at (50, 54): upright ovals, open at the bottom as a fingertip's
    // are, each reaching further down than the one around it. Angles in degrees,
    // counter-clockwise from three o'clock.
    const struct {
        qreal radius, from, span;
    } ridges[] = {{44, 25, 130}, {35, -15, 210}, {26, -50, 280}, {17, -75, 330}};
    for (const auto& ridge : ridges) {
        const qreal rx = ridge.radius * 0.8;
        const QRectF box(50 - rx, 54 - ridge.radius, 2 * rx, 2 * ridge.radius);
        QPainterPath path;
        path.arcMoveTo(box, ridge.from);
        path.arcTo(box, ridge.from, ridge.span);
        painter.drawPath(path);
    }
    painter.drawLine(QPointF(50, 46), QPointF(50, 66));
    painter.restore();
}

} // namespace brelwick::FingerprintSymbol
