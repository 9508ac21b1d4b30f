/*
 * Keeps up to two sleep assertions alive and remembers each by its id in an optional. update()
 * steers both through updateOne(), which calls the service only to create a missing one or release
 * a held one; holdAll() fills just the empty fields under a shared deadline, and releaseAll()
 * empties both. batteryLow() touches none of that state.
 */
#include "awake/SleepBlocker.h"

#include "platform/PowerSources.h"

#include <algorithm>

namespace brelwick {
namespace {

const QString kAssertionName = QStringLiteral("brelwick: 작업 유지");

} // namespace

// The result overwrites the caller's field, so an id still wanted must come back unchanged; losing
// it would leave an assertion that could no longer be released.
std::optional<quint32> SleepBlocker::updateOne(std::optional<quint32> current, bool wanted,
                                               PowerAssertions::Type type) {
    if (wanted) {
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
    sys_.reset();
    if (disp_)
        assertions_.release(*disp_);
    disp_.reset();
}

bool SleepBlocker::batteryLow(const PowerSources& sources) {
    const std::optional<QList<Battery>> batteries = sources.snapshot();
    if (!batteries)
        return false;
    return std::any_of(batteries->begin(), batteries->end(), [](const Battery& b) {
        // A battery without a known capacity never counts as low; 20 counts, 21 does not.
        return b.onBattery && b.capacity && *b.capacity < 21;
    });
}

} // namespace brelwick
