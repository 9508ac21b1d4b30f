/*
 * Decides at each check whether the pointer has stayed in the chosen corner long enough to fire.
 * inCorner tests the position in coordinates that grow upwards, and areas gives the matching
 * squares on the screens in their own pixels. check keeps two pieces of state between calls: when
 * the current stay began, and whether leaving the corner has armed the trigger again.
 */
#include "triggers/HotCornerCheck.h"

namespace brelwick {

bool HotCornerCheck::inCorner(HotCorner corner, QPoint pointer, const QList<QRect>& screens) {
    if (screens.isEmpty())
        return false;
    // The first screen sets the zero line for all others, so the list must begin with the primary
    // one.
    const UpwardSpace space(screens.first());
    const QPointF p = space.point(pointer);
    for (const QRect& screen : screens) {
        const QRectF f = space.frame(screen);
        // One point of slack all round, the far edges excluded as in a half-open rectangle.
        const QRectF slack = f.adjusted(-1, -1, 1, 1);
        if (p.x() < slack.left() || p.x() >= slack.right() || p.y() < slack.top() ||
            p.y() >= slack.bottom())
            continue;
        // In upward space QRectF's top() is the smallest y, i.e. the bottom edge.
        const bool left = p.x() <= f.left() + 3;
        // On a screen 1920 wide at x = 0 the right edge is 1920, so 1916 to 1919 count: four
        // pixels, as on the left.
        const bool right = p.x() >= f.right() - 4;
        const bool bottom = p.y() <= f.top() + 3;
        const bool top = p.y() >= f.bottom() - 4;
        bool hit = false;
        switch (corner) {
        case HotCorner::topLeft:
            hit = top && left;
            break;
        case HotCorner::topRight:
            hit = top && right;
            break;
        case HotCorner::bottomLeft:
            hit = bottom && left;
            break;
        case HotCorner::bottomRight:
            hit = bottom && right;
            break;
        case HotCorner::off:
            break;
        }
        if (hit)
            return true;
    }
    return false;
}

QList<QRect> HotCornerCheck::areas(HotCorner corner, const QList<QRect>& screens) {
    // The edge tests above, counted in pixels: four from each of the two edges.
    constexpr int kSide = 4;
    QList<QRect> result;
    for (const QRect& s : screens) {
        const int left = s.left();
        // QRect::right() is the last pixel inside, so 1919 - 3 = 1916 starts a square of four.
        const int right = s.right() - (kSide - 1);
        const int top = s.top();
        const int bottom = s.bottom() - (kSide - 1);
        switch (corner) {
        case HotCorner::topLeft:
            result << QRect(left, top, kSide, kSide);
            break;
        case HotCorner::topRight:
            result << QRect(right, top, kSide, kSide);
            break;
        case HotCorner::bottomLeft:
            result << QRect(left, bottom, kSide, kSide);
            break;
        case HotCorner::bottomRight:
            result << QRect(right, bottom, kSide, kSide);
            break;
        case HotCorner::off:
            break;
        }
    }
    return result;
}

bool HotCornerCheck::check(int hotCorner, bool locked, QPoint pointer, const QList<QRect>& screens,
                           Clock::Moment now) {
    const std::optional<HotCorner> corner = hotCornerFrom(hotCorner);
    if (!corner || *corner == HotCorner::off || locked) {
        // Only the stay is forgotten. cornerArmed is left alone, so a pointer still in the corner
        // after unlocking does not fire again.
        cornerSince.reset();
        return false;
    }
    if (!inCorner(*corner, pointer, screens)) {
        cornerSince.reset();
        cornerArmed = true;
        return false;
    }
    if (!cornerArmed)
        return false;
    // The first sighting only starts the clock: with checks at 0, 250 and 500 ms, the third one
    // fires.
    if (!cornerSince) {
        cornerSince = now;
        return false;
    }
    if (now - *cornerSince < std::chrono::milliseconds(kDwellMs))
        return false;
    cornerArmed = false;
    cornerSince.reset();
    return true;
}

} // namespace brelwick
