#pragma once

#include "platform/Clock.h"

#include <QtGlobal>
#include <optional>

namespace brelwick {

/// Counts wrong passwords and closes for a growing time from the fifth on. Pure logic over
/// the clock: it checks no password and shows nothing. Waits count time passing, not the
/// wall clock, so a clock set back keeps nobody out longer.
class UnlockGate final {
public:
    static constexpr int kBackOffStart = 5;
    static constexpr int kBackOffStepSeconds = 30;
    static constexpr int kBackOffMaxSeconds = 300;

    explicit UnlockGate(const Clock& clock);

    /// The back-off for the n-th wrong password since the lock was raised; 0 below the fifth.
    static int backOffSeconds(qint64 failures);

    /// Whole seconds to wait, counted up (29.4 s left reads 30), while the gate is closed.
    std::optional<qint64> secondsLeft() const;
    /// Counts a wrong password; true when it closes the gate.
    bool fail();
    /// The count starts again; a closed gate stays closed until its time has run out, so
    /// that an unlock by fingerprint does not open it for the next lock.
    void resetFailures() { failures_ = 0; }

    qint64 failures() const { return failures_; }
    Clock::Moment blockedUntil() const { return blockedUntil_; }

private:
    const Clock& clock_;
    qint64 failures_ = 0;
    Clock::Moment blockedUntil_ = Clock::Moment::min();
};

} // namespace brelwick
