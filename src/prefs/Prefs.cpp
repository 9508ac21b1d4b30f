/*
 * Keeps the settings in memory on top of a DefaultsStore. The constructor fills the fields from
 * the store once, without signals or writes, so later changes made directly in the store go
 * unnoticed here. Setters of stored settings go through assign, which emits, updates the field and
 * then writes through a small closure. Settings that default to true are read with storedBool,
 * because boolForKey would answer false for an absent key. The store is held by reference and must
 * outlive this object.
 */
#include "prefs/Prefs.h"

#include "prefs/DefaultsStore.h"

#include <algorithm>
#include <limits>

namespace brelwick {
namespace {

// First read rule: only a stored value of exactly the setting's kind counts.
int storedInteger(const DefaultsStore& d, const QString& key, int fallback) {
    const QVariant value = d.objectForKey(key);
    // An absent key gives an invalid QVariant and fails this test too. A stored 7.5 or the text
    // "7" also yields the fallback, where integerForKey would convert it to 7.
    if (value.typeId() != QMetaType::LongLong)
        return fallback;
    const qint64 number = value.toLongLong();
    // Tested before narrowing: 3000000000 gives the fallback here, while integerReading turns it
    // into 2147483647.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return fallback;
    return int(number);
}

bool storedBool(const DefaultsStore& d, const QString& key, bool fallback) {
    const QVariant value = d.objectForKey(key);
    // Nothing is converted: a stored 0 or 1 is an integer, not a boolean, so it gives the
    // fallback.
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

// Second read rule: the store's own conversion, narrowed to the setting's range.
int integerReading(const DefaultsStore& d, const QString& key) {
    // An absent key reads as 0. Clamping keeps the sign of a huge value, which a bare cast to int
    // could lose.
    return int(std::clamp<qint64>(d.integerForKey(key), std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

// The names in files written before these settings had their present names.
const QString kFingerprintUnlockKey = QStringLiteral("touchID");
// Constructor and setter share this constant; with another text, values already stored under it
// would no longer be found.
const QString kDesktopLookKey = QStringLiteral("macStyle");

} // namespace

Prefs::Prefs(DefaultsStore& store, QObject* parent) : QObject(parent), d_(store) {
    idleMinutes_ = storedInteger(d_, QStringLiteral("idleMinutes"), 5);
    awakeMinutes_ = storedInteger(d_, QStringLiteral("awakeMinutes"), 0);
    suppressScreenSaver_ = storedBool(d_, QStringLiteral("suppressScreenSaver"), true);
    stopOnLowBattery_ = d_.boolForKey(QStringLiteral("stopOnLowBattery"));
    awakeOnLaunch_ = d_.boolForKey(QStringLiteral("awakeOnLaunch"));
    // Kept raw, even outside the enum: a stored 7 stays 7, and clickActionFrom gives nothing for
    // it.
    clickAction_ = integerReading(d_, QStringLiteral("clickAction"));
    hotCorner_ = integerReading(d_, QStringLiteral("hotCorner"));
    lockKey_ = readShortcut(QStringLiteral("lockKey"), defaultLockKey);
    awakeKey_ = readShortcut(QStringLiteral("awakeKey"), defaultAwakeKey);
    sound_ = storedBool(d_, QStringLiteral("sound"), true);
    fingerprintUnlock_ = storedBool(d_, kFingerprintUnlockKey, true);
    desktopLook_ = d_.boolForKey(kDesktopLookKey);
    notify_ = storedBool(d_, QStringLiteral("notify"), true);
}

std::optional<Shortcut> Prefs::readShortcut(const QString& key, Shortcut fallback) const {
    const std::optional<QByteArray> data = d_.dataForKey(key);
    // A value of another kind, such as text, counts as no data and gives the fallback as well.
    if (!data)
        return fallback;
    return Shortcut::fromJson(*data);
}

void Prefs::writeShortcut(std::optional<Shortcut> shortcut, const QString& key) {
    // Empty data is written instead of removing the key, since without data readShortcut would
    // bring the default back at the next start.
    d_.setObject(shortcut ? shortcut->toJson() : QByteArray(), key);
}

// The value is a copy, so it stays intact while slots run. If a directly connected slot calls the
// same setter, the outer call still finishes last and its value is the one kept. T must be the
// same type in the field, the value and the signal's parameter.
template <typename T, typename Write>
void Prefs::assign(T& field, T value, void (Prefs::*signal)(T), Write write) {
    Q_EMIT(this->*signal)(value);
    Q_EMIT changed();
    field = value;
    write(value);
}

namespace {

// The closure copies the key but only refers to the store, so it must not outlive the store;
// assign runs it before returning.
auto integerWriter(DefaultsStore& d, const QString& key) {
    return [&d, key](int value) { d.setInteger(value, key); };
}

auto boolWriter(DefaultsStore& d, const QString& key) {
    return [&d, key](bool value) { d.setBool(value, key); };
}

} // namespace

void Prefs::setIdleMinutes(int value) {
    assign(idleMinutes_, value, &Prefs::idleMinutesChanged,
           integerWriter(d_, QStringLiteral("idleMinutes")));
}

void Prefs::setAwakeMinutes(int value) {
    assign(awakeMinutes_, value, &Prefs::awakeMinutesChanged,
           integerWriter(d_, QStringLiteral("awakeMinutes")));
}

void Prefs::setSuppressScreenSaver(bool value) {
    assign(suppressScreenSaver_, value, &Prefs::suppressScreenSaverChanged,
           boolWriter(d_, QStringLiteral("suppressScreenSaver")));
}

void Prefs::setStopOnLowBattery(bool value) {
    assign(stopOnLowBattery_, value, &Prefs::stopOnLowBatteryChanged,
           boolWriter(d_, QStringLiteral("stopOnLowBattery")));
}

void Prefs::setAwakeOnLaunch(bool value) {
    assign(awakeOnLaunch_, value, &Prefs::awakeOnLaunchChanged,
           boolWriter(d_, QStringLiteral("awakeOnLaunch")));
}

void Prefs::setClickAction(int value) {
    assign(clickAction_, value, &Prefs::clickActionChanged,
           integerWriter(d_, QStringLiteral("clickAction")));
}

void Prefs::setHotCorner(int value) {
    assign(hotCorner_, value, &Prefs::hotCornerChanged,
           integerWriter(d_, QStringLiteral("hotCorner")));
}

void Prefs::setLockKey(std::optional<Shortcut> value) {
    // Shortcuts need their own writer, because an empty optional has to become empty data.
    assign(lockKey_, value, &Prefs::lockKeyChanged,
           [this](std::optional<Shortcut> v) { writeShortcut(v, QStringLiteral("lockKey")); });
}

void Prefs::setAwakeKey(std::optional<Shortcut> value) {
    assign(awakeKey_, value, &Prefs::awakeKeyChanged,
           [this](std::optional<Shortcut> v) { writeShortcut(v, QStringLiteral("awakeKey")); });
}

void Prefs::setSound(bool value) {
    assign(sound_, value, &Prefs::soundChanged, boolWriter(d_, QStringLiteral("sound")));
}

void Prefs::setFingerprintUnlock(bool value) {
    assign(fingerprintUnlock_, value, &Prefs::fingerprintUnlockChanged,
           boolWriter(d_, kFingerprintUnlockKey));
}

void Prefs::setDesktopLook(bool value) {
    assign(desktopLook_, value, &Prefs::desktopLookChanged, boolWriter(d_, kDesktopLookKey));
}

void Prefs::setNotify(bool value) {
    assign(notify_, value, &Prefs::notifyChanged, boolWriter(d_, QStringLiteral("notify")));
    // By now the field and the store hold the new value, so a slot of this signal reads notify()
    // as true. Setting true again asks again.
    if (value)
        Q_EMIT notificationAuthorizationRequested();
}

void Prefs::setRecording(bool value) {
    if (recording_ == value)
        return;
    // Set before the signal, so slots that call recording() already get the new value, unlike with
    // assign.
    recording_ = value;
    Q_EMIT recordingChanged(value);
}

} // namespace brelwick
