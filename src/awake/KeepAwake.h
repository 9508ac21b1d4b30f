#pragma once

#include "platform/Clock.h"

#include <QString>
#include <functional>
#include <optional>

namespace brelwick {

class Alerts;
class AwakeState;
class PowerSources;
class Prefs;
class Sounds;
class WakeTimer;

/// Starting and stopping keep-awake: only the state changes here; the agent's refresh
/// derives the power assertions and the icon from it.
class KeepAwake {
public:
    struct Services {
        AwakeState& awake;
        const Prefs& prefs;
        PowerSources& sources;
        Alerts& alerts;
        Sounds& sounds;
        /// Posts a notification (title, body); the agent gates it by the notify setting.
        std::function<void(const QString& title, const QString& body)> notify;
        const Clock& clock;
        /// Wakes the agent at the end of a timed keep-awake and at each minute before it.
        WakeTimer& timer;
    };

    explicit KeepAwake(Services s) : s_(s) {}
    ~KeepAwake();

    /// Runs after every change of state.
    std::function<void()> refresh;
    /// Runs the icon's opening (true) or closing animation.
    std::function<void(bool opening)> animateIcon;

    /// minutes 0: until switched off. Refused with an alert on a low battery when guarded.
    void startAwake(int minutes);
    /// Keeps awake while the task runs, named as the user reads it; ends only by
    /// stopAwake. Refused like startAwake: false then.
    bool startWhile(const QString& task);
    /// A start now would be refused on a low battery.
    bool refuses() const { return batteryRefuses(); }
    /// The alert of a refused start.
    void sayRefused();
    void stopAwake(bool announce);
    void toggleAwake();
    void awakeFor(int tag) { startAwake(tag); }
    /// The keep-awake checks: end of time, then the battery guard.
    void tick();
    /// Sets the waits the state asks for: the timer for the end and for the minutes left
    /// the tooltip shows, and the watch on the battery while the guard can stop a
    /// keep-awake. Nothing is waited for while keep-awake is off.
    void follow();

private:
    bool batteryRefuses() const;
    void begin(int chosen, std::optional<Clock::Moment> until, std::optional<QString> task,
               const QString& logLine, const QString& body);
    void changed() const;

    Services s_;
    bool watchingBattery_ = false;
};

} // namespace brelwick
