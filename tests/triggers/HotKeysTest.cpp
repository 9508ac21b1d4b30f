/*
 * Tests how the lock and keep-awake shortcuts in the preferences become global hot keys, with a
 * fake in place of the system's. registerHotKeys starts afresh from the preferences, returns the
 * ids that were refused and has the menu rebuilt; id 1 locks and id 2 toggles keep-awake. The
 * fixture's actions just count, so the tests read the counters, the fake's list and the diagnostic
 * log.
 */
#include "triggers/HotKeys.h"

#include "diag/Diag.h"
#include "prefs/DefaultsStore.h"
#include "prefs/Prefs.h"
#include "support/FakeGlobalHotKeys.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace brelwick {
namespace {

const Shortcut kCtrlOptL{37, Shortcut::controlKey | Shortcut::optionKey};
const Shortcut kCmdShiftA{0, Shortcut::cmdKey | Shortcut::shiftKey};

class HotKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears both shortcuts, so a test starts with none whatever the defaults are.
        prefs.setLockKey(std::nullopt);
        prefs.setAwakeKey(std::nullopt);
    }
    HotKeys::Actions actions() {
        return {[this] { ++locks; }, [this] { ++toggles; }, [this] { ++menus; }};
    }
    test::TempDir dir;
    DefaultsStore store{dir.path()};
    Prefs prefs{store};
    test::FakeGlobalHotKeys keys;
    // Built after the preferences and the fake it works on. The counters below start at 0 only
    // once this constructor has run, so an action called from within it would not be counted.
    HotKeys hotKeys{keys, prefs, actions()};
    int locks = 0, toggles = 0, menus = 0;
};

TEST_F(HotKeysTest, RegistersWhatIsSetInOrderAndRebuildsTheMenu) {
    struct Case {
        std::optional<Shortcut> lock, awake;
        QList<quint32> ids;
    } const cases[] = {
        {kCtrlOptL, std::nullopt, {1}},
        {std::nullopt, kCmdShiftA, {2}},
        {kCtrlOptL, kCmdShiftA, {1, 2}},
        {std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        prefs.setLockKey(c.lock);
        prefs.setAwakeKey(c.awake);
        // Read after the two setters, so only the rebuild from registerHotKeys itself is counted.
        const int menusBefore = menus;
        EXPECT_TRUE(hotKeys.registerHotKeys().isEmpty());
        QList<quint32> ids;
        for (const auto& r : keys.registered)
            ids << r.id;
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(hotKeys.hotKeyRefs().size(), c.ids.size());
        EXPECT_EQ(menus, menusBefore + 1);
    }
}

TEST_F(HotKeysTest, ARefusalIsLoggedAndReturnedAndTheOtherStillRegisters) {
    prefs.setLockKey(kCtrlOptL);
    prefs.setAwakeKey(kCmdShiftA);
    keys.refuse[kCtrlOptL.keyCode] = GlobalHotKeys::kTaken;
    EXPECT_EQ(hotKeys.registerHotKeys(), QList<quint32>{1});
    // One entry per shortcut tried, in order: the refused one keeps its place as false.
    EXPECT_EQ(hotKeys.hotKeyRefs(), (QList<bool>{false, true}));
    ASSERT_EQ(keys.registered.size(), 1);
    EXPECT_EQ(keys.registered.first().id, 2u);
    EXPECT_TRUE(Diag::recent(1).endsWith(QStringLiteral("  단축키 등록 실패 1: -9878")))
        << Diag::recent(1).toStdString();
}

TEST_F(HotKeysTest, NothingIsRegisteredWhileRecording) {
    prefs.setLockKey(kCtrlOptL);
    hotKeys.registerHotKeys();
    // Shows the key was there, so the empty list below means it was taken away.
    ASSERT_EQ(keys.registered.size(), 1);
    prefs.setRecording(true);
    EXPECT_TRUE(hotKeys.registerHotKeys().isEmpty());
    EXPECT_TRUE(keys.registered.isEmpty());
    EXPECT_TRUE(hotKeys.hotKeyRefs().isEmpty());
    prefs.setRecording(false);
    hotKeys.registerHotKeys();
    EXPECT_EQ(keys.registered.size(), 1);
}

TEST_F(HotKeysTest, PressesLockWithTheirReasonOrToggleKeepAwake) {
    // Nothing has been registered in this test: the fake passes the id straight on, so only the
    // handling of presses is tested.
    keys.press(2);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(locks, 0);
    keys.press(1);
    EXPECT_EQ(locks, 1);
    EXPECT_TRUE(Diag::recent(1).endsWith(QStringLiteral("  잠금 원인: 단축키")));
    keys.press(7); // only the id 2 toggles; anything else locks
    EXPECT_EQ(locks, 2);
    EXPECT_EQ(toggles, 1);
}

TEST_F(HotKeysTest, ALayoutChangeRegistersAgain) {
    prefs.setLockKey(kCtrlOptL);
    hotKeys.registerHotKeys();
    const int before = keys.unregisterCalls;
    keys.changeLayout();
    EXPECT_EQ(keys.unregisterCalls, before + 1);
    // Still one, not two: the old registration was dropped, not added to.
    EXPECT_EQ(keys.registered.size(), 1);
}

// A session without global hot keys: said once over any number of passes, no refusal
// logged or returned (which would roll back every shortcut the user sets), the menu still
// rebuilt.
TEST_F(HotKeysTest, ASessionWithoutHotKeysSaysSoOnceAndRefusesNothing) {
    keys.available = false;
    prefs.setLockKey(kCtrlOptL);
    prefs.setAwakeKey(kCmdShiftA);
    const QString logBefore = Diag::recent(1);
    // Static because a Qt message handler is a plain function pointer, so the lambda cannot
    // capture. Cleared by hand, as it outlives a single run of the test.
    static QStringList said;
    said.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if (QLatin1String(context.category) == QLatin1String("brelwick.hotkeys"))
                said << text;
        });
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_TRUE(hotKeys.registerHotKeys().isEmpty());
    qInstallMessageHandler(previous);
    EXPECT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(keys.registered.isEmpty());
    EXPECT_EQ(Diag::recent(1), logBefore);
    EXPECT_EQ(menus, 3);
}

} // namespace
} // namespace brelwick
