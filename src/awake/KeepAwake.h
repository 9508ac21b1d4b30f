#pragma once

#include <QString>
#include <functional>

namespace brelwick {

class Alerts;
class AwakeState;
class Clock;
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
    void changed() const;

    Services s_;
    bool watchingBattery_ = false;
};

} // namespace brelwick
