#pragma once

#include "prefs/Shortcut.h"

#include <QString>

#include <functional>
#include <optional>

namespace brelwick {

class AwakeState;
class Biometrics;
class Clock;
class Prefs;
class ShortcutRecorderModel;

/// What the panes ask of the running agent. Each may be empty, or do nothing when no agent
/// runs; the panes then change nothing and go on showing the state as it is.
struct PaneActions {
    /// minutes 0: until switched off.
    std::function<void(int minutes)> startAwake;
    std::function<void(bool announce)> stopAwake;
    /// Checks and stores a recorded shortcut (none: clears it); lock: the lock shortcut.
    std::function<void(std::optional<Shortcut>, bool lock)> applyShortcut;
    /// The password dialog in change mode.
    std::function<void()> changePassword;
};

/// What this desktop lets the panes offer, as the agent found it.
struct PaneDesktop {
    /// False where no program may take global hot keys (Wayland without the desktop
    /// portal's global shortcuts): the shortcut fields are off, and the panes give the
    /// commands to bind in the desktop's own keyboard settings instead.
    bool hotKeys = true;
    /// False where the desktop tells no program how long the session has been idle: the
    /// idle lock is off, with the reason under it.
    bool idleTime = true;
    /// False where no program may watch the pointer reach a screen corner: the hot corner
    /// is off, with the reason under it.
    bool hotCorner = true;
    /// What keeps the lock above everything on this desktop and what it cannot promise,
    /// where the compositor decides it (Wayland); empty where our own windows do (X11).
    QString coverNote;
};

/// The state the panes observe and edit; all of it outlives the settings window.
struct PaneServices {
    Prefs& prefs;
    AwakeState& awake;
    const Clock& clock;
    const Biometrics& biometrics;
    ShortcutRecorderModel& lockRecorder;
    ShortcutRecorderModel& awakeRecorder;
    PaneActions actions;
    PaneDesktop desktop = {};
};

} // namespace brelwick
