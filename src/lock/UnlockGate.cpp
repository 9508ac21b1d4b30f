/*
 * Turns a count of failures into a deadline on the monotonic clock. fail sets the deadline and
 * secondsLeft compares it with the present, so the gate opens by itself without a timer.
 */
#include "lock/UnlockGate.h"

#include "platform/Clock.h"

#include <algorithm>

namespace brelwick {

UnlockGate::UnlockGate(const Clock& clock) : clock_(clock) {}

int UnlockGate::backOffSeconds(qint64 failures) {
    if (failures < kBackOffStart)
        return 0;
    // Bounded before multiplying: the count may be anything up to its maximum.
    const qint64 steps = std::min<qint64>(failures - (kBackOffStart - 1), 1000);
    // The fifth failure gives 1 step, 30 s; the fourteenth gives 10 steps, 300 s, where the cap
    // holds.
    return int(std::min<qint64>(kBackOffStepSeconds * steps, kBackOffMaxSeconds));
}

std::optional<qint64> UnlockGate::secondsLeft() const {
    const Clock::Moment now = clock_.monotonic();
    if (!(now < blockedUntil_))
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::seconds>(blockedUntil_ - now).count() + 1;
}

bool UnlockGate::fail() {
    ++failures_;
    if (failures_ < kBackOffStart)
        return false;
    blockedUntil_ = clock_.monotonic() + std::chrono::seconds(backOffSeconds(failures_));
    return true;
}

} // namespace brelwick
