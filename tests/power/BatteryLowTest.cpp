/*
 * Checks when the battery counts as low, by running a table of faked power source lists through
 * SleepBlocker::batteryLow. A source makes the answer true only if its state is exactly the
 * battery text and its capacity is an integer of 20 or less. One such source is enough wherever it
 * stands in the list, and entries that cannot be used are passed over without ending the search.
 */
#include "power/SleepBlocker.h"

#include "support/FakePowerSources.h"

#include <gmock/gmock.h>

using namespace brelwick;
using test::FakePowerSources;

namespace {

const QString kBattery = QStringLiteral("Battery Power");
const QString kAC = QStringLiteral("AC Power");

// An invalid QVariant is how a row asks for a missing capacity or state.
QVariantMap src(QVariant capacity, QVariant state) {
    return FakePowerSources::source(std::move(capacity), std::move(state));
}

struct Case {
    const char* what;
    // Without a value the sources could not be read at all, while an empty list is a good answer
    // that found none. Both have to give false.
    std::optional<QVariantList> sources;
    bool low;
};

TEST(BatteryLow, AnswersFromTheDescriptions) {
    const std::vector<Case> cases{
        {"cannot be read", std::nullopt, false},
        {"no sources (desktop)", QVariantList{}, false},
        {"20 on battery", QVariantList{src(20, kBattery)}, true},
        {"21 on battery", QVariantList{src(21, kBattery)}, false},
        {"0 on battery", QVariantList{src(0, kBattery)}, true},
        {"5 on AC", QVariantList{src(5, kAC)}, false},
        {"no state", QVariantList{src(5, QVariant())}, false},
        {"capacity missing", QVariantList{src(QVariant(), kBattery)}, false},
        {"capacity as text", QVariantList{src(QStringLiteral("5"), kBattery)}, false},
        {"capacity as fraction", QVariantList{src(5.0, kBattery)}, false},
        {"capacity as 64-bit", QVariantList{src(qlonglong(7), kBattery)}, true},
        {"negative capacity", QVariantList{src(-1, kBattery)}, true},
        {"state not text", QVariantList{src(5, 1)}, false},
        {"state differs in case", QVariantList{src(5, QStringLiteral("battery power"))}, false},
        {"entry not a dictionary", QVariantList{QVariant(5), QVariant(kBattery)}, false},
        {"missing capacity, later source low",
         QVariantList{src(QVariant(), kBattery), src(12, kBattery)}, true},
        {"not a dictionary, later source low", QVariantList{QVariant(), src(12, kBattery)}, true},
        {"low on AC and high on battery", QVariantList{src(5, kAC), src(80, kBattery)}, false},
        {"high then low", QVariantList{src(80, kBattery), src(10, kBattery)}, true},
        {"low then high", QVariantList{src(10, kBattery), src(80, kBattery)}, true},
    };
    for (const Case& c : cases) {
        FakePowerSources sources(c.sources);
        EXPECT_EQ(SleepBlocker::batteryLow(sources), c.low) << c.what;
    }
}

} // namespace
