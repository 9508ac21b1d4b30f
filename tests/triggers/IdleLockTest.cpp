#include "triggers/IdleLock.h"

#include <cmath>
#include <gtest/gtest.h>

namespace brelwick {
namespace {

struct IdleCase {
    int idleMinutes;
    bool locked;
    std::optional<double> seconds;
    std::optional<QString> reason;
};

TEST(IdleLock, ThresholdAndReasonLine) {
    const IdleCase cases[] = {
        {5, false, 300.7, QStringLiteral("잠금 원인: 자리 비움 300초 (설정 5분)")},
        {5, false, 300.0, QStringLiteral("잠금 원인: 자리 비움 300초 (설정 5분)")},
        {5, false, 299.99, std::nullopt},
        {1, false, 64.9, QStringLiteral("잠금 원인: 자리 비움 64초 (설정 1분)")},
        {0, false, 1e6, std::nullopt},  // "사용 안 함"
        {-3, false, 1e6, std::nullopt}, // stored by other means: off
        {5, true, 1e6, std::nullopt},   // a lock is up
        {5, false, std::nullopt, std::nullopt},
        {5, false, std::nan(""), std::nullopt},
        // Huge settings never overflow into a lock.
        {std::numeric_limits<int>::max(), false, 1e9, std::nullopt},
    };
    for (const IdleCase& c : cases)
        EXPECT_EQ(idleLockReason(c.idleMinutes, c.locked, c.seconds), c.reason)
            << c.idleMinutes << " " << c.seconds.value_or(-1);
}

} // namespace
} // namespace brelwick
