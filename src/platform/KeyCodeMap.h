#pragma once

#include <Qt>
#include <QtGlobal>
#include <optional>

namespace brelwick::KeyCodeMap {

// Translation between the keys as Qt and the desktop name them and the stored key codes,
// which keep the other platform's ANSI positions (0 = A, 49 = Space, 122 = F1). Keys are
// matched by what they produce, so a shortcut recorded on any Latin layout means the same
// key again. Shifted US symbols ("!", "{") count as their unshifted key, since shift is
// part of the modifier mask, not of the key.

/// The key code of a Latin-1 character, either case, or nothing for characters no key
/// of the US layout types.
std::optional<quint32> fromCharacter(quint32 character);
/// The unshifted character a key code types on the US layout, or 0 for keys without one
/// (Return, F1, the numeric pad).
quint32 character(quint32 keyCode);
/// The key code of a Qt key; keypadModifier selects the numeric pad's codes.
std::optional<quint32> fromQtKey(int key, bool keypadModifier);
/// The Qt key of a key code that types no character (Return, F1, Home, the numeric pad's
/// Enter), or nothing.
std::optional<int> qtKey(quint32 keyCode);

/// The Carbon modifier mask of Qt's modifiers (Meta is the Super key: command).
quint32 modsFromQt(Qt::KeyboardModifiers modifiers);

} // namespace brelwick::KeyCodeMap
