#pragma once

#include "platform/IdleTime.h"
#include "platform/Pointer.h"

#include <utility>

namespace brelwick::test {

/// Idle time the test sets.
class FakeIdleTime final : public IdleTime {
public:
    std::optional<double> secondsSinceLastInput() const override { return seconds; }
    std::optional<double> seconds;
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
    bool watch(std::function<void()> moved) override {
        if (!reportsMotion)
            return false;
        waiting = std::move(moved);
        return true;
    }
    void moveTo(QPoint p) {
        at = p;
        if (auto moved = std::exchange(waiting, {}))
            moved();
    }
    QPoint at{500, 500};
    QList<QRect> rects{QRect(0, 0, 1920, 1080)};
    mutable int asked = 0;
    bool reportsMotion = false;
    std::function<void()> waiting;
    /// Runs after each reading, as a pointer moving on at that moment would.
    std::function<void()> afterRead;
};

} // namespace brelwick::test
