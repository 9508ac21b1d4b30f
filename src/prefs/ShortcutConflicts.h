#pragma once

#include "prefs/Shortcut.h"

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace brelwick {

class Prefs;

/// A combination that the desktop or common applications already use.
struct SystemShortcut {
    quint32 keyCode;
    quint32 mods;
    const char16_t* label;
};

/// The well-known combinations a new shortcut may not take, kept as the other platform
/// numbers them (the stored key codes and masks are that platform's too).
extern const std::array<SystemShortcut, 25> systemShortcuts;

/// Why a shortcut was not taken.
struct ShortcutRefusal {
    QString title;
    QString text;
};

namespace ShortcutConflicts {

/// The first row of systemShortcuts equal to shortcut, if any.
const SystemShortcut* systemRow(Shortcut shortcut);

/// Makes candidate the lock shortcut (lock) or the keep-awake one, unless it equals the
/// other shortcut, a system combination, or the desktop refuses to register it (then the
/// old value is put back and registered again). registerHotKeys returns the ids refused;
/// id 1 is the lock shortcut, 2 keep-awake. Clearing (no candidate) always succeeds.
std::optional<ShortcutRefusal>
applyShortcut(Prefs& prefs, std::optional<Shortcut> candidate, bool lock,
              const std::function<QList<quint32>()>& registerHotKeys);

} // namespace ShortcutConflicts

} // namespace brelwick
