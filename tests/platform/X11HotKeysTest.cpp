/*
 * Sends real key strokes through an X server and checks that combinations registered with
 * X11GlobalHotKeys come back as pressed signals carrying the right id. The strokes come from
 * xdotool, a separate process, and the signals arrive later through the event loop, so tests wait
 * with test::eventually before they look at the spy. Where nothing may arrive, they wait a fixed
 * 100 ms instead. Other X clients hold or probe grabs to show what is left with the server. All
 * tests act on the same keyboard, so a lock key that is switched on has to be switched off again.
 */
#include "platform/linux/X11GlobalHotKeys.h"
#include "prefs/Shortcut.h"

#include "support/Eventually.h"
#include "support/OtherXClient.h"

#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace brelwick {
namespace {

// Key codes in the numbering that shortcuts are stored with, not X keycodes: the tests register 37
// and type l, 40 and type k, 96 and type F5.
constexpr quint32 kL = 37, kK = 40, kF5 = 96;
constexpr quint32 kCtrlOpt = Shortcut::controlKey | Shortcut::optionKey;

void xdotool(const QStringList& args) {
    // A fatal assertion only leaves this helper, so after a failed xdotool the calling test still
    // runs on to its next line.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0)
        << args.join(' ').toStdString();
}

class X11HotKeys : public ::testing::Test {
protected:
    // Also runs when a fatal assertion ended the test early.
    void TearDown() override { keys.unregisterAll(); }
    X11GlobalHotKeys keys;
    // Has to stay below keys: it connects to that object when it is built, and members are built
    // in the order of their declaration.
    QSignalSpy presses{&keys, &GlobalHotKeys::pressed};
};

TEST_F(X11HotKeys, APressAnywhereReportsItsId) {
    ASSERT_EQ(keys.registerHotKey(1, kL, kCtrlOpt), 0);
    ASSERT_EQ(keys.registerHotKey(2, kF5, 0), 0);
    xdotool({"key", "ctrl+alt+l"});
    ASSERT_TRUE(test::eventually([&] { return presses.size() == 1; }));
    EXPECT_EQ(presses.takeFirst().at(0).toUInt(), 1u);
    xdotool({"key", "F5"});
    ASSERT_TRUE(test::eventually([&] { return presses.size() == 1; }));
    EXPECT_EQ(presses.takeFirst().at(0).toUInt(), 2u);
    // Other modifiers make another combination.
    xdotool({"key", "ctrl+alt+shift+l", "ctrl+l", "ctrl+alt+l"});
    ASSERT_TRUE(test::eventually([&] { return presses.size() == 1; }));
    // Gives a wrongly reported stroke time to arrive: of the three that were sent, only the last
    // matches id 1.
    QTest::qWait(100);
    EXPECT_EQ(presses.size(), 1);
}

// Each stored modifier is grabbed as the modifier X reports for the key of that name.
TEST_F(X11HotKeys, EachModifierIsGrabbedAsItsKey) {
    const struct {
        const char* press;
        quint32 mods;
    } cases[] = {
        {"super+k", Shortcut::cmdKey},
        {"shift+ctrl+k", Shortcut::shiftKey | Shortcut::controlKey},
        {"alt+k", Shortcut::optionKey},
        {"ctrl+alt+shift+super+k",
         Shortcut::controlKey | Shortcut::optionKey | Shortcut::shiftKey | Shortcut::cmdKey},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(keys.registerHotKey(1, kK, c.mods), 0) << c.press;
        xdotool({"key", QString::fromLatin1(c.press)});
        EXPECT_TRUE(test::eventually([&] { return presses.size() == 1; })) << c.press;
        presses.clear();
        // Drops this row's grab, so the next stroke can only be reported through the combination
        // of its own row.
        keys.unregisterAll();
    }
}

TEST_F(X11HotKeys, NumLockAndCapsLockDoNotBreakTheShortcut) {
    ASSERT_EQ(keys.registerHotKey(1, kL, kCtrlOpt), 0);
    const QStringList locks[] = {{"Num_Lock"}, {"Caps_Lock"}, {"Num_Lock", "Caps_Lock"}};
    for (const QStringList& on : locks) {
        xdotool(QStringList{"key"} + on);
        xdotool({"key", "ctrl+alt+l"});
        xdotool(QStringList{"key"} + on); // off again
        ASSERT_TRUE(test::eventually([&] { return presses.size() == 1; }))
            << on.join('+').toStdString();
        presses.clear();
    }
}

TEST_F(X11HotKeys, ACombinationHeldElsewhereIsRefusedAndNothingIsLeftGrabbed) {
    test::OtherXClient other;
    // Only the Caps Lock variant is held by the other client. The plain Ctrl+Alt+K is still free,
    // so the refusal below shows that one taken variant is enough to refuse the whole shortcut.
    ASSERT_TRUE(other.grab('k', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK));
    EXPECT_EQ(keys.registerHotKey(1, kK, kCtrlOpt), GlobalHotKeys::kTaken);
    // The variants that were granted before the refusal were let go again.
    test::OtherXClient third;
    EXPECT_TRUE(third.grab('k', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    xdotool({"key", "ctrl+alt+k"});
    QTest::qWait(100);
    EXPECT_TRUE(presses.isEmpty());
}

TEST_F(X11HotKeys, TheSameCombinationTwiceRefusesTheSecond) {
    ASSERT_EQ(keys.registerHotKey(1, kL, kCtrlOpt), 0);
    EXPECT_EQ(keys.registerHotKey(2, kL, kCtrlOpt), GlobalHotKeys::kTaken);
    xdotool({"key", "ctrl+alt+l"});
    ASSERT_TRUE(test::eventually([&] { return presses.size() == 1; }));
    EXPECT_EQ(presses.first().at(0).toUInt(), 1u);
}

TEST_F(X11HotKeys, MediaKeysRegisterToo) {
    constexpr quint32 kVolumeUp = 72;
    ASSERT_EQ(keys.registerHotKey(2, kVolumeUp, Shortcut::controlKey), 0);
    xdotool({"key", "ctrl+XF86AudioRaiseVolume"});
    ASSERT_TRUE(test::eventually([&] { return presses.size() == 1; }));
}

TEST_F(X11HotKeys, AKeyWithoutAKeysymIsRefused) {
    EXPECT_EQ(keys.registerHotKey(1, 999, kCtrlOpt), GlobalHotKeys::kNoSuchKey);
}

TEST_F(X11HotKeys, UnregisteredCombinationsNoLongerFire) {
    ASSERT_EQ(keys.registerHotKey(1, kL, kCtrlOpt), 0);
    keys.unregisterAll();
    xdotool({"key", "ctrl+alt+l"});
    QTest::qWait(100);
    EXPECT_TRUE(presses.isEmpty());
    // Another client may now take every variant: none of ours is left with the server.
    const quint16 base = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    // The same combination with no lock, Caps Lock, Num Lock on Mod2, and both. A grab matches the
    // exact modifier state, so each variant has to be checked by itself.
    const quint16 lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                    XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};
    for (const quint16 locks : lockVariants) {
        test::OtherXClient other;
        EXPECT_TRUE(other.grab('l', base | locks)) << "still grabbed with locks " << locks;
    }
}

} // namespace
} // namespace brelwick
