#pragma once

#include "agent/HotCornerCheck.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace brelwick {

class Clock;
class IdleTime;
class Pointer;
class Prefs;

/// The lock triggers that watch the user: time without input and the hot corner. Each
/// writes its reason line, then asks for the lock.
class LockTriggers final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> isLocked;
        std::function<void()> lockNow;
    };

    LockTriggers(const Prefs& prefs, const Clock& clock, const IdleTime& idle, Pointer& pointer,
                 Hooks hooks, QObject* parent = nullptr);

    /// The idle part of the agent's periodic tick.
    void idleTick();
    /// One hot-corner check; the timer runs it every quarter second while a corner is set
    /// and something can change: it rests while a watched pointer stands still and no
    /// dwell is being timed.
    void cornerCheck();

    const HotCornerCheck& corner() const { return corner_; }
    bool cornerTimerActive() const { return cornerTimer_.isActive(); }

private:
    void followCornerSetting(int hotCorner);
    void pointerMoved();

    const Prefs& prefs_;
    const Clock& clock_;
    const IdleTime& idle_;
    Pointer& pointer_;
    Hooks hooks_;
    HotCornerCheck corner_;
    QTimer cornerTimer_;
    // The pointer as last read; stale until read again after it moved.
    bool stale_ = true;
    bool watching_ = false;
    QPoint position_;
    QList<QRect> screens_;
};

} // namespace brelwick
