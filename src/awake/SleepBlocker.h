#pragma once

#include "platform/PowerAssertions.h"

#include <optional>

namespace brelwick {

class PowerSources;

/// Holds this owner's two keep-awake assertions; owners never share one. Destroying it
/// releases nothing: an owner that ends calls releaseAll() first.
class SleepBlocker {
public:
    explicit SleepBlocker(PowerAssertions& assertions) : assertions_(assertions) {}

    std::optional<quint32> sys() const { return sys_; }
    std::optional<quint32> disp() const { return disp_; }

    /// Takes or gives up each assertion as wanted; idempotent and cheap when nothing changes.
    /// A creation that failed leaves its field empty and is tried again by the next call.
    void update(bool system, bool display);
    /// Takes whichever of the two is not held yet; a failure leaves that field empty. Both
    /// together wait no longer than deadline.
    void holdAll(QDeadlineTimer deadline = QDeadlineTimer(2 * PowerAssertions::kCreateBudgetMs));
    /// Gives up both; the fields are empty afterwards whatever the service answered.
    void releaseAll();

    /// On battery power at 20 % or less; false whenever the sources cannot be read.
    static bool batteryLow(const PowerSources& sources);

private:
    std::optional<quint32> updateOne(std::optional<quint32> current, bool wanted,
                                     PowerAssertions::Type type);

    PowerAssertions& assertions_;
    std::optional<quint32> sys_;
    std::optional<quint32> disp_;
};

} // namespace brelwick
