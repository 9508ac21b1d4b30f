/*
 * Paints a checkable button as a rounded track with a round knob at one end, while QAbstractButton
 * supplies the toggling and the signals.
 */
#include "settings/ToggleSwitch.h"

#include <QPainter>

namespace brelwick {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const {
    return {38, 22};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal r = track.height() / 2;
    QColor on = palette().color(QPalette::Highlight);
    QColor off = palette().color(QPalette::Mid);
    QColor fill = isChecked() ? on : off;
    if (!isEnabled())
        fill.setAlphaF(0.35);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, r, r);
    // At 38 x 22 the track is 36 x 20 and the knob 16 wide, 2 inside the track: x is 3 when off
    // and 37 - 2 - 16 = 19 when on.
    const qreal d = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    QColor knob(Qt::white);
    if (!isEnabled())
        knob.setAlphaF(0.7);
    p.setBrush(knob);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

} // namespace brelwick
