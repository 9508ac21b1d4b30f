#pragma once

#include <QtGlobal>

/// The modifier bits every layer shares. The stored ones are the format preference files
/// have always held; the menu ones are the same four keys as menu items carry them.
namespace brelwick::ModifierMask {

inline constexpr quint32 super = 0x100;
inline constexpr quint32 shift = 0x200;
inline constexpr quint32 alt = 0x800;
inline constexpr quint32 control = 0x1000;

inline constexpr quint32 menuShift = 0x20000;
inline constexpr quint32 menuControl = 0x40000;
inline constexpr quint32 menuAlt = 0x80000;
inline constexpr quint32 menuSuper = 0x100000;

} // namespace brelwick::ModifierMask
