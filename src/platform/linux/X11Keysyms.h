#pragma once

#include <QtGlobal>
#include <optional>

namespace brelwick::X11Keysyms {

// The stored key codes (platform/KeyCodeMap.h) in X's terms. Keys are matched by the
// keysym they produce, so a shortcut recorded on any Latin layout registers again through
// that same keysym.

/// The key code of an X keysym, or nothing for keys without one (modifiers, media keys).
std::optional<quint32> fromKeysym(quint32 keysym);
/// The X keysym that a key code stands for, or 0 when there is none.
quint32 keysym(quint32 keyCode);
/// The X modifier state of a Carbon mask: Control, Mod1, Shift and Mod4 (Super).
quint16 xModifiers(quint32 mods);

} // namespace brelwick::X11Keysyms
