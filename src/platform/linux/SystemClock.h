#pragma once

#include "platform/Clock.h"

#include <time.h>

namespace brelwick {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    /// CLOCK_BOOTTIME rather than CLOCK_MONOTONIC: a keep-awake or a back-off runs on while
    /// the machine sleeps, as the user counts it.
    Moment monotonic() const override {
        timespec ts{};
        clock_gettime(CLOCK_BOOTTIME, &ts);
        return Moment(std::chrono::seconds(ts.tv_sec) +
                      std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::nanoseconds(ts.tv_nsec)));
    }
};

} // namespace brelwick
