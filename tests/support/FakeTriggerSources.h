#pragma once

#include "platform/IdleTime.h"
#include "platform/Pointer.h"

namespace brelwick::test {

/// Idle time the test sets.
class FakeIdleTime final : public IdleTime {
public:
    std::optional<double> secondsSinceLastInput() const override { return seconds; }
    std::optional<double> seconds;
};

/// A pointer the test moves over one 1920 x 1080 screen, counting how often it is asked.
class FakePointer final : public Pointer {
public:
    QPoint position() const override {
        ++asked;
        return at;
    }
    QList<QRect> screens() const override { return rects; }
    QPoint at{500, 500};
    QList<QRect> rects{QRect(0, 0, 1920, 1080)};
    mutable int asked = 0;
};

} // namespace brelwick::test
