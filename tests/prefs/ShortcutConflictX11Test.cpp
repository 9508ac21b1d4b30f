/*
 * Runs hot key registration and the alert sheet against a live X server. One test lets a second X
 * client grab a combination, has ShortcutConflicts try to apply it, and checks that the refusal
 * puts the stored key back, is logged and leaves the old key firing. The other checks that a sheet
 * blocks its own window alone and is destroyed after it is accepted.
 */
#include "Eventually.h"
#include "OtherXClient.h"
#include "TempDir.h"
#include "diag/Diag.h"
#include "platform/linux/QtAlerts.h"
#include "platform/linux/X11GlobalHotKeys.h"
#include "prefs/DefaultsStore.h"
#include "prefs/Prefs.h"
#include "prefs/ShortcutConflicts.h"
#include "triggers/HotKeys.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace brelwick::test {
namespace {

constexpr quint32 kCtrlOpt = Shortcut::controlKey | Shortcut::optionKey;
constexpr Shortcut kCtrlOptL{37, kCtrlOpt}, kCtrlOptJ{38, kCtrlOpt};

TEST(ShortcutConflictX11, ACombinationAnotherProgramHoldsIsRefusedAndTheOldOneWorksAgain) {
    TempDir dir;
    DefaultsStore store(dir.path());
    Prefs prefs(store);
    prefs.setLockKey(kCtrlOptL);
    // With no awake key set, the lock key is the one shortcut in play, so a later press can be put
    // down to it.
    prefs.setAwakeKey(std::nullopt);
    X11GlobalHotKeys keys;
    HotKeys hotKeys(keys, prefs, {});
    QSignalSpy presses(&keys, &GlobalHotKeys::pressed);
    ASSERT_TRUE(hotKeys.registerHotKeys().isEmpty());

    test::OtherXClient other;
    // The grab has to come before applyShortcut, so that J is already taken when the new key is
    // tried.
    ASSERT_TRUE(other.grab('j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    const auto refusal = ShortcutConflicts::applyShortcut(
        prefs, kCtrlOptJ, true, {}, [&] { return hotKeys.registerHotKeys(); });
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->title, QStringLiteral("다른 앱이 쓰는 단축키예요"));
    EXPECT_EQ(prefs.lockKey(), kCtrlOptL);
    EXPECT_TRUE(Diag::recent(5).contains(QStringLiteral("단축키 등록 실패 1: -9878")));

    // The previous shortcut is held again and fires; the refused one is not ours.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"key", "ctrl+alt+j", "ctrl+alt+l"}), 0);
    // Both combinations were sent, so a single press with id 1 is the lock key.
    ASSERT_TRUE(eventually([&] { return presses.size() == 1; }));
    EXPECT_EQ(presses.first().at(0).toUInt(), 1u);
    keys.unregisterAll();
}

TEST(ShortcutConflictX11, ASheetBelongsToItsWindowAndReturnsAtOnce) {
    QMainWindow window;
    window.resize(520, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QtAlerts alerts;
    alerts.beginSheet(&window, QStringLiteral("단축키가 겹쳐요"), QStringLiteral("본문"));
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QStringLiteral("단축키가 겹쳐요"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("본문"));
    QPointer<QMessageBox> gone(box);
    box->accept();
    // The box may be deleted on a later turn of the event loop, so the null pointer is waited for.
    EXPECT_TRUE(eventually([&] { return gone.isNull(); }));
}

} // namespace
} // namespace brelwick::test
