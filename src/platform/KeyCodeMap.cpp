/*
 * Converts between keys and stored key codes by scanning small constant tables from the top, so
 * the first matching row wins and row order is part of the behaviour. Going to a code, a
 * numeric-pad key tries its own table first, then characters and named keys share the rest between
 * them. Going back, a code is looked up either as a character or as a named key, and the two
 * lookups use separate tables. Modifiers are translated apart from the key, bit by bit. Nothing
 * here keeps state, and a key without a row yields an empty result or 0 instead of a guess.
 */
#include "platform/KeyCodeMap.h"

#include "platform/ModifierMask.h"

namespace brelwick::KeyCodeMap {
namespace {

struct CharacterCode {
    quint32 character;
    quint32 code;
};

// The keys of the US layout by the character they type, unshifted first: where several
// characters share a code, the first is the one character() answers.
// clang-format off
constexpr CharacterCode characters[] = {
    {'a', 0},   {'s', 1},   {'d', 2},   {'f', 3},   {'h', 4},   {'g', 5},   {'z', 6},
    {'x', 7},   {'c', 8},   {'v', 9},   {'b', 11},  {'q', 12},  {'w', 13},  {'e', 14},
    {'r', 15},  {'y', 16},  {'t', 17},  {'1', 18},  {'2', 19},  {'3', 20},  {'4', 21},
    {'6', 22},  {'5', 23},  {'=', 24},  {'9', 25},  {'7', 26},  {'-', 27},  {'8', 28},
    {'0', 29},  {']', 30},  {'o', 31},  {'u', 32},  {'[', 33},  {'i', 34},  {'p', 35},
    {'l', 37},  {'j', 38},  {'\'', 39}, {'k', 40},  {';', 41},  {'\\', 42}, {',', 43},
    {'/', 44},  {'n', 45},  {'m', 46},  {'.', 47},  {' ', 49},  {'`', 50},
    // shifted symbols
    {'!', 18},  {'@', 19},  {'#', 20},  {'$', 21},  {'%', 23},  {'^', 22},  {'&', 26},
    {'*', 28},  {'(', 25},  {')', 29},  {'_', 27},  {'+', 24},  {'{', 33},  {'}', 30},
    {'|', 42},  {':', 41},  {'"', 39},  {'<', 43},  {'>', 47},  {'?', 44},  {'~', 50},
};
// clang-format on

struct QtKeyCode {
    int key;
    quint32 code;
};

// Row order matters for qtKey(), which answers with the first key of a code: 48 gives Key_Tab, not
// Key_Backtab, and 114 gives Key_Insert, not Key_Help.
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
};

// The four modifiers a shortcut may hold. Qt swaps Control and Meta only on macOS, so
// Meta is the Super key here.
constexpr Modifier modifiers[] = {
    {ModifierMask::control, Qt::ControlModifier},
    {ModifierMask::alt, Qt::AltModifier},
    {ModifierMask::shift, Qt::ShiftModifier},
    {ModifierMask::super, Qt::MetaModifier},
};

// Serves both Qt key tables; a missing key is an empty optional, because 0 is a real code (the
// letter A).
template <typename Table> std::optional<quint32> find(const Table& table, int key) {
    for (const auto& entry : table)
        if (entry.key == key)
            return entry.code;
    return std::nullopt;
}

} // namespace

std::optional<quint32> fromCharacter(quint32 character) {
    // The table holds letters in lower case only, so 'A' (65) becomes 'a' (97) and finds code 0.
    // Other characters pass unchanged.
    if (character >= 'A' && character <= 'Z')
        character += 'a' - 'A';
    for (const CharacterCode& entry : characters)
        if (entry.character == character)
            return entry.code;
    return std::nullopt;
}

// Code 18 is listed for both '1' and '!', and the scan stops at '1'; moving the shifted rows up
// would change that answer.
quint32 character(quint32 keyCode) {
    for (const CharacterCode& entry : characters)
        if (entry.code == keyCode)
            return entry.character;
    return 0;
}

// With the keypad flag Key_5 gives 87, without it 23. A flagged key that the keypad table lacks
// falls through to the ordinary lookup, so Key_Return still gives 36. The lower bound keeps zero
// and negative keys from being cast to a character.
std::optional<quint32> fromQtKey(int key, bool keypadModifier) {
    if (keypadModifier)
        if (const auto code = find(qtKeypadKeys, key))
            return code;
    // Below 0x100 Qt keys are Latin-1 code points.
    if (key > 0 && key < 0x100)
        return fromCharacter(quint32(key));
    return find(qtKeys, key);
}

// Searches the named keys only. Numeric-pad digits such as 82 therefore yield nothing, while 76 is
// found because Key_Enter has a row there too.
std::optional<int> qtKey(quint32 keyCode) {
    for (const QtKeyCode& entry : qtKeys)
        if (entry.code == keyCode)
            return entry.key;
    return std::nullopt;
}

// Control with Shift gives 0x1000 | 0x200 = 0x1200. Qt flags without a row, KeypadModifier among
// them, are dropped.
quint32 modsFromQt(Qt::KeyboardModifiers qt) {
    quint32 mods = 0;
    for (const Modifier& m : modifiers)
        if (qt & m.qt)
            mods |= m.carbon;
    return mods;
}

} // namespace brelwick::KeyCodeMap
