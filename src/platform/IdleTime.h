#pragma once

#include <functional>
#include <optional>

namespace brelwick {

/// How long the session has gone without keyboard or pointer input.
class IdleTime {
public:
    virtual ~IdleTime() = default;
    /// Seconds since the last input event of any kind; nothing when the desktop cannot say.
    virtual std::optional<double> secondsSinceLastInput() const = 0;
    /// Calls reached, from the event loop, each time the idle time grows past seconds;
    /// input starts the count again. Replaces an earlier watch; seconds <= 0 ends it.
    /// False when the desktop cannot tell: the caller asks secondsSinceLastInput() instead.
    virtual bool watch(double seconds, std::function<void()> reached) {
        (void)seconds;
        (void)reached;
        return false;
    }
    /// False where the desktop never tells the idle time: the idle trigger cannot work.
    virtual bool isAvailable() const { return true; }
};

/// A desktop that cannot tell: the idle trigger never fires.
class NullIdleTime final : public IdleTime {
public:
    std::optional<double> secondsSinceLastInput() const override { return std::nullopt; }
    bool isAvailable() const override { return false; }
};

} // namespace brelwick
