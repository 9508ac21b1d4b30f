/*
 * Checks SleepBlocker::batteryLow against batteries served by a fake: one battery in use at 20 or
 * less makes the answer true, wherever it stands in the list, and 21 does not.
 */
#include "awake/SleepBlocker.h"

#include "support/FakePowerSources.h"

#include <gmock/gmock.h>

using namespace brelwick;
using test::FakePowerSources;

namespace {

Battery onBattery(std::optional<int> capacity) {
    return Battery{capacity, true};
}
Battery onMains(std::optional<int> capacity) {
    return Battery{capacity, false};
}

struct Case {
    const char* what;
    // No value stands for a failed read, an empty list for a machine without batteries; neither
    // counts as low.
    std::optional<QList<Battery>> sources;
    bool low;
};

// Charge and state must meet in the same battery: 5 on mains beside 80 on battery is not low.
TEST(BatteryLow, AnswersFromTheBatteries) {
    const std::vector<Case> cases{
        {"cannot be read", std::nullopt, false},
        {"no batteries (desktop)", QList<Battery>{}, false},
        {"20 on battery", QList{onBattery(20)}, true},
        {"21 on battery", QList{onBattery(21)}, false},
        {"0 on battery", QList{onBattery(0)}, true},
        {"5 on AC", QList{onMains(5)}, false},
        {"capacity unknown", QList{onBattery(std::nullopt)}, false},
        {"negative capacity", QList{onBattery(-1)}, true},
        {"unknown capacity, later battery low", QList{onBattery(std::nullopt), onBattery(12)},
         true},
        {"low on AC and high on battery", QList{onMains(5), onBattery(80)}, false},
        {"high then low", QList{onBattery(80), onBattery(10)}, true},
        {"low then high", QList{onBattery(10), onBattery(80)}, true},
    };
    for (const Case& c : cases) {
        FakePowerSources sources(c.sources);
        EXPECT_EQ(SleepBlocker::batteryLow(sources), c.low) << c.what;
    }
}

} // namespace
