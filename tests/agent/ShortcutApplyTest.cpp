/*
 * Checks what happens to a key combination between the user's choice and its registration.
 * applyShortcut() either refuses a candidate with one alert and one beep, leaving prefs as they
 * were, or stores it and registers the hot keys again. The fixture's fakes record alerts, sounds
 * and registrations, and the tests compare those lists exactly. Later tests cover clearing, a
 * refusal that comes from the registration itself, where the alert appears, and the whole way from
 * the recording field to the stored value.
 */
#include "AgentFixture.h"
#include "settings/LockPane.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutField.h"
#include "triggers/HotKeys.h"

#include <QMainWindow>
#include <QPushButton>

namespace brelwick::test {
namespace {

// In a shortcut's text kCmd reads as Super and kOpt as Alt, so key 40 with kCtrl | kCmd is written
// Ctrl+Super+K.
constexpr quint32 kCmd = Shortcut::cmdKey, kShift = Shortcut::shiftKey, kOpt = Shortcut::optionKey,
                  kCtrl = Shortcut::controlKey;
constexpr Shortcut kCtrlOptL{37, kCtrl | kOpt};

class ShortcutApply : public AgentFixture {
protected:
    // The keys go into prefs before the launch so that the agent starts with them registered.
    // Clearing the lists afterwards leaves each test with just the alerts and sounds it causes.
    void SetUp() override {
        prefs.setLockKey(kCtrlOptL);
        prefs.setAwakeKey(Shortcut{40, kCtrl | kCmd});
        launched();
        alerts.shown.clear();
        sounds.played.clear();
    }
    /// The ids registered right now, each with its key text.
    QStringList registered() const {
        // Id 1 is the lock shortcut and id 2 the keep-awake one, so the usual state reads "1
        // Ctrl+Alt+L", "2 Ctrl+Super+K".
        QStringList all;
        for (const auto& r : hotKeys.registered)
            all << QStringLiteral("%1 %2").arg(r.id).arg(Shortcut{r.keyCode, r.mods}.text());
        return all;
    }
};

TEST_F(ShortcutApply, RefusalsAndAcceptances) {
    struct Case {
        bool lock;
        Shortcut candidate;
        const char* alert; // empty: taken
        bool reserved = false; // alert is the label of a reserved combination
    };
    // The desktop keeps these for itself; the applications' common ones always count.
    desktopShortcuts.list = {{37, kCmd, DesktopAction::Lock},
                             {48, kOpt, DesktopAction::SwitchWindows},
                             {17, kCtrl | kOpt, DesktopAction::Terminal},
                             {3, kCtrl, DesktopAction::RunDialog}};
    // %1 takes the candidate's own text and %2 the label from the table row.
    const QString taken = QStringLiteral("데스크톱이 쓰는 단축키예요 | %1 은(는) %2에 쓰여요. 다른 "
                                         "조합을 눌러 주세요.");
    // Matches need the same key and the same modifiers: Ctrl+Q is refused, yet Super+Q and
    // Alt+Super+Q are taken, and adding Shift to the lock shortcut makes it free for keep-awake. A
    // bare function key is allowed unless it is reserved, so F11 is refused and key 96 is not.
    const Case cases[] = {
        {false, kCtrlOptL,
         "단축키가 겹쳐요 | Ctrl+Alt+L 은(는) 이미 잠긴 척하기 단축키예요. 다른 조합을 눌러 "
         "주세요."},
        {true, Shortcut{40, kCtrl | kCmd},
         "단축키가 겹쳐요 | Ctrl+Super+K 은(는) 이미 깨어 있기 단축키예요. 다른 조합을 눌러 "
         "주세요."},
        {false, Shortcut{37, kCtrl | kOpt | kShift}, ""},
        {true, Shortcut{37, kCmd}, "데스크톱 화면 잠금(Super+L)", true},
        {false, Shortcut{48, kOpt}, "창 전환(Alt+Tab)", true},
        {true, Shortcut{17, kCtrl | kOpt}, "터미널(Ctrl+Alt+T)", true},
        {true, Shortcut{12, kCtrl}, "앱 종료(Ctrl+Q)", true},
        {true, Shortcut{15, kCtrl}, "새로고침(Ctrl+R)", true},
        {true, Shortcut{103, 0}, "전체화면(F11)", true},
        {true, Shortcut{49, kCtrl}, "입력 소스 전환(Ctrl+Space)", true},
        // A combination both know is named by the desktop, which takes it first.
        {true, Shortcut{3, kCtrl}, "실행 창(Ctrl+F)", true},
        {true, Shortcut{12, kOpt | kCmd}, ""},
        {true, Shortcut{12, kCmd}, ""},
        {true, Shortcut{96, 0}, ""},
    };
    for (const Case& c : cases) {
        const QString what = c.candidate.text() + (c.lock ? " lock" : " awake");
        SCOPED_TRACE(what.toStdString());
        const auto lockBefore = prefs.lockKey();
        const auto awakeBefore = prefs.awakeKey();
        alerts.shown.clear();
        sounds.played.clear();
        agent->applyShortcut(c.candidate, c.lock);
        // An empty text starts with the terminating zero, which marks a row that must be accepted.
        if (*c.alert) {
            const QString alert = c.reserved
                                      ? taken.arg(c.candidate.text(), QString::fromUtf8(c.alert))
                                      : QString::fromUtf8(c.alert);
            // Comparing the whole list also rules out a second alert.
            EXPECT_EQ(alerts.shown, QStringList{alert});
            EXPECT_EQ(sounds.played, QStringList{"beep"});
            EXPECT_EQ(prefs.lockKey(), lockBefore);
            EXPECT_EQ(prefs.awakeKey(), awakeBefore);
        } else {
            EXPECT_TRUE(alerts.shown.isEmpty());
            EXPECT_TRUE(sounds.played.isEmpty());
            // Storing alone is not enough: the new combination must also be among the registered
            // ones, under the id of the shortcut it was meant for.
            EXPECT_EQ(c.lock ? prefs.lockKey() : prefs.awakeKey(), c.candidate);
            EXPECT_TRUE(registered().contains(
                QStringLiteral("%1 %2").arg(c.lock ? 1 : 2).arg(c.candidate.text())));
            // Put back for the next row.
            c.lock ? prefs.setLockKey(lockBefore) : prefs.setAwakeKey(awakeBefore);
        }
    }
}

TEST_F(ShortcutApply, ClearingAlwaysSucceeds) {
    for (bool lock : {true, false}) {
        // No value means the shortcut is cleared, which is not subject to the refusals above.
        agent->applyShortcut(std::nullopt, lock);
        EXPECT_FALSE(lock ? prefs.lockKey() : prefs.awakeKey());
    }
    EXPECT_TRUE(registered().isEmpty());
    EXPECT_TRUE(alerts.shown.isEmpty());
    // Cleared stays cleared for the next start.
    DefaultsStore fresh(dir.path());
    // Read back through a second store on the same folder. The cleared state must be saved as
    // such, or the default lock shortcut would return at the next start.
    EXPECT_FALSE(Prefs(fresh).lockKey());
}

TEST_F(ShortcutApply, ACombinationHeldElsewhereIsRefusedAndTheOldOneComesBack) {
    // Refusals are listed by key code, so this one shows up at registration and not in the checks
    // made beforehand.
    hotKeys.refuse[11] = GlobalHotKeys::kTaken; // B
    agent->applyShortcut(Shortcut{11, kCtrl | kOpt}, true);
    EXPECT_EQ(
        alerts.shown,
        QStringList{"다른 앱이 쓰는 단축키예요 | Ctrl+Alt+B 은(는) 다른 앱(예: 창 정리 앱)이 먼저 "
                    "쓰고 있어서 잠긴 척하기에 쓸 수 없어요. 다른 조합을 눌러 주세요."});
    EXPECT_EQ(sounds.played, QStringList{"beep"});
    // The new key is refused, so the old one must be back in prefs, on disk and among the
    // registered keys.
    EXPECT_EQ(prefs.lockKey(), kCtrlOptL);
    DefaultsStore fresh(dir.path());
    EXPECT_EQ(Prefs(fresh).lockKey(), kCtrlOptL);
    EXPECT_EQ(registered(), (QStringList{"1 Ctrl+Alt+L", "2 Ctrl+Super+K"}));

    // The other shortcut refused meanwhile is no reason to refuse this one.
    alerts.shown.clear();
    hotKeys.refuse[40] = GlobalHotKeys::kTaken; // K, the keep-awake shortcut's key
    agent->applyShortcut(Shortcut{31, kCtrl | kOpt}, true);
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_EQ(prefs.lockKey(), (Shortcut{31, kCtrl | kOpt}));
    // Keep-awake drops out because its key is now refused, but the lock shortcut that was being
    // changed went through, so no alert is due.
    EXPECT_EQ(registered(), QStringList{"1 Ctrl+Alt+O"});
}

TEST_F(ShortcutApply, TheAlertIsASheetOnTheSettingsWindowWhileItShows) {
    agent->openSettings();
    QMainWindow* window = agent->settings()->window();
    agent->applyShortcut(Shortcut{12, kCtrl}, true);
    ASSERT_EQ(alerts.sheetWindows, QList<QWidget*>{window});
    EXPECT_TRUE(
        alerts.shown.first().startsWith(QStringLiteral("sheet: 데스크톱이 쓰는 단축키예요")));

    window->close();
    alerts.shown.clear();
    agent->applyShortcut(Shortcut{12, kCtrl}, true);
    // The list was not cleared after the first alert, so a size of still 1 means that no new sheet
    // was attached to the closed window.
    EXPECT_EQ(alerts.sheetWindows.size(), 1);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_TRUE(alerts.shown.first().startsWith(QStringLiteral("데스크톱이 쓰는 단축키예요 | ")));
}

// From the lock pane's field through the recorder to the stored, registered shortcut.
TEST_F(ShortcutApply, RecordingInThePaneSuspendsTheHotKeysAndStoresTheResult) {
    agent->openSettings();
    agent->settings()->select(Tab::lock);
    auto* pane = qobject_cast<LockPane*>(agent->settings()->pane());
    ASSERT_TRUE(pane);
    QWidget* window = agent->settings()->window();
    QTest::mouseClick(pane->shortcutField()->recordButton(), Qt::LeftButton);
    // While recording, no hot key may be held, or pressing a combination in use would trigger it
    // instead of reaching the field.
    EXPECT_TRUE(registered().isEmpty());
    QTest::keyClick(window, Qt::Key_L, Qt::MetaModifier | Qt::ShiftModifier);
    // The key press ends the recording and brings the old keys back at once. The new one is
    // applied in a later event, so prefs and the registered list change only after
    // processEvents().
    EXPECT_EQ(registered(), (QStringList{"1 Ctrl+Alt+L", "2 Ctrl+Super+K"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(prefs.lockKey(), (Shortcut{37, kCmd | kShift}));
    EXPECT_EQ(registered(), (QStringList{"1 Shift+Super+L", "2 Ctrl+Super+K"}));
    EXPECT_EQ(pane->shortcutField()->value(), (Shortcut{37, kCmd | kShift}));
}

} // namespace
} // namespace brelwick::test
