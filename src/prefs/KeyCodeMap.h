#pragma once

#include <Qt>
#include <QtGlobal>
#include <optional>

namespace brelwick::KeyCodeMap {

// Translation between the keys of this machine and the stored key codes, which keep the
// other platform's ANSI positions (0 = A, 49 = Space, 122 = F1). Keys are matched by
// what they produce (X keysym or Qt key), so a shortcut recorded on any Latin layout
// registers again through that same keysym. Shifted US symbols ("!", "{") count as
// their unshifted key, since shift is part of the modifier mask, not of the key.

/// The key code of an X keysym, or nothing for keys without one (modifiers, media keys).
std::optional<quint32> fromKeysym(quint32 keysym);
/// The key code of a Qt key; keypadModifier selects the numeric pad's codes.
std::optional<quint32> fromQtKey(int key, bool keypadModifier);
/// The X keysym that a key code stands for, or 0 when there is none.
quint32 keysym(quint32 keyCode);

/// The Carbon modifier mask of Qt's modifiers (Meta is the Super key: command).
quint32 modsFromQt(Qt::KeyboardModifiers modifiers);
/// The X modifier state of a Carbon mask: Control, Mod1, Shift and Mod4 (Super).
quint16 xModifiers(quint32 mods);

} // namespace brelwick::KeyCodeMap
