#pragma once

#include <optional>

namespace brelwick {

/// How long the session has gone without keyboard or pointer input.
class IdleTime {
public:
    virtual ~IdleTime() = default;
    /// Seconds since the last input event of any kind; nothing when the desktop cannot say.
    virtual std::optional<double> secondsSinceLastInput() const = 0;
};

/// A desktop that cannot tell: the idle trigger never fires.
class NullIdleTime final : public IdleTime {
public:
    std::optional<double> secondsSinceLastInput() const override { return std::nullopt; }
};

} // namespace brelwick
