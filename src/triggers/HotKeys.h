#pragma once

#include <QList>
#include <QObject>
#include <functional>

namespace brelwick {

class GlobalHotKeys;
class Prefs;

/// The lock and keep-awake shortcuts as system-wide hot keys.
class HotKeys final : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 kLockId = 1;
    static constexpr quint32 kAwakeId = 2;

    struct Actions {
        std::function<void()> lockNow;
        std::function<void()> toggleAwake;
        /// Rebuilds the main menu, whose items show the current shortcuts.
        std::function<void()> rebuildMenus;
    };

    HotKeys(GlobalHotKeys& keys, const Prefs& prefs, Actions actions, QObject* parent = nullptr);

    /// Drops every registration and makes them again from the settings: the ids the
    /// desktop refused, in attempt order. Nothing is registered while a shortcut is being
    /// recorded, nor in a session without global hot keys, which is said once and refuses
    /// nothing: the shortcuts stay stored for a session that has them.
    QList<quint32> registerHotKeys();

    /// One entry per registration attempt of the last pass: whether it was accepted.
    const QList<bool>& hotKeyRefs() const { return hotKeyRefs_; }

private:
    void pressed(quint32 id);

    GlobalHotKeys& keys_;
    const Prefs& prefs_;
    Actions actions_;
    QList<bool> hotKeyRefs_;
    bool saidUnavailable_ = false;
};

} // namespace brelwick
