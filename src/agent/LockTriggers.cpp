#include "agent/LockTriggers.h"

#include "agent/IdleLock.h"
#include "diag/Diag.h"
#include "platform/Clock.h"
#include "platform/IdleTime.h"
#include "platform/Pointer.h"
#include "prefs/Prefs.h"

namespace brelwick {

LockTriggers::LockTriggers(const Prefs& prefs, const Clock& clock, const IdleTime& idle,
                           const Pointer& pointer, Hooks hooks, QObject* parent)
    : QObject(parent), prefs_(prefs), clock_(clock), idle_(idle), pointer_(pointer),
      hooks_(std::move(hooks)) {
    cornerTimer_.setInterval(HotCornerCheck::kIntervalMs);
    connect(&cornerTimer_, &QTimer::timeout, this, &LockTriggers::cornerCheck);
    // The signal comes before the value is stored: it carries the new one.
    connect(&prefs_, &Prefs::hotCornerChanged, this, &LockTriggers::followCornerSetting);
    followCornerSetting(prefs_.hotCorner());
}

void LockTriggers::followCornerSetting(int hotCorner) {
    const std::optional<HotCorner> corner = hotCornerFrom(hotCorner);
    if (corner && *corner != HotCorner::off) {
        if (!cornerTimer_.isActive())
            cornerTimer_.start();
        return;
    }
    // A user who never sets a corner pays nothing; the last check clears the dwell.
    cornerTimer_.stop();
    corner_.check(hotCorner, hooks_.isLocked(), {}, {}, clock_.now());
}

void LockTriggers::idleTick() {
    const int minutes = prefs_.idleMinutes();
    if (minutes < 1 || hooks_.isLocked())
        return;
    if (const std::optional<QString> reason =
            idleLockReason(minutes, false, idle_.secondsSinceLastInput())) {
        Diag::log(*reason);
        hooks_.lockNow();
    }
}

void LockTriggers::cornerCheck() {
    const bool locked = hooks_.isLocked();
    const std::optional<HotCorner> corner = hotCornerFrom(prefs_.hotCorner());
    // Neither the pointer nor the screens are asked for when the check cannot fire.
    if (!corner || *corner == HotCorner::off || locked) {
        corner_.check(prefs_.hotCorner(), locked, {}, {}, clock_.now());
        return;
    }
    if (corner_.check(prefs_.hotCorner(), locked, pointer_.position(), pointer_.screens(),
                      clock_.now())) {
        Diag::log(QStringLiteral("잠금 원인: 핫 코너"));
        hooks_.lockNow();
    }
}

} // namespace brelwick
