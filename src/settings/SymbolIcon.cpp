/*
 * Paints symbols from shapes given as fractions of the requested size, so the same routine serves
 * any resolution. drawn prepares a transparent pixmap and a painter with no pen and the colour as
 * its brush, then picks a routine by name. The routines depend on that starting state and may
 * leave it changed, as each painter is used for one symbol only. themed collects several drawn
 * sizes into a fallback icon and hands it to the icon theme lookup.
 */
#include "settings/SymbolIcon.h"

#include "drawing/EyeMark.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QtMath>

namespace brelwick::SymbolIcon {

namespace {

// An empty result means that the symbol has no theme counterpart, and themed then uses the drawing
// alone.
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
        // Eight circles, 45 degrees apart. At s = 32 their centres lie 11.52 from the middle with
        // radius 2.88, so the teeth reach 14.4 of the 16 available.
        teeth.addEllipse(c + d * s * 0.36, s * 0.09, s * 0.09);
    }
    p.drawPath(teeth);
    p.drawEllipse(c, s * 0.34, s * 0.34);
    // Clear mode erases to transparency whatever the brush colour is, so the hole must be cut
    // after the disc is painted.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(c, s * 0.13, s * 0.13);
}

void drawLockDisplay(QPainter& p, double s) {
    // The colour is read from the brush before the brush is switched off, since the painter
    // arrives without a pen.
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
    // Angles count sixteenths of a degree, so 180 * 16 is the upper half of the ellipse. It ends
    // at 0.26 + 0.12 = 0.38 of the height, exactly the top of the body.
    p.drawArc(QRectF(s * 0.42, s * 0.26, s * 0.16, s * 0.24), 0, 180 * 16);
}

void drawLock(QPainter& p, double s) {
    p.drawRoundedRect(QRectF(s * 0.2, s * 0.45, s * 0.6, s * 0.45), s * 0.08, s * 0.08);
    p.setPen(QPen(p.brush().color(), s * 0.1));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(s * 0.3, s * 0.12, s * 0.4, s * 0.6), 0, 180 * 16);
    // The arc ends at 0.42 of the height and the body starts at 0.45; these two short lines close
    // the gap.
    p.drawLine(QPointF(s * 0.3, s * 0.42), QPointF(s * 0.3, s * 0.46));
    p.drawLine(QPointF(s * 0.7, s * 0.42), QPointF(s * 0.7, s * 0.46));
}

void drawBolt(QPainter& p, double s) {
    // Listed in order round the outline; drawPolygon joins the last point to the first.
    const QPointF points[] = {{s * 0.58, s * 0.06}, {s * 0.2, s * 0.56}, {s * 0.47, s * 0.56},
                              {s * 0.4, s * 0.94},  {s * 0.8, s * 0.42}, {s * 0.53, s * 0.42}};
    p.drawPolygon(points, 6);
}

void drawBell(QPainter& p, double s) {
    QPainterPath bell;
    bell.moveTo(s * 0.14, s * 0.74);
    // The two curves mirror each other about the middle: 0.14 pairs with 0.86, 0.26 with 0.74 and
    // 0.22 with 0.78. Change them together.
    bell.cubicTo(s * 0.26, s * 0.62, s * 0.22, s * 0.2, s * 0.5, s * 0.16);
    bell.cubicTo(s * 0.78, s * 0.2, s * 0.74, s * 0.62, s * 0.86, s * 0.74);
    bell.closeSubpath();
    p.drawPath(bell);
    p.drawEllipse(QPointF(s * 0.5, s * 0.82), s * 0.1, s * 0.08);
    p.drawEllipse(QPointF(s * 0.8, s * 0.22), s * 0.14, s * 0.14);
}

void drawKeyboard(QPainter& p, double s) {
    const QColor c = p.brush().color();
    p.setPen(QPen(c, s * 0.07));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.24, s * 0.88, s * 0.54), s * 0.08, s * 0.08);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Keys are 0.08 wide at steps of 0.14, which leaves gaps of 0.06 between them.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col)
            p.drawRect(
                QRectF(s * (0.17 + col * 0.14), s * (0.34 + row * 0.13), s * 0.08, s * 0.07));
    p.drawRect(QRectF(s * 0.3, s * 0.61, s * 0.4, s * 0.07));
}

void drawXmarkCircle(QPainter& p, double s) {
    p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    // In clear mode the pen's black is not seen; the strokes cut the cross out of the disc.
    p.setPen(QPen(Qt::black, s * 0.1, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.34, s * 0.34), QPointF(s * 0.66, s * 0.66));
    p.drawLine(QPointF(s * 0.66, s * 0.34), QPointF(s * 0.34, s * 0.66));
}

} // namespace

// Names that match no branch end in the lock display, which is also how "lock.display" itself is
// reached.
QPixmap drawn(const QString& symbol, int size, const QColor& color) {
    if (symbol == QLatin1String("eye"))
        return QPixmap::fromImage(EyeMark::iconImage(size, 1.0, color));
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    if (symbol == QLatin1String("gearshape") || symbol == QLatin1String("gearshape.fill"))
        drawGear(p, size);
    else if (symbol == QLatin1String("lock.fill"))
        drawLock(p, size);
    else if (symbol == QLatin1String("bolt.fill"))
        drawBolt(p, size);
    else if (symbol == QLatin1String("bell.badge.fill"))
        drawBell(p, size);
    else if (symbol == QLatin1String("keyboard"))
        drawKeyboard(p, size);
    else if (symbol == QLatin1String("xmark.circle.fill"))
        drawXmarkCircle(p, size);
    else
        drawLockDisplay(p, size);
    return pixmap;
}

QIcon themed(const QString& symbol) {
    // The fallback pictures keep the text colour of this moment; a later palette change needs a
    // new icon.
    const QColor color = QGuiApplication::palette().color(QPalette::WindowText);
    QIcon fallback;
    for (int size : {16, 24, 32, 48})
        fallback.addPixmap(drawn(symbol, size, color));
    const QString name = themeName(symbol);
    return name.isEmpty() ? fallback : QIcon::fromTheme(name, fallback);
}

} // namespace brelwick::SymbolIcon
