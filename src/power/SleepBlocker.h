#pragma once

// Pinned interface: the implementation lands with the power work.

#include "platform/PowerAssertions.h"

#include <optional>

namespace brelwick {

class PowerSources;

/// Holds this owner's two keep-awake assertions; owners never share one.
class SleepBlocker {
public:
    explicit SleepBlocker(PowerAssertions& assertions) : assertions_(assertions) {}

    std::optional<quint32> sys() const { return sys_; }
    std::optional<quint32> disp() const { return disp_; }

    /// Idempotent and cheap when nothing changes.
    void update(bool system, bool display);
    void holdAll();
    void releaseAll();

    /// On battery power at 20 % or less.
    static bool batteryLow(const PowerSources& sources);

private:
    std::optional<quint32> updateOne(std::optional<quint32> current, bool wanted,
                                     PowerAssertions::Type type);

    PowerAssertions& assertions_;
    std::optional<quint32> sys_;
    std::optional<quint32> disp_;
};

} // namespace brelwick
