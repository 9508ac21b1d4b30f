/*
 * Keeps the system-wide grabs in step with the stored shortcuts and turns a press into the
 * matching action. A registration pass drops the old grabs, reads the settings afresh and ends by
 * rebuilding the menus; a keyboard change runs the same pass. Presses come back as the ids given
 * at registration, which select the callback to run.
 */
#include "triggers/HotKeys.h"

#include "diag/Diag.h"
#include "platform/GlobalHotKeys.h"
#include "prefs/Prefs.h"

#include <QLoggingCategory>

namespace brelwick {

Q_LOGGING_CATEGORY(lcHotKeys, "brelwick.hotkeys")

HotKeys::HotKeys(GlobalHotKeys& keys, const Prefs& prefs, Actions actions, QObject* parent)
    : QObject(parent), keys_(keys), prefs_(prefs), actions_(std::move(actions)) {
    connect(&keys_, &GlobalHotKeys::pressed, this, &HotKeys::pressed);
    // A new layout moves keys to other keycodes: grab them where they are now.
    connect(&keys_, &GlobalHotKeys::keyboardChanged, this, [this] { registerHotKeys(); });
}

QList<quint32> HotKeys::registerHotKeys() {
    keys_.unregisterAll();
    hotKeyRefs_.clear();
    QList<quint32> failed;
    const bool available = keys_.isAvailable();
    if (!available && !saidUnavailable_) {
        saidUnavailable_ = true;
        qCWarning(lcHotKeys) << "this session has no global hot keys (no X server): the "
                                "shortcuts are kept but do not fire";
    }
    if (available && !prefs_.recording()) {
        const std::pair<quint32, std::optional<Shortcut>> wanted[] = {
            {kLockId, prefs_.lockKey()}, {kAwakeId, prefs_.awakeKey()}};
        for (const auto& [id, shortcut] : wanted) {
            // An unset shortcut is no attempt and leaves no entry: with only the keep-awake key
            // set, hotKeyRefs_ holds one value, for id 2.
            if (!shortcut)
                continue;
            const int status = keys_.registerHotKey(id, shortcut->keyCode, shortcut->mods);
            if (status != 0) {
                Diag::log(QStringLiteral("단축키 등록 실패 %1: %2").arg(id).arg(status));
                failed << id;
            }
            hotKeyRefs_ << (status == 0);
        }
    }
    // Reached even when nothing was registered, so the menus follow every pass.
    if (actions_.rebuildMenus)
        actions_.rebuildMenus();
    return failed;
}

void HotKeys::pressed(quint32 id) {
    if (id == kAwakeId) {
        if (actions_.toggleAwake)
            actions_.toggleAwake();
        return;
    }
    Diag::log(QStringLiteral("잠금 원인: 단축키"));
    if (actions_.lockNow)
        actions_.lockNow();
}

} // namespace brelwick
