#pragma once

#include "platform/Clock.h"

namespace brelwick::test {

/// A clock that only moves when the test says so.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 16), QTime(9, 0)))
        : now_(std::move(start)) {}
    QDateTime now() const override { return now_; }
    void advance(double seconds) { now_ = now_.addMSecs(qint64(seconds * 1000.0)); }
    void set(QDateTime t) { now_ = std::move(t); }

private:
    QDateTime now_;
};

} // namespace brelwick::test
