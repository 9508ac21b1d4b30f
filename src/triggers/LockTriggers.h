#pragma once

#include "triggers/HotCornerCheck.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace brelwick {

class Clock;
class IdleTime;
class Pointer;
class Prefs;

/// The lock triggers that watch the user: time without input and the hot corner. Each
/// writes its reason line, then asks for the lock. Both wait for the desktop to say that
/// something is due and ask it again only where it cannot.
class LockTriggers final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> isLocked;
        std::function<void()> lockNow;
    };

    /// How often the idle time is asked for where the desktop has no idle alarm.
    static constexpr int kIdlePollMs = 5000;

    LockTriggers(const Prefs& prefs, const Clock& clock, IdleTime& idle, Pointer& pointer,
                 Hooks hooks, QObject* parent = nullptr);
    ~LockTriggers() override;

    /// Locks when the session has been idle long enough: run when the desktop's idle alarm
    /// goes off, when the setting changes, after an unlock, and every kIdlePollMs where
    /// the desktop has no alarm.
    void idleTick();
    /// One hot-corner check; the timer runs it every quarter second while a corner is set
    /// and something can change: it rests while the pointer is away from the corner and
    /// the desktop watches the corner, or while a watched pointer stands still, and no
    /// dwell is being timed.
    void cornerCheck();

    const HotCornerCheck& corner() const { return corner_; }
    bool cornerTimerActive() const { return cornerTimer_.isActive(); }
    bool idlePollActive() const { return idlePoll_.isActive(); }

private:
    void followIdleSetting(int minutes);
    /// The idle alarm set for minutes went off: the session has been idle that long.
    void idleReached(int minutes);
    void lockIfIdle(int minutes, double atLeast);
    void followCornerSetting(int hotCorner);
    /// Rests until the pointer reaches the corner; false where that cannot be watched.
    bool restUntilCornerReached(HotCorner corner);
    void pointerMoved();

    const Prefs& prefs_;
    const Clock& clock_;
    IdleTime& idle_;
    Pointer& pointer_;
    Hooks hooks_;
    HotCornerCheck corner_;
    QTimer cornerTimer_;
    QTimer idlePoll_;
    // The pointer as last read; stale until read again after it moved.
    bool stale_ = true;
    bool watching_ = false;
    bool cornersWatched_ = false;
    bool idleCheckQueued_ = false;
    QPoint position_;
    QList<QRect> screens_;
};

} // namespace brelwick
