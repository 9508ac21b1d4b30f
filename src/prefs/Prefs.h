#pragma once

#include "prefs/Shortcut.h"

#include <QObject>
#include <optional>

namespace brelwick {

class DefaultsStore;

enum class ClickAction { menu = 0, lock = 1, awake = 2 };
enum class HotCorner { off = 0, topLeft = 1, topRight = 2, bottomLeft = 3, bottomRight = 4 };

/// The case of a stored raw value, or nothing outside the table (callers then act as menu).
inline std::optional<ClickAction> clickActionFrom(int raw) {
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return ClickAction(raw);
}

/// The case of a stored raw value, or nothing outside the table (callers then act as off).
inline std::optional<HotCorner> hotCornerFrom(int raw) {
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return HotCorner(raw);
}

/// Every persistent setting; each setter notifies, then writes the store at once.
class Prefs final : public QObject {
    Q_OBJECT
public:
    /// Reads every key of store once, with the read rules of each setting.
    explicit Prefs(DefaultsStore& store, QObject* parent = nullptr);

    int idleMinutes() const { return idleMinutes_; }
    int awakeMinutes() const { return awakeMinutes_; }
    bool suppressScreenSaver() const { return suppressScreenSaver_; }
    bool stopOnLowBattery() const { return stopOnLowBattery_; }
    bool awakeOnLaunch() const { return awakeOnLaunch_; }
    int clickAction() const { return clickAction_; }
    int hotCorner() const { return hotCorner_; }
    std::optional<Shortcut> lockKey() const { return lockKey_; }
    std::optional<Shortcut> awakeKey() const { return awakeKey_; }
    bool sound() const { return sound_; }
    bool fingerprintUnlock() const { return fingerprintUnlock_; }
    bool desktopLook() const { return desktopLook_; }
    bool notify() const { return notify_; }
    bool recording() const { return recording_; }

    void setIdleMinutes(int value);
    void setAwakeMinutes(int value);
    void setSuppressScreenSaver(bool value);
    void setStopOnLowBattery(bool value);
    void setAwakeOnLaunch(bool value);
    void setClickAction(int value);
    void setHotCorner(int value);
    void setLockKey(std::optional<Shortcut> value);
    void setAwakeKey(std::optional<Shortcut> value);
    void setSound(bool value);
    void setFingerprintUnlock(bool value);
    void setDesktopLook(bool value);
    void setNotify(bool value);
    void setRecording(bool value);

    /// The shortcut stored under key: default when the key holds no data, nothing when the
    /// data does not decode (an empty one included, which is how a cleared shortcut stays).
    std::optional<Shortcut> readShortcut(const QString& key, Shortcut fallback) const;
    /// Stores the shortcut's JSON under key, or empty data for none.
    void writeShortcut(std::optional<Shortcut> shortcut, const QString& key);

    static constexpr Shortcut defaultLockKey{37, Shortcut::controlKey | Shortcut::cmdKey};
    static constexpr Shortcut defaultAwakeKey{40, Shortcut::controlKey | Shortcut::cmdKey};

Q_SIGNALS:
    // Every setter except setRecording emits its own signal and changed() before the new
    // value is stored (observers get it as the argument); read the getters from a later
    // event-loop turn. recording is not persisted and only emits recordingChanged.

    /// Any observed setting changed (also when set to the same value).
    void changed();
    void idleMinutesChanged(int);
    void awakeMinutesChanged(int);
    void suppressScreenSaverChanged(bool);
    void stopOnLowBatteryChanged(bool);
    void awakeOnLaunchChanged(bool);
    void clickActionChanged(int);
    void hotCornerChanged(int);
    void lockKeyChanged(std::optional<brelwick::Shortcut>);
    void awakeKeyChanged(std::optional<brelwick::Shortcut>);
    void soundChanged(bool);
    void fingerprintUnlockChanged(bool);
    void desktopLookChanged(bool);
    void notifyChanged(bool);
    void recordingChanged(bool);
    /// Setting notify to true asks for notification permission (a no-op on Linux).
    void notificationAuthorizationRequested();

private:
    template <typename T, typename Write>
    void assign(T& field, T value, void (Prefs::*signal)(T), Write write);

    DefaultsStore& d_;
    int idleMinutes_ = 5;
    int awakeMinutes_ = 0;
    bool suppressScreenSaver_ = true;
    bool stopOnLowBattery_ = false;
    bool awakeOnLaunch_ = false;
    int clickAction_ = 0;
    int hotCorner_ = 0;
    std::optional<Shortcut> lockKey_;
    std::optional<Shortcut> awakeKey_;
    bool sound_ = true;
    bool fingerprintUnlock_ = true;
    bool desktopLook_ = false;
    bool notify_ = true;
    bool recording_ = false;
};

} // namespace brelwick
