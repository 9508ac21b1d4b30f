#include "prefs/KeyCodeMap.h"

#include "platform/ModifierMask.h"

namespace brelwick::KeyCodeMap {
namespace {

struct KeysymCode {
    quint32 keysym;
    quint32 code;
};

// X keysym values are fixed by the X protocol (keysymdef.h); written out here because
// this layer stays free of X headers. Where several keysyms share a code, the first is
// the one keysym() answers.
// clang-format off
constexpr KeysymCode keysyms[] = {
    {'a', 0},                {'s', 1},       {'d', 2},       {'f', 3},       {'h', 4},
    {'g', 5},                {'z', 6},       {'x', 7},       {'c', 8},       {'v', 9},
    {'b', 11},               {'q', 12},      {'w', 13},      {'e', 14},      {'r', 15},
    {'y', 16},               {'t', 17},      {'1', 18},      {'2', 19},      {'3', 20},
    {'4', 21},               {'6', 22},      {'5', 23},      {'=', 24},      {'9', 25},
    {'7', 26},               {'-', 27},      {'8', 28},      {'0', 29},      {']', 30},
    {'o', 31},               {'u', 32},      {'[', 33},      {'i', 34},      {'p', 35},
    {0xff0d, 36} /*Return*/, {'l', 37},      {'j', 38},      {'\'', 39},     {'k', 40},
    {';', 41},               {'\\', 42},     {',', 43},      {'/', 44},      {'n', 45},
    {'m', 46},               {'.', 47},      {0xff09, 48} /*Tab*/,           {' ', 49},
    {'`', 50},               {0xff08, 51} /*BackSpace*/,     {0xff1b, 53} /*Escape*/,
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
    // shifted symbols of the US layout
    {'!', 18},               {'@', 19},      {'#', 20},      {'$', 21},      {'%', 23},
    {'^', 22},               {'&', 26},      {'*', 28},      {'(', 25},      {')', 29},
    {'_', 27},               {'+', 24},      {'{', 33},      {'}', 30},      {'|', 42},
    {':', 41},               {'"', 39},      {'<', 43},      {'>', 47},      {'?', 44},
    {'~', 50},
};
// clang-format on

struct QtKeyCode {
    int key;
    quint32 code;
};

constexpr QtKeyCode qtKeys[] = {
    {Qt::Key_Return, 36},     {Qt::Key_Enter, 76},      {Qt::Key_Tab, 48},
    {Qt::Key_Backtab, 48},    {Qt::Key_Backspace, 51},  {Qt::Key_Escape, 53},
    {Qt::Key_Left, 123},      {Qt::Key_Right, 124},     {Qt::Key_Down, 125},
    {Qt::Key_Up, 126},        {Qt::Key_Home, 115},      {Qt::Key_End, 119},
    {Qt::Key_PageUp, 116},    {Qt::Key_PageDown, 121},  {Qt::Key_Delete, 117},
    {Qt::Key_Insert, 114},    {Qt::Key_Help, 114},      {Qt::Key_Clear, 71},
    {Qt::Key_F1, 122},        {Qt::Key_F2, 120},        {Qt::Key_F3, 99},
    {Qt::Key_F4, 118},        {Qt::Key_F5, 96},         {Qt::Key_F6, 97},
    {Qt::Key_F7, 98},         {Qt::Key_F8, 100},        {Qt::Key_F9, 101},
    {Qt::Key_F10, 109},       {Qt::Key_F11, 103},       {Qt::Key_F12, 111},
    {Qt::Key_F13, 105},       {Qt::Key_F14, 107},       {Qt::Key_F15, 113},
    {Qt::Key_F16, 106},       {Qt::Key_F17, 64},        {Qt::Key_F18, 79},
    {Qt::Key_F19, 80},        {Qt::Key_F20, 90},        {Qt::Key_VolumeUp, 72},
    {Qt::Key_VolumeDown, 73}, {Qt::Key_VolumeMute, 74},
};

// Qt reports numeric-pad keys as ordinary keys plus KeypadModifier.
constexpr QtKeyCode qtKeypadKeys[] = {
    {Qt::Key_0, 82},        {Qt::Key_1, 83},        {Qt::Key_2, 84},      {Qt::Key_3, 85},
    {Qt::Key_4, 86},        {Qt::Key_5, 87},        {Qt::Key_6, 88},      {Qt::Key_7, 89},
    {Qt::Key_8, 91},        {Qt::Key_9, 92},        {Qt::Key_Period, 65}, {Qt::Key_Comma, 65},
    {Qt::Key_Asterisk, 67}, {Qt::Key_Plus, 69},     {Qt::Key_Slash, 75},  {Qt::Key_Enter, 76},
    {Qt::Key_Minus, 78},    {Qt::Key_Equal, 81},    {Qt::Key_Insert, 82}, {Qt::Key_End, 83},
    {Qt::Key_Down, 84},     {Qt::Key_PageDown, 85}, {Qt::Key_Left, 86},   {Qt::Key_Clear, 87},
    {Qt::Key_Right, 88},    {Qt::Key_Home, 89},     {Qt::Key_Up, 91},     {Qt::Key_PageUp, 92},
    {Qt::Key_Delete, 65},
};

struct Modifier {
    quint32 carbon;
    Qt::KeyboardModifier qt;
    quint16 x;
};

// The four modifiers a shortcut may hold, in each world's terms. X state bits are fixed by
// the protocol: Shift 1, Control 4, Mod1 8 (Alt), Mod4 64 (Super). Qt swaps Control and
// Meta only on macOS, so Meta is the Super key here.
constexpr Modifier modifiers[] = {
    {ModifierMask::control, Qt::ControlModifier, 4},
    {ModifierMask::alt, Qt::AltModifier, 8},
    {ModifierMask::shift, Qt::ShiftModifier, 1},
    {ModifierMask::super, Qt::MetaModifier, 64},
};

template <typename Table> std::optional<quint32> find(const Table& table, int key) {
    for (const auto& entry : table)
        if (entry.key == key)
            return entry.code;
    return std::nullopt;
}

} // namespace

std::optional<quint32> fromKeysym(quint32 keysym) {
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 'a' - 'A';
    for (const KeysymCode& entry : keysyms)
        if (entry.keysym == keysym)
            return entry.code;
    return std::nullopt;
}

std::optional<quint32> fromQtKey(int key, bool keypadModifier) {
    if (keypadModifier)
        if (const auto code = find(qtKeypadKeys, key))
            return code;
    // Below 0x100 Qt keys are Latin-1 code points, as are the keysyms there.
    if (key > 0 && key < 0x100)
        return fromKeysym(quint32(key));
    return find(qtKeys, key);
}

quint32 keysym(quint32 keyCode) {
    for (const KeysymCode& entry : keysyms)
        if (entry.code == keyCode)
            return entry.keysym;
    return 0;
}

quint32 modsFromQt(Qt::KeyboardModifiers qt) {
    quint32 mods = 0;
    for (const Modifier& m : modifiers)
        if (qt & m.qt)
            mods |= m.carbon;
    return mods;
}

quint16 xModifiers(quint32 mods) {
    quint16 x = 0;
    for (const Modifier& m : modifiers)
        if (mods & m.carbon)
            x |= m.x;
    return x;
}

} // namespace brelwick::KeyCodeMap
