#include "triggers/LockTriggers.h"

#include "diag/Diag.h"
#include "platform/Clock.h"
#include "platform/IdleTime.h"
#include "platform/Pointer.h"
#include "prefs/Prefs.h"
#include "triggers/IdleLock.h"

#include <QPointer>

#include <algorithm>

namespace brelwick {

LockTriggers::LockTriggers(const Prefs& prefs, const Clock& clock, IdleTime& idle,
                           Pointer& pointer, Hooks hooks, QObject* parent)
    : QObject(parent), prefs_(prefs), clock_(clock), idle_(idle), pointer_(pointer),
      hooks_(std::move(hooks)) {
    cornerTimer_.setInterval(HotCornerCheck::kIntervalMs);
    connect(&cornerTimer_, &QTimer::timeout, this, &LockTriggers::cornerCheck);
    idlePoll_.setInterval(kIdlePollMs);
    connect(&idlePoll_, &QTimer::timeout, this, &LockTriggers::idleTick);
    // The signals come before the value is stored: they carry the new one.
    connect(&prefs_, &Prefs::hotCornerChanged, this, &LockTriggers::followCornerSetting);
    connect(&prefs_, &Prefs::idleMinutesChanged, this, &LockTriggers::followIdleSetting);
    followCornerSetting(prefs_.hotCorner());
    followIdleSetting(prefs_.idleMinutes());
}

LockTriggers::~LockTriggers() {
    // The desktop's services outlive the agent: nothing of theirs may call back here.
    idle_.watch(0, {});
    if (cornersWatched_)
        pointer_.watchCorners({}, {});
}

void LockTriggers::followIdleSetting(int minutes) {
    idlePoll_.stop();
    if (minutes < 1) {
        idle_.watch(0, {});
    }
    else {
        QPointer<LockTriggers> self(this);
        const bool alarmed = idle_.watch(double(minutes) * 60.0, [self, minutes] {
            if (self)
                self->idleReached(minutes);
        });
        if (!alarmed)
            idlePoll_.start();
    }
    // A session already idle that long locks now, as the next check would have found;
    // asked once the new value is stored.
    if (idleCheckQueued_)
        return;
    idleCheckQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            idleCheckQueued_ = false;
            idleTick();
        },
        Qt::QueuedConnection);
}

void LockTriggers::idleTick() {
    lockIfIdle(prefs_.idleMinutes(), 0);
}

void LockTriggers::idleReached(int minutes) {
    // An alarm set for a setting since changed says nothing about the new one.
    if (minutes != prefs_.idleMinutes())
        return;
    // The alarm went off at the setting: a reading a millisecond short of it is rounding.
    lockIfIdle(minutes, double(minutes) * 60.0);
}

void LockTriggers::lockIfIdle(int minutes, double atLeast) {
    if (minutes < 1 || hooks_.isLocked())
        return;
    std::optional<double> seconds = idle_.secondsSinceLastInput();
    if (atLeast > 0)
        seconds = std::max(seconds.value_or(atLeast), atLeast);
    if (const std::optional<QString> reason = idleLockReason(minutes, false, seconds)) {
        Diag::log(*reason);
        hooks_.lockNow();
    }
}

void LockTriggers::followCornerSetting(int hotCorner) {
    const std::optional<HotCorner> corner = hotCornerFrom(hotCorner);
    if (corner && *corner != HotCorner::off) {
        // A corner watched for the old setting is not this one: read and watch afresh.
        stale_ = true;
        if (!cornerTimer_.isActive())
            cornerTimer_.start();
        return;
    }
    // A user who never sets a corner pays nothing; the last check clears the dwell.
    cornerTimer_.stop();
    if (cornersWatched_) {
        cornersWatched_ = false;
        pointer_.watchCorners({}, {});
    }
    corner_.check(hotCorner, hooks_.isLocked(), {}, {}, clock_.monotonic());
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
    if (!cornerTimer_.isActive())
        cornerTimer_.start();
    if (stale_) {
        const QPoint before = position_;
        const QList<QRect> screensBefore = screens_;
        position_ = pointer_.position();
        screens_ = pointer_.screens();
        watching_ = false;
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
    const bool in = HotCornerCheck::inCorner(*corner, position_, screens_);
    const bool pending = corner_.cornerSince || (corner_.cornerArmed && in);
    if (pending)
        return;
    // Away from the corner, only reaching it matters, however the pointer moves.
    if (!in && restUntilCornerReached(*corner))
        return;
    if (watching_ && !stale_)
        cornerTimer_.stop();
}

bool LockTriggers::restUntilCornerReached(HotCorner corner) {
    QPointer<LockTriggers> self(this);
    cornersWatched_ = pointer_.watchCorners(HotCornerCheck::areas(corner, screens_), [self] {
        if (self)
            self->pointerMoved();
    });
    if (!cornersWatched_)
        return false;
    // The corner reached while the watch was set up went unseen: go on checking.
    watching_ = false;
    stale_ = true;
    if (HotCornerCheck::inCorner(corner, pointer_.position(), screens_))
        return true;
    cornerTimer_.stop();
    return true;
}

void LockTriggers::pointerMoved() {
    stale_ = true;
    watching_ = false;
    const std::optional<HotCorner> corner = hotCornerFrom(prefs_.hotCorner());
    if (!corner || *corner == HotCorner::off)
        return;
    // The dwell counts from the moment the corner was reached, not a quarter second on.
    cornerCheck();
}

} // namespace brelwick
