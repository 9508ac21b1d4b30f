#include "platform/linux/X11Keysyms.h"

#include "platform/KeyCodeMap.h"
#include "platform/ModifierMask.h"

namespace brelwick::X11Keysyms {
namespace {

struct KeysymCode {
    quint32 keysym;
    quint32 code;
};

// X keysym values are fixed by the X protocol (keysymdef.h); written out here so that the
// table needs no X headers. Below 0x100 keysyms are the Latin-1 characters themselves,
// which KeyCodeMap places; these are the keys that type no character. Where several
// keysyms share a code, the first is the one keysym() answers.
// clang-format off
constexpr KeysymCode keysyms[] = {
    {0xff0d, 36} /*Return*/, {0xff09, 48} /*Tab*/,           {0xff08, 51} /*BackSpace*/,
    {0xff1b, 53} /*Escape*/,
    {0xff51, 123} /*Left*/,  {0xff53, 124} /*Right*/,        {0xff54, 125} /*Down*/,
    {0xff52, 126} /*Up*/,    {0xff50, 115} /*Home*/,         {0xff57, 119} /*End*/,
    {0xff55, 116} /*Prior*/, {0xff56, 121} /*Next*/,         {0xffff, 117} /*Delete*/,
    {0xff63, 114} /*Insert*/,
    // F1 to F20
    {0xffbe, 122},           {0xffbf, 120},  {0xffc0, 99},   {0xffc1, 118},  {0xffc2, 96},
    {0xffc3, 97},            {0xffc4, 98},   {0xffc5, 100},  {0xffc6, 101},  {0xffc7, 109},
    {0xffc8, 103},           {0xffc9, 111},  {0xffca, 105},  {0xffcb, 107},  {0xffcc, 113},
    {0xffcd, 106},           {0xffce, 64},   {0xffcf, 79},   {0xffd0, 80},   {0xffd1, 90},
    // numeric pad: KP_0 to KP_9, operators, then the same keys with NumLock off
    {0xffb0, 82},            {0xffb1, 83},   {0xffb2, 84},   {0xffb3, 85},   {0xffb4, 86},
    {0xffb5, 87},            {0xffb6, 88},   {0xffb7, 89},   {0xffb8, 91},   {0xffb9, 92},
    {0xffae, 65} /*KP_Decimal*/,             {0xffaa, 67} /*KP_Multiply*/,
    {0xffab, 69} /*KP_Add*/, {0xff0b, 71} /*Clear*/,         {0xffaf, 75} /*KP_Divide*/,
    {0xff8d, 76} /*KP_Enter*/,               {0xffad, 78} /*KP_Subtract*/,
    {0xffbd, 81} /*KP_Equal*/,               {0xffac, 65} /*KP_Separator*/,
    {0xff9e, 82} /*KP_Insert*/,              {0xff9c, 83} /*KP_End*/,
    {0xff99, 84} /*KP_Down*/,                {0xff9b, 85} /*KP_Next*/,
    {0xff96, 86} /*KP_Left*/,                {0xff9d, 87} /*KP_Begin*/,
    {0xff98, 88} /*KP_Right*/,               {0xff95, 89} /*KP_Home*/,
    {0xff97, 91} /*KP_Up*/,                  {0xff9a, 92} /*KP_Prior*/,
    {0xff9f, 65} /*KP_Delete*/,
    {0xfe20, 48} /*ISO_Left_Tab: shift+Tab*/, {0xff6a, 114} /*Help*/,
    // the volume keys
    {0x1008ff13, 72} /*XF86AudioRaiseVolume*/,
    {0x1008ff11, 73} /*XF86AudioLowerVolume*/, {0x1008ff12, 74} /*XF86AudioMute*/,
};
// clang-format on

struct Modifier {
    quint32 carbon;
    quint16 x;
};

// X state bits are fixed by the protocol: Shift 1, Control 4, Mod1 8 (Alt), Mod4 64 (Super).
constexpr Modifier modifiers[] = {
    {ModifierMask::control, 4},
    {ModifierMask::alt, 8},
    {ModifierMask::shift, 1},
    {ModifierMask::super, 64},
};

} // namespace

std::optional<quint32> fromKeysym(quint32 keysym) {
    if (keysym < 0x100)
        return KeyCodeMap::fromCharacter(keysym);
    for (const KeysymCode& entry : keysyms)
        if (entry.keysym == keysym)
            return entry.code;
    return std::nullopt;
}

quint32 keysym(quint32 keyCode) {
    if (const quint32 character = KeyCodeMap::character(keyCode))
        return character;
    for (const KeysymCode& entry : keysyms)
        if (entry.code == keyCode)
            return entry.keysym;
    return 0;
}

quint16 xModifiers(quint32 mods) {
    quint16 x = 0;
    for (const Modifier& m : modifiers)
        if (mods & m.carbon)
            x |= m.x;
    return x;
}

} // namespace brelwick::X11Keysyms
