#pragma once

#include <QDateTime>

#include <chrono>

namespace brelwick {

/// The two times the logic reads: the wall clock, for what the user reads (the clock on the
/// lock, the date in the log), and a clock that only counts time passing, for every wait
/// that protects something (back-off, fingerprint lockout, corner dwell, keep-awake end):
/// a wall clock set back by hours must not stretch a wait by as much.
class Clock {
public:
    /// A moment on the counting clock; only the time between two of them means anything.
    /// Milliseconds: fine enough for every wait, and any int of minutes fits.
    using Moment = std::chrono::time_point<Clock, std::chrono::milliseconds>;

    virtual ~Clock() = default;
    /// The wall-clock time; may jump either way (NTP, a repaired RTC, the user).
    virtual QDateTime now() const = 0;
    /// Never goes backwards and never jumps with the wall clock; time asleep counts.
    virtual Moment monotonic() const = 0;
};

} // namespace brelwick
