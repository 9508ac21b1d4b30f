#include "agent/LockTriggers.h"

#include "agent/IdleLock.h"
#include "diag/Diag.h"
#include "platform/Clock.h"
#include "platform/IdleTime.h"
#include "platform/Pointer.h"
#include "prefs/Prefs.h"

#include <QPointer>

namespace brelwick {

LockTriggers::LockTriggers(const Prefs& prefs, const Clock& clock, const IdleTime& idle,
                           Pointer& pointer, Hooks hooks, QObject* parent)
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
    corner_.check(hotCorner, hooks_.isLocked(), {}, {}, clock_.monotonic());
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
    const int setting = prefs_.hotCorner();
    const std::optional<HotCorner> corner = hotCornerFrom(setting);
    // Neither the pointer nor the screens are asked for when the check cannot fire.
    if (!corner || *corner == HotCorner::off || locked) {
        corner_.check(setting, locked, {}, {}, clock_.monotonic());
        // Motion during a lock may go unreported while the lock holds the pointer.
        stale_ = true;
        return;
    }
    if (stale_) {
        const QPoint before = position_;
        const QList<QRect> screensBefore = screens_;
        position_ = pointer_.position();
        screens_ = pointer_.screens();
        // Motion is watched for once the pointer has come to rest: while it moves, a
        // reading per check is cheaper than that and a motion report per check.
        if (position_ == before && screens_ == screensBefore) {
            QPointer<LockTriggers> self(this);
            watching_ = pointer_.watch([self] {
                if (self)
                    self->pointerMoved();
            });
            if (watching_) {
                // Read once more: a move between the reading and the watch would go unseen.
                position_ = pointer_.position();
                stale_ = position_ != before;
            }
        }
    }
    if (corner_.check(setting, locked, position_, screens_, clock_.monotonic())) {
        Diag::log(QStringLiteral("잠금 원인: 핫 코너"));
        hooks_.lockNow();
        return;
    }
    // Until the pointer moves, further checks would find what this one found, unless a
    // dwell is being timed or the next check would start one.
    const bool pending =
        corner_.cornerSince ||
        (corner_.cornerArmed && HotCornerCheck::inCorner(*corner, position_, screens_));
    if (watching_ && !stale_ && !pending)
        cornerTimer_.stop();
}

void LockTriggers::pointerMoved() {
    stale_ = true;
    const std::optional<HotCorner> corner = hotCornerFrom(prefs_.hotCorner());
    if (corner && *corner != HotCorner::off && !cornerTimer_.isActive())
        cornerTimer_.start();
}

} // namespace brelwick
