/*
 * Decides whether a proposed shortcut may replace a stored one, and stores it if so. applyShortcut
 * runs the checks that need no registration first, while the preferences are still untouched. Then
 * it stores the candidate and registers it, and undoes both if that fails.
 */
#include "prefs/ShortcutConflicts.h"

#include "prefs/Prefs.h"
#include "prefs/PrefsTexts.h"

namespace brelwick {

namespace ShortcutConflicts {

std::optional<QString> reservedLabel(Shortcut shortcut, const QList<DesktopShortcut>& desktop) {
    // The desktop takes a combination before any program sees it, so its name comes first.
    for (const DesktopShortcut& row : desktop)
        if (row.keyCode == shortcut.keyCode && row.mods == shortcut.mods)
            return PrefsTexts::reservedLabel(PrefsTexts::actionName(row.action), shortcut.text());
    for (const PrefsTexts::AppShortcut& row : PrefsTexts::appShortcuts)
        if (row.keyCode == shortcut.keyCode && row.mods == shortcut.mods)
            return PrefsTexts::reservedLabel(QString::fromUtf16(row.name), shortcut.text());
    return std::nullopt;
}

std::optional<ShortcutRefusal>
applyShortcut(Prefs& prefs, std::optional<Shortcut> candidate, bool lock,
              const QList<DesktopShortcut>& desktop,
              const std::function<QList<quint32>()>& registerHotKeys) {
    const QString targetName = lock ? PrefsTexts::lockName : PrefsTexts::awakeName;
    const QString otherName = lock ? PrefsTexts::awakeName : PrefsTexts::lockName;
    const std::optional<Shortcut> other = lock ? prefs.awakeKey() : prefs.lockKey();
    // Storing and rolling back share this helper, so both reach the same preference.
    auto store = [&](std::optional<Shortcut> value) {
        if (lock)
            prefs.setLockKey(value);
        else
            prefs.setAwakeKey(value);
    };

    if (candidate) {
        const QString keys = candidate->text();
        // An unset other shortcut never equals a candidate that is present.
        if (other == candidate)
            return ShortcutRefusal{PrefsTexts::sameTitle, PrefsTexts::sameText(keys, otherName)};
        if (const std::optional<QString> label = reservedLabel(*candidate, desktop))
            return ShortcutRefusal{PrefsTexts::systemTitle, PrefsTexts::systemText(keys, *label)};
    }

    // Must be read before store overwrites it, as the rollback needs it.
    const std::optional<Shortcut> old = lock ? prefs.lockKey() : prefs.awakeKey();
    store(candidate);
    // The callback takes no shortcut, so the new value is stored before it runs.
    const QList<quint32> failed = registerHotKeys ? registerHotKeys() : QList<quint32>{};
    const quint32 id = lock ? 1 : 2;
    // Only the edited shortcut's id counts: when setting the lock shortcut, a refused list of {2}
    // still succeeds.
    if (candidate && failed.contains(id)) {
        store(old);
        // Registers again with the restored value; this result is not examined.
        if (registerHotKeys)
            registerHotKeys();
        return ShortcutRefusal{PrefsTexts::takenTitle,
                               PrefsTexts::takenText(candidate->text(), targetName)};
    }
    return std::nullopt;
}

} // namespace ShortcutConflicts

} // namespace brelwick
