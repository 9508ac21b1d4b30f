/*
 * Checks the tables that translate stored key codes to X11 keysyms and to Qt keys, and back again.
 * Loops over codes 0 to 127 prove that the two directions agree, and lists of fixed pairs pin the
 * actual values, since two tables with the same mistake would still agree with each other.
 */
#include "platform/KeyCodeMap.h"
#include "platform/linux/X11Keysyms.h"
#include "prefs/Shortcut.h"

#include <Qt>
#include <gtest/gtest.h>

namespace brelwick {
namespace {

// What a hot key registers must come back as the same code when it is pressed.
TEST(X11Keysyms, EveryNamedKeyRoundTripsThroughItsKeysym) {
    for (quint32 code = 0; code < 128; ++code) {
        // A name starting with "#" marks a code without a named key, for which no keysym is
        // promised.
        if (Shortcut::keyName(code).startsWith(u'#'))
            continue;
        const quint32 keysym = X11Keysyms::keysym(code);
        // Zero stands for no keysym, so there would be nothing to translate back.
        ASSERT_NE(keysym, 0u) << code;
        EXPECT_EQ(X11Keysyms::fromKeysym(keysym), code) << code;
    }
}

TEST(X11Keysyms, KeysymsOfRepresentativeKeys) {
    // Code 0 is a real key, the letter A, while keysym 0 means none. Codes without a key, such as
    // 10, and codes far out of range, such as 1000, must give 0.
    const std::pair<quint32, quint32> cases[] = {
        {0, 'a'},         {37, 'l'},        {29, '0'},    {42, '\\'},    {50, '`'},
        {49, ' '},        {36, 0xff0d},     {48, 0xff09}, {123, 0xff51}, {126, 0xff52},
        {122, 0xffbe},    {111, 0xffc9},    {53, 0xff1b}, {114, 0xff63}, {83, 0xffb1},
        {65, 0xffae},     {10, 0},          {52, 0},      {1000, 0},     {72, 0x1008ff13},
        {73, 0x1008ff11}, {74, 0x1008ff12},
    };
    for (const auto& [code, keysym] : cases)
        EXPECT_EQ(X11Keysyms::keysym(code), keysym) << code;
}

TEST(KeyCodeMap, QtKeysIncludingShiftedSymbolsAndKeypad) {
    // The keypad flag separates keys that Qt names alike: Plus is 24 on the main block and 69 on
    // the keypad. A key without a code gives no value at all, because 0 would mean A.
    const struct {
        int key;
        bool keypad;
        std::optional<quint32> code;
    } cases[] = {
        {Qt::Key_A, false, 0},
        {Qt::Key_Z, false, 6},
        {Qt::Key_At, false, 19},
        {Qt::Key_Percent, false, 23},
        {Qt::Key_AsciiCircum, false, 22},
        {Qt::Key_Underscore, false, 27},
        {Qt::Key_Plus, false, 24},
        {Qt::Key_Bar, false, 42},
        {Qt::Key_Colon, false, 41},
        {Qt::Key_QuoteDbl, false, 39},
        {Qt::Key_Greater, false, 47},
        {Qt::Key_Question, false, 44},
        {Qt::Key_AsciiTilde, false, 50},
        {Qt::Key_Enter, false, 76},
        {Qt::Key_F12, false, 111},
        {Qt::Key_Escape, false, 53},
        {Qt::Key_1, true, 83},
        {Qt::Key_Plus, true, 69},
        {Qt::Key_Home, false, 115},
        {Qt::Key_Home, true, 89},
        {Qt::Key_VolumeUp, false, 72},
        {Qt::Key_VolumeMute, false, 74},
        {Qt::Key_Adiaeresis, false, std::nullopt},
        {Qt::Key_Shift, false, std::nullopt},
        {Qt::Key_unknown, false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyCodeMap::fromQtKey(c.key, c.keypad), c.code) << std::hex << c.key;
}

// A key that types no character is named back as the Qt key that stores it; keys that
// type one have none, whatever layout they are on.
TEST(KeyCodeMap, QtKeysOfCodesBackAgain) {
    for (quint32 code = 0; code < 128; ++code) {
        const std::optional<int> key = KeyCodeMap::qtKey(code);
        if (KeyCodeMap::character(code)) {
            EXPECT_FALSE(key) << code;
            continue;
        }
        // A code that has neither a character nor a Qt key is allowed. The way back is asked
        // without the keypad flag, so the Qt key alone must identify the code.
        if (key) {
            EXPECT_EQ(KeyCodeMap::fromQtKey(*key, false), code) << code;
        }
    }
    // The loop would pass even if qtKey never returned anything, so a few keys are named outright.
    // Return and Enter are separate keys and must not be merged.
    EXPECT_EQ(KeyCodeMap::qtKey(36), Qt::Key_Return);
    EXPECT_EQ(KeyCodeMap::qtKey(76), Qt::Key_Enter);
    EXPECT_EQ(KeyCodeMap::qtKey(48), Qt::Key_Tab);
    EXPECT_EQ(KeyCodeMap::qtKey(114), Qt::Key_Insert);
    EXPECT_EQ(KeyCodeMap::qtKey(1000), std::nullopt);
}

} // namespace
} // namespace brelwick
