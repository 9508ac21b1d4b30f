#pragma once

#include "platform/ModifierMask.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class QKeyEvent;

namespace brelwick {

/// A global shortcut: a macOS-style virtual key code (ANSI positions) and a
/// Carbon modifier mask (command 0x100, shift 0x200, option 0x800, control 0x1000).
struct Shortcut {
    quint32 keyCode = 0;
    quint32 mods = 0;

    friend bool operator==(const Shortcut&, const Shortcut&) = default;

    static QString keyName(quint32 keyCode);
    /// The key as Linux desktops write it: keyName, but words for the keys it draws as
    /// arrows (Return, Tab, Left ...) and for the editing keys it leaves unnamed (Home ...).
    static QString keyLabel(quint32 keyCode);
    /// The modifiers of mods as Linux desktops name them, in the order Ctrl, Alt, Shift, Super.
    static QStringList modifierNames(quint32 mods);
    /// Key names joined as the desktops write a combination ("Ctrl+Alt+L").
    static QString joinKeys(const QStringList& keys);
    /// modifierNames, then keyLabel: one key cap each.
    QStringList keys() const;
    /// keys joined by joinKeys: what every text, menu and report shows.
    QString text() const;
    QString keyEquivalent() const;
    quint32 menuModifiers() const;
    /// The shortcut of a key press, or nothing when it is not usable as one.
    static std::optional<Shortcut> fromEvent(const QKeyEvent& event);

    static constexpr quint32 cmdKey = ModifierMask::super;
    static constexpr quint32 shiftKey = ModifierMask::shift;
    static constexpr quint32 optionKey = ModifierMask::alt;
    static constexpr quint32 controlKey = ModifierMask::control;

    /// F1 to F12: the only keys that make a shortcut without control, option or command.
    static bool isBareKey(quint32 keyCode);
    /// Compact JSON object {"keyCode","mods"}, as kept in the preferences.
    QByteArray toJson() const;
    /// The shortcut in json, or nothing unless both members are unsigned 32-bit integers.
    static std::optional<Shortcut> fromJson(const QByteArray& json);
};

} // namespace brelwick
