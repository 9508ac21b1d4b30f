#pragma once

#include <functional>

namespace brelwick {

class Alerts;
class AwakeState;
class Clock;
class Notifier;
class PowerSources;
class Prefs;
class Sounds;

/// Starting and stopping keep-awake: only the state changes here; the agent's refresh
/// derives the power assertions and the icon from it.
class KeepAwake {
public:
    struct Services {
        AwakeState& awake;
        const Prefs& prefs;
        const PowerSources& sources;
        Alerts& alerts;
        Sounds& sounds;
        Notifier& notifier;
        const Clock& clock;
    };

    explicit KeepAwake(Services s) : s_(s) {}

    /// Runs after every change of state.
    std::function<void()> refresh;
    /// Runs the icon's opening (true) or closing animation.
    std::function<void(bool opening)> animateIcon;

    /// minutes 0: until switched off. Refused with an alert on a low battery when guarded.
    void startAwake(int minutes);
    void stopAwake(bool announce);
    void toggleAwake();
    void awakeFor(int tag) { startAwake(tag); }
    /// The periodic tick's keep-awake part: end of time, then the battery guard.
    void tick();

private:
    bool batteryRefuses() const;
    void changed() const;

    Services s_;
};

} // namespace brelwick
