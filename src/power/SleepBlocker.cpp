/*
 * Keeps up to two power assertions, one against system sleep and one against display sleep, and
 * tells whether a battery is running low. An id in sys_ or disp_ means that the assertion is held
 * and still has to be released. update() moves each one separately to the wanted state, while
 * holdAll() and releaseAll() act on both.
 */
#include "power/SleepBlocker.h"

#include "platform/PowerSources.h"

namespace brelwick {
namespace {

const QString kAssertionName = QStringLiteral("brelwick: 작업 유지");
const QString kCurrentCapacity = QStringLiteral("Current Capacity");
const QString kPowerSourceState = QStringLiteral("Power Source State");
const QString kBatteryPower = QStringLiteral("Battery Power");

bool isInteger(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isLowOnBattery(const QVariantMap& description) {
    // An absent key gives an invalid QVariant, which is no integer and so not low. With whole
    // numbers, below 21 means 20 counts as low and 21 does not.
    const QVariant capacity = description.value(kCurrentCapacity);
    // Integer types only: a text "5" or a fraction is not a reading we trust.
    const bool low = isInteger(capacity) && capacity.toLongLong() < 21;
    const QVariant state = description.value(kPowerSourceState);
    return low && state.typeId() == QMetaType::QString && state.toString() == kBatteryPower;
}

} // namespace

std::optional<quint32> SleepBlocker::updateOne(std::optional<quint32> current, bool wanted,
                                               PowerAssertions::Type type) {
    if (wanted) {
        // An assertion already held is kept, since creating another would lose the id needed to
        // release the first.
        if (current)
            return current;
        return assertions_.create(type, kAssertionName);
    }
    if (current)
        assertions_.release(*current);
    return std::nullopt;
}

void SleepBlocker::update(bool system, bool display) {
    sys_ = updateOne(sys_, system, PowerAssertions::Type::PreventUserIdleSystemSleep);
    disp_ = updateOne(disp_, display, PowerAssertions::Type::PreventUserIdleDisplaySleep);
}

void SleepBlocker::holdAll(QDeadlineTimer deadline) {
    // What is already held stays untouched and does not take on the new deadline. A QDeadlineTimer
    // is a point in time, so the two requests share one limit instead of adding theirs up.
    if (!sys_)
        sys_ = assertions_.create(PowerAssertions::Type::PreventUserIdleSystemSleep, kAssertionName,
                                  deadline);
    if (!disp_)
        disp_ = assertions_.create(PowerAssertions::Type::PreventUserIdleDisplaySleep,
                                   kAssertionName, deadline);
}

void SleepBlocker::releaseAll() {
    if (sys_)
        assertions_.release(*sys_);
    // Forgetting the id keeps a second call from releasing it again.
    sys_.reset();
    if (disp_)
        assertions_.release(*disp_);
    disp_.reset();
}

bool SleepBlocker::batteryLow(const PowerSources& sources) {
    const std::optional<QVariantList> list = sources.snapshot();
    // Without a reading the battery is not taken to be low. Otherwise a single low entry is
    // enough.
    if (!list)
        return false;
    for (const QVariant& entry : *list) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        if (isLowOnBattery(entry.toMap()))
            return true;
    }
    return false;
}

} // namespace brelwick
