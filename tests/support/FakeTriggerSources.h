#pragma once

#include "platform/IdleTime.h"
#include "platform/Pointer.h"

#include <algorithm>
#include <utility>

namespace brelwick::test {

/// Idle time the test sets; with alarms, reach() goes off as the desktop's alarm would.
class FakeIdleTime final : public IdleTime {
public:
    std::optional<double> secondsSinceLastInput() const override { return seconds; }
    bool watch(double after, std::function<void()> reached) override {
        if (!alarms)
            return false;
        alarmAt = after > 0 ? std::optional<double>(after) : std::nullopt;
        onReached = after > 0 ? std::move(reached) : std::function<void()>();
        return true;
    }
    /// The session has been idle for the alarm's time.
    void reach() {
        seconds = alarmAt;
        if (onReached)
            onReached();
    }
    bool isAvailable() const override { return available; }
    std::optional<double> seconds;
    bool available = true;
    bool alarms = false;
    std::optional<double> alarmAt;
    std::function<void()> onReached;
};

/// A pointer the test moves over one 1920 x 1080 screen, counting how often it is asked.
/// With reportsMotion, moveTo() answers the caller's watch as the desktop would.
class FakePointer final : public Pointer {
public:
    QPoint position() const override {
        ++asked;
        const QPoint p = at;
        if (afterRead)
            afterRead();
        return p;
    }
    QList<QRect> screens() const override { return rects; }
    bool isAvailable() const override { return available; }
    bool watch(std::function<void()> moved) override {
        if (!reportsMotion)
            return false;
        waiting = std::move(moved);
        areas.clear();
        return true;
    }
    bool watchCorners(const QList<QRect>& corners, std::function<void()> reached) override {
        if (!reportsCorners)
            return false;
        ++cornerWatches;
        areas = corners;
        waiting = corners.isEmpty() ? std::function<void()>() : std::move(reached);
        return true;
    }
    /// Moves the pointer; a wait on the corners hears of it only when it lands in one.
    void moveTo(QPoint p) {
        at = p;
        if (!areas.isEmpty() &&
            std::none_of(areas.begin(), areas.end(), [p](const QRect& a) { return a.contains(p); }))
            return;
        if (auto moved = std::exchange(waiting, {}))
            moved();
    }
    QPoint at{500, 500};
    QList<QRect> rects{QRect(0, 0, 1920, 1080)};
    mutable int asked = 0;
    bool available = true;
    bool reportsMotion = false;
    bool reportsCorners = false;
    int cornerWatches = 0;
    /// The corners being watched, while a wait is on them.
    QList<QRect> areas;
    std::function<void()> waiting;
    /// Runs after each reading, as a pointer moving on at that moment would.
    std::function<void()> afterRead;
};

} // namespace brelwick::test
