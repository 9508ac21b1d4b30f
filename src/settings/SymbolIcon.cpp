#include "settings/SymbolIcon.h"

#include "agent/EyeMark.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QtMath>

namespace brelwick::SymbolIcon {

namespace {

QString themeName(const QString& symbol) {
    if (symbol == QLatin1String("gearshape"))
        return QStringLiteral("preferences-system");
    if (symbol == QLatin1String("lock.display"))
        return QStringLiteral("system-lock-screen");
    if (symbol == QLatin1String("eye"))
        return QStringLiteral("view-visible");
    return {};
}

void drawGear(QPainter& p, double s) {
    QPainterPath teeth;
    const QPointF c(s / 2, s / 2);
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        const QPointF d(std::cos(a), std::sin(a));
        teeth.addEllipse(c + d * s * 0.36, s * 0.09, s * 0.09);
    }
    p.drawPath(teeth);
    p.drawEllipse(c, s * 0.34, s * 0.34);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(c, s * 0.13, s * 0.13);
}

void drawLockDisplay(QPainter& p, double s) {
    QPen pen(p.brush().color(), s * 0.08);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(s * 0.08, s * 0.12, s * 0.84, s * 0.58), s * 0.06, s * 0.06);
    p.drawLine(QPointF(s * 0.35, s * 0.88), QPointF(s * 0.65, s * 0.88));
    p.setPen(Qt::NoPen);
    p.setBrush(pen.color());
    p.drawRect(QRectF(s * 0.38, s * 0.38, s * 0.24, s * 0.2));
    p.setPen(QPen(pen.color(), s * 0.05));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(s * 0.42, s * 0.26, s * 0.16, s * 0.24), 0, 180 * 16);
}

} // namespace

QPixmap drawn(const QString& symbol, int size, const QColor& color) {
    if (symbol == QLatin1String("eye"))
        return QPixmap::fromImage(EyeMark::iconImage(size, 1.0, color));
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    if (symbol == QLatin1String("gearshape"))
        drawGear(p, size);
    else
        drawLockDisplay(p, size);
    return pixmap;
}

QIcon themed(const QString& symbol) {
    const QColor color = QGuiApplication::palette().color(QPalette::WindowText);
    QIcon fallback;
    for (int size : {16, 24, 32, 48})
        fallback.addPixmap(drawn(symbol, size, color));
    const QString name = themeName(symbol);
    return name.isEmpty() ? fallback : QIcon::fromTheme(name, fallback);
}

} // namespace brelwick::SymbolIcon
