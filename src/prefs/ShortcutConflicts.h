#pragma once

#include "platform/DesktopShortcuts.h"
#include "prefs/Shortcut.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace brelwick {

class Prefs;

/// Why a shortcut was not taken.
struct ShortcutRefusal {
    QString title;
    QString text;
};

namespace ShortcutConflicts {

/// The label of what already uses shortcut ("창 전환(Alt+Tab)"): the first of the desktop's
/// own combinations, then of the applications' common ones; nothing when it is free.
std::optional<QString> reservedLabel(Shortcut shortcut, const QList<DesktopShortcut>& desktop);

/// Makes candidate the lock shortcut (lock) or the keep-awake one, unless it equals the
/// other shortcut, a reserved combination, or the desktop refuses to register it (then the
/// old value is put back and registered again). registerHotKeys returns the ids refused;
/// id 1 is the lock shortcut, 2 keep-awake. Clearing (no candidate) always succeeds.
std::optional<ShortcutRefusal>
applyShortcut(Prefs& prefs, std::optional<Shortcut> candidate, bool lock,
              const QList<DesktopShortcut>& desktop,
              const std::function<QList<quint32>()>& registerHotKeys);

} // namespace ShortcutConflicts

} // namespace brelwick
