/*
 * Draws a row of rounded boxes with a centred text in each, at a fixed size worked out from the
 * texts. caps() supplies the rectangles for both the size hint and the painting, so the space
 * reserved and the boxes drawn stay in agreement.
 */
#include "settings/KeyCaps.h"

#include <QPainter>
#include <QPainterPath>

namespace brelwick {

namespace {
constexpr qreal kMinWidth = 28, kHeight = 26, kPadding = 4, kSpacing = 4, kRadius = 6;
} // namespace

KeyCaps::KeyCaps(QStringList keys, QWidget* parent) : QWidget(parent), keys_(std::move(keys)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont KeyCaps::capFont() const {
    QFont f = font();
    // The other platform's points are our device-independent pixels.
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    return f;
}

QList<QRectF> KeyCaps::caps() const {
    const QFontMetricsF metrics(capFont());
    QList<QRectF> result;
    // The half pixel centres the 1-pixel outline on a pixel, so at scale 1 it is not smeared over
    // two.
    qreal x = 0.5;
    for (const QString& key : keys_) {
        // Padding comes on top of the minimum: a text 10 wide gives 28 + 8 = 36, and the next cap
        // starts at 0.5 + 36 + 4 = 40.5.
        const qreal w = std::max(kMinWidth, metrics.horizontalAdvance(key)) + 2 * kPadding;
        result << QRectF(x, 0.5, w, kHeight);
        x += w + kSpacing;
    }
    return result;
}

QSize KeyCaps::sizeHint() const {
    const QList<QRectF> all = caps();
    if (all.isEmpty())
        return {0, int(kHeight) + 1};
    // For one cap 36 wide, right() is 36.5, so the width is 37 + 1 = 38.
    return {int(std::ceil(all.last().right())) + 1, int(kHeight) + 1};
}

void KeyCaps::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(capFont());
    QColor stroke = palette().color(QPalette::WindowText);
    stroke.setAlphaF(0.3 * 0.55);
    const QList<QRectF> all = caps();
    for (int i = 0; i < all.size(); ++i) {
        p.setPen(QPen(stroke, 1));
        p.setBrush(palette().color(QPalette::Button));
        p.drawRoundedRect(all[i], kRadius, kRadius);
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(all[i], Qt::AlignCenter, keys_[i]);
    }
}

} // namespace brelwick
