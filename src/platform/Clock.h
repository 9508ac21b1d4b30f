#pragma once

#include <QDateTime>

namespace brelwick {

/// Source of the time that the logic measures (back-off, keep-awake end, dwell).
class Clock {
public:
    virtual ~Clock() = default;
    /// The current time; successive calls never go backwards except when a test moves it.
    virtual QDateTime now() const = 0;
};

} // namespace brelwick
