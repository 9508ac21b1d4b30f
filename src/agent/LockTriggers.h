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

    LockTriggers(const Prefs& prefs, const Clock& clock, const IdleTime& idle,
                 const Pointer& pointer, Hooks hooks, QObject* parent = nullptr);

    /// The idle part of the agent's periodic tick.
    void idleTick();
    /// One hot-corner check; the timer runs it every quarter second while a corner is set.
    void cornerCheck();

    const HotCornerCheck& corner() const { return corner_; }
    bool cornerTimerActive() const { return cornerTimer_.isActive(); }

private:
    void followCornerSetting(int hotCorner);

    const Prefs& prefs_;
    const Clock& clock_;
    const IdleTime& idle_;
    const Pointer& pointer_;
    Hooks hooks_;
    HotCornerCheck corner_;
    QTimer cornerTimer_;
};

} // namespace brelwick
