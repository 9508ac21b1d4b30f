#pragma once

#include <QtGlobal>

#include <functional>

namespace brelwick {

/// One call back after a span of time passing, time asleep included: a wait of an hour
/// ends an hour later by the clock on the wall, even if the machine slept through half.
class WakeTimer {
public:
    virtual ~WakeTimer() = default;
    /// Calls due once, from the event loop, ms from now; replaces a wait already set.
    virtual void start(qint64 ms, std::function<void()> due) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
};

} // namespace brelwick
