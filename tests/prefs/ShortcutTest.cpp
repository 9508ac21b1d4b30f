/*
 * Checks Shortcut as a plain value, with no window and no X server. A shortcut is a key code plus
 * a mask of modifier bits, and the tests carry it through its conversions: to key names, to
 * display text, to a menu equivalent, from a Qt key event, and to and from JSON. The tests share
 * no state; nearly all of them walk a table of inputs and expected results, so a new rule usually
 * means a new row.
 */
#include "prefs/Shortcut.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace brelwick {
namespace {

constexpr quint32 ctrl = Shortcut::controlKey;
constexpr quint32 opt = Shortcut::optionKey;
constexpr quint32 shift = Shortcut::shiftKey;
constexpr quint32 cmd = Shortcut::cmdKey;

TEST(ShortcutKeyName, NamesEveryKeyOfTheTableAndNumbersTheRest) {
    // Names of key codes 0..50 in code order; "#10" is the one gap (the ISO key).
    const QStringList low = {"A", "S", "D", "F",  "H", "G", "Z", "X", "C", "V", "#10",   "B", "Q",
                             "W", "E", "R", "Y",  "T", "1", "2", "3", "4", "6", "5",     "=", "9",
                             "7", "-", "8", "0",  "]", "O", "U", "[", "I", "P", "↩",     "L", "J",
                             "'", "K", ";", "\\", ",", "/", "N", "M", ".", "⇥", "Space", "`"};
    // The position in the list is the key code: "L" stands at index 37 and so checks keyName(37).
    // An entry added or dropped in the middle shifts every one after it.
    for (quint32 code = 0; code < quint32(low.size()); ++code)
        EXPECT_EQ(Shortcut::keyName(code), low[qsizetype(code)]) << code;

    // These codes are sparse, so each is paired with its name. A code without a name falls back to
    // "#" and its decimal number, up to the largest 32-bit value.
    const std::pair<quint32, const char*> high[] = {
        {122, "F1"},  {120, "F2"},  {99, "F3"},  {118, "F4"},   {96, "F5"},
        {97, "F6"},   {98, "F7"},   {100, "F8"}, {101, "F9"},   {109, "F10"},
        {103, "F11"}, {111, "F12"}, {123, "←"},  {124, "→"},    {125, "↓"},
        {126, "↑"},   {51, "#51"},  {53, "#53"}, {127, "#127"}, {4294967295u, "#4294967295"}};
    for (const auto& [code, name] : high)
        EXPECT_EQ(Shortcut::keyName(code), QString::fromUtf8(name)) << code;
}

TEST(ShortcutText, NamesKeysAsLinuxDesktopsDoInTheOrderCtrlAltShiftSuper) {
    // The mask carries no order, so the rows combine the bits in varying order and still expect
    // Ctrl, Alt, Shift, Super: cmd | ctrl with key 37 reads "Ctrl+Super+L".
    const struct {
        Shortcut shortcut;
        const char* text;
    } cases[] = {
        {{37, cmd | ctrl}, "Ctrl+Super+L"},
        {{37, cmd | shift | opt | ctrl}, "Ctrl+Alt+Shift+Super+L"},
        {{10, opt | ctrl}, "Ctrl+Alt+#10"},
        {{96, cmd | shift}, "Shift+Super+F5"},
        {{49, cmd}, "Super+Space"},
        {{37, opt | ctrl}, "Ctrl+Alt+L"},
        {{122, 0}, "F1"},
        // The keys the other platform draws as arrows are words here.
        {{36, ctrl}, "Ctrl+Return"},
        {{48, opt}, "Alt+Tab"},
        {{123, cmd}, "Super+Left"},
        {{124, cmd}, "Super+Right"},
        {{125, cmd}, "Super+Down"},
        {{126, cmd}, "Super+Up"},
        {{43, ctrl}, "Ctrl+,"},
        {{116, cmd}, "Super+Page Up"},
        {{117, ctrl | opt}, "Ctrl+Alt+Delete"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shortcut.text(), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ((Shortcut{37, opt | cmd}.keys()), (QStringList{"Alt", "Super", "L"}));
    // The glyph names stay for the menus' key equivalents.
    EXPECT_EQ(Shortcut::keyName(36), QStringLiteral("↩"));
}

TEST(ShortcutMenu, KeyEquivalentOnlyForOneCharacterNames) {
    // A name longer than one character, such as "F5", "Space" or "#10", gives an empty equivalent
    // but keeps its modifiers; letters come out in lower case. The masks add up: 0x20000 for
    // shift, 0x100000 for cmd and 0xC0000 for ctrl with opt make 0x1E0000 for all four.
    const struct {
        Shortcut shortcut;
        const char* equivalent;
        quint32 menuModifiers;
    } cases[] = {
        {{37, opt | ctrl}, "l", 0xC0000}, {{96, cmd}, "", 0x100000},
        {{49, cmd}, "", 0x100000},        {{10, opt | ctrl}, "", 0xC0000},
        {{36, shift}, "↩", 0x20000},      {{18, ctrl | opt | shift | cmd}, "1", 0x1E0000},
        {{43, cmd}, ",", 0x100000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shortcut.keyEquivalent(), QString::fromUtf8(c.equivalent)) << c.equivalent;
        EXPECT_EQ(c.shortcut.menuModifiers(), c.menuModifiers) << c.equivalent;
    }
}

// One key press as Qt would report it, with the shortcut it should give; nullopt means that the
// press cannot serve as one.
struct KeyPress {
    const char* what;
    int qtKey;
    quint32 keysym; // 0: the platform gave none
    Qt::KeyboardModifiers modifiers;
    std::optional<Shortcut> expected;
};

TEST(ShortcutFromEvent, MapsLinuxKeysAndModifiers) {
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const auto C = Qt::ControlModifier, A = Qt::AltModifier, S = Qt::ShiftModifier,
               M = Qt::MetaModifier, K = Qt::KeypadModifier;
    // Letters and F13 need Ctrl, Alt or Super, while F5 and F12 also work bare. Shift changes the
    // character but not the key: "!" maps back to code 18, the key of "1", with shift kept in the
    // mask. The keypad flag never enters the mask; it shows in the key code, 83 for keypad 1
    // against 18 for the top row. With no keysym, or one outside Latin, the Qt key decides.
    const KeyPress cases[] = {
        {"ctrl+super+L", Qt::Key_L, 'l', C | M, Shortcut{37, ctrl | cmd}},
        {"super+shift+A", Qt::Key_A, 'A', M | S, Shortcut{0, 0x300}},
        {"shift+F5", Qt::Key_F5, 0xffc2, S, Shortcut{96, 0x200}},
        {"F5", Qt::Key_F5, 0xffc2, none, Shortcut{96, 0}},
        {"F12", Qt::Key_F12, 0xffc9, none, Shortcut{111, 0}},
        {"shift+A", Qt::Key_A, 'A', S, std::nullopt},
        {"A", Qt::Key_A, 'a', none, std::nullopt},
        {"ctrl alone", Qt::Key_Control, 0xffe3, C, std::nullopt},
        {"super alone", Qt::Key_Meta, 0xffeb, M, std::nullopt},
        {"ctrl+alt+1", Qt::Key_1, '1', C | A, Shortcut{18, ctrl | opt}},
        {"ctrl+shift+1 gives !", Qt::Key_Exclam, '!', C | S, Shortcut{18, ctrl | shift}},
        {"alt+shift+[ gives {", Qt::Key_BraceLeft, '{', A | S, Shortcut{33, opt | shift}},
        {"alt+space", Qt::Key_Space, ' ', A, Shortcut{49, opt}},
        {"super+Return", Qt::Key_Return, 0xff0d, M, Shortcut{36, cmd}},
        {"ctrl+shift+Tab", Qt::Key_Backtab, 0xfe20, C | S, Shortcut{48, ctrl | shift}},
        {"ctrl+Left", Qt::Key_Left, 0xff51, C, Shortcut{123, ctrl}},
        {"ctrl+grave", Qt::Key_QuoteLeft, '`', C, Shortcut{50, ctrl}},
        {"ctrl+keypad 1", Qt::Key_1, 0xffb1, C | K, Shortcut{83, ctrl}},
        {"ctrl+F13 has no bare use", Qt::Key_F13, 0xffca, C, Shortcut{105, ctrl}},
        {"F13", Qt::Key_F13, 0xffca, none, std::nullopt},
        {"ctrl+volume up", Qt::Key_VolumeUp, 0x1008ff13, C, Shortcut{72, ctrl}},
        {"no keysym: Qt key", Qt::Key_K, 0, C | M, Shortcut{40, ctrl | cmd}},
        {"no keysym: keypad", Qt::Key_Home, 0, A | K, Shortcut{89, opt}},
        {"Cyrillic keysym: Latin Qt key", Qt::Key_K, 0x6cb, C, Shortcut{40, ctrl}},
    };
    for (const KeyPress& c : cases) {
        // The zeros on either side of the keysym are the native scan code and native modifiers, so
        // the mapping has to work from the Qt key, the Qt modifiers and the keysym.
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, 0, c.keysym, 0);
        const std::optional<Shortcut> got = Shortcut::fromEvent(event);
        // A mismatch ends the whole test here, because the lines below read both optionals.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (got) {
            EXPECT_EQ(got->keyCode, c.expected->keyCode) << c.what;
            EXPECT_EQ(got->mods, c.expected->mods) << c.what;
        }
    }
}

TEST(ShortcutJson, WritesTheCompactObject) {
    EXPECT_EQ((Shortcut{37, 4352}.toJson()), QByteArray(R"({"keyCode":37,"mods":4352})"));
    // 4294967295 is the largest value the unsigned field can hold; it must not be written as -1 or
    // in exponent form.
    EXPECT_EQ((Shortcut{4294967295u, 0}.toJson()),
              QByteArray(R"({"keyCode":4294967295,"mods":0})"));
}

TEST(ShortcutJson, ReadsOnlyTwoUnsigned32BitMembers) {
    // Both members must be whole numbers from 0 to 4294967295. So 37.0 passes, while 1.5, -1 and
    // 4294967296, one past the end, do not. Member order and extra members do not matter. A
    // missing member, a number in quotes, an array, cut-off text and empty input give nullopt, not
    // a half-filled shortcut.
    const struct {
        const char* json;
        std::optional<Shortcut> expected;
    } cases[] = {
        {R"({"keyCode":37,"mods":4352})", Shortcut{37, 4352}},
        {R"({"mods":256,"keyCode":96,"extra":"x"})", Shortcut{96, 256}},
        {R"({"keyCode":4294967295,"mods":0})", Shortcut{4294967295u, 0}},
        {R"({"keyCode":37.0,"mods":4352})", Shortcut{37, 4352}},
        {R"({"keyCode":4294967296,"mods":0})", std::nullopt},
        {R"({"keyCode":-1,"mods":0})", std::nullopt},
        {R"({"keyCode":1.5,"mods":0})", std::nullopt},
        {R"({"keyCode":"37","mods":4352})", std::nullopt},
        {R"({"keyCode":37})", std::nullopt},
        {R"({"keyCode":1e400,"mods":0})", std::nullopt},
        {R"([37,4352])", std::nullopt},
        {R"({"keyCode":37,"mods":4352)", std::nullopt},
        {"", std::nullopt},
        {"\xff\xfe", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shortcut::fromJson(QByteArray(c.json)), c.expected) << c.json;
}

} // namespace
} // namespace brelwick
