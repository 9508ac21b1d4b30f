#pragma once

#include "platform/Clock.h"
#include "prefs/Prefs.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <optional>

namespace brelwick {

/// The hot-corner trigger: the pointer must rest half a second in the chosen corner of
/// any screen, and after firing it must leave that corner once before it fires again.
class HotCornerCheck final {
public:
    static constexpr qint64 kDwellMs = 500;
    static constexpr int kIntervalMs = 250;

    /// One check, run every kIntervalMs while a corner is chosen: true when the lock
    /// should start now. pointer and screens in Qt's global pixels (y down), the primary
    /// screen first; now on the clock that only counts time passing.
    bool check(int hotCorner, bool locked, QPoint pointer, const QList<QRect>& screens,
               Clock::Moment now);

    /// Whether pointer lies in the chosen corner of any of screens (same coordinates).
    static bool inCorner(HotCorner corner, QPoint pointer, const QList<QRect>& screens);
    /// The squares of pixels that count as the chosen corner, one per screen, in the
    /// screens' coordinates.
    static QList<QRect> areas(HotCorner corner, const QList<QRect>& screens);

    std::optional<Clock::Moment> cornerSince;
    bool cornerArmed = true;
};

/// Qt's y-down pixels turned into coordinates with y growing upwards from the bottom of
/// the primary screen, with each pixel at its lower-left corner, so that edge distances
/// measured upwards count the same pixels as they would on screen.
struct UpwardSpace {
    explicit UpwardSpace(const QRect& primary) : base_(primary.y() + primary.height()) {}
    QPointF point(QPoint p) const { return QPointF(p.x(), base_ - 1 - p.y()); }
    QRectF frame(const QRect& r) const {
        return QRectF(r.x(), base_ - (r.y() + r.height()), r.width(), r.height());
    }

private:
    int base_;
};

} // namespace brelwick
