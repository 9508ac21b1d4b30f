#pragma once

#include "platform/Clock.h"

#include <chrono>

namespace brelwick::test {

/// A clock that only moves when the test says so: time passing moves both of its clocks,
/// setting the wall clock moves that one alone.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 16), QTime(9, 0)))
        : now_(std::move(start)) {}
    QDateTime now() const override { return now_; }
    Moment monotonic() const override { return monotonic_; }

    /// Time passes (seconds not negative).
    void advance(double seconds) {
        now_ = now_.addMSecs(qint64(seconds * 1000.0));
        monotonic_ += std::chrono::milliseconds(qint64(seconds * 1000.0));
    }
    /// The wall clock is set by seconds (back when negative), as NTP or the user would.
    void stepWall(double seconds) { now_ = now_.addMSecs(qint64(seconds * 1000.0)); }
    /// The wall clock is set to t; no time passes.
    void set(QDateTime t) { now_ = std::move(t); }
    /// A moment seconds after the counting clock's now.
    Moment in(double seconds) const {
        return monotonic_ + std::chrono::milliseconds(qint64(seconds * 1000.0));
    }

private:
    QDateTime now_;
    // Far from zero, as the time since boot is.
    Moment monotonic_{std::chrono::hours(100)};
};

} // namespace brelwick::test
