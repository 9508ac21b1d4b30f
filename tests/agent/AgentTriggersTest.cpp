/*
 * Checks what makes the agent act without its windows or menu: idle time, read on a tick or
 * announced by the desktop's alarm, the hot keys and the hot corner. Fakes stand for the desktop:
 * a test sets the idle seconds or the pointer position, or calls reach() or press(), and then
 * looks at the lock controller and the log. The cause of a lock is logged just before the lock
 * itself, and several tests tell one lock from another by that line.
 */
#include "AgentFixture.h"
#include "settings/SettingsWindowController.h"
#include "triggers/LockTriggers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>

namespace brelwick::test {
namespace {

const Shortcut kCtrlOptL{37, Shortcut::controlKey | Shortcut::optionKey};

class AgentTriggers : public AgentFixture {};

TEST_F(AgentTriggers, IdleTickLocksWithTheReasonBeforeTheLockLine) {
    prefs.setIdleMinutes(1);
    launched();
    idle.seconds = 59.5;
    agent->tick();
    EXPECT_FALSE(agent->controller().isLocked());
    // Over the limit of 60 seconds, while 59.5 was not. The log gives 62, since the fraction is
    // cut off and not rounded.
    idle.seconds = 62.8;
    agent->tick();
    EXPECT_TRUE(agent->controller().isLocked());
    const QStringList lines = logLines();
    const qsizetype reason = lines.indexOf(QStringLiteral("잠금 원인: 자리 비움 62초 (설정 1분)"));
    ASSERT_GE(reason, 0) << lines.join('\n').toStdString();
    // value() gives an empty string past the end of the list, so a missing lock line fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(lines.value(reason + 1), QStringLiteral("잠금"));
    // During the lock the idle time goes on growing: nothing more happens.
    idle.seconds = 500;
    agent->tick();
    EXPECT_EQ(logLines().count(QStringLiteral("잠금")), 1);
}

// The desktop's idle alarm locks; after an unlock the idle time is asked again at once,
// as a periodic check would have found a session that stayed idle through the lock.
TEST_F(AgentTriggers, TheIdleAlarmLocksAndAnUnlockAsksAgain) {
    idle.alarms = true;
    prefs.setIdleMinutes(1);
    launched();
    // No tick() is called: the alarm alone has to lock. It comes at the limit itself, so the log
    // names exactly 60 seconds for a setting of one minute.
    idle.reach();
    ASSERT_TRUE(agent->controller().isLocked());
    EXPECT_TRUE(logLines().contains(QStringLiteral("잠금 원인: 자리 비움 60초 (설정 1분)")));
    idle.seconds = 0.4; // the password typed
    unlockWith(kAgentPassword);
    // The idle time is asked again after the unlock. This turn lets that happen before the test
    // concludes that 0.4 seconds did not lock again.
    QCoreApplication::processEvents();
    EXPECT_FALSE(agent->controller().isLocked());
    // Unlocked without input (a finger on the reader): the idle time ran on.
    idle.reach();
    ASSERT_TRUE(agent->controller().isLocked());
    idle.seconds = 75;
    agent->controller().field()->setText(kAgentPassword);
    agent->controller().submit();
    // The agent may lock again right after this unlock, so the test waits for the password check
    // to end and does not assert the short unlocked state.
    ASSERT_TRUE(eventually([this] { return !agent->controller().checking(); }));
    EXPECT_TRUE(eventually([this] { return agent->controller().isLocked(); }));
    // isLocked() could still mean the old lock. The cause with 75 seconds can only come from the
    // new one.
    EXPECT_TRUE(logLines().contains(QStringLiteral("잠금 원인: 자리 비움 75초 (설정 1분)")));
}

TEST_F(AgentTriggers, HotKeysRegisterAtLaunchAndAfterEveryChange) {
    prefs.setLockKey(kCtrlOptL);
    // Leaves the lock key as the only one set, so exactly one registration is expected.
    prefs.setAwakeKey(std::nullopt);
    launched();
    ASSERT_EQ(hotKeys.registered.size(), 1);
    EXPECT_EQ(hotKeys.registered.first().keyCode, 37u);
    const int before = hotKeys.unregisterCalls;
    prefs.setSound(!prefs.sound()); // any setting
    QCoreApplication::processEvents();
    // A change drops the keys once and registers them afresh: the count goes up by one, while the
    // list still holds a single entry.
    EXPECT_EQ(hotKeys.unregisterCalls, before + 1);
    EXPECT_EQ(hotKeys.registered.size(), 1);
}

TEST_F(AgentTriggers, LockHotKeyLocksAndASecondPressLeavesTheLockAsItIs) {
    launched(false);
    QMainWindow* window = agent->settings()->window();
    // Number 1 is the lock key; number 2, used in the next test, toggles keep-awake.
    hotKeys.press(1);
    ASSERT_TRUE(agent->controller().isLocked());
    EXPECT_FALSE(window->isVisible());
    clock.advance(600);
    hotKeys.press(1); // counts the lock from here, and forgets the open window
    EXPECT_TRUE(agent->controller().isLocked());
    // 30 seconds after the second press is below the minute that a welcome needs. Counted from the
    // first press it would be 630 seconds, and a welcome for 10 minutes would be posted.
    clock.advance(30);
    notes.posted.clear();
    unlockWith(kAgentPassword);
    EXPECT_TRUE(notes.posted.isEmpty()) << notes.posted.join('\n').toStdString();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(logLines().count(QStringLiteral("잠금 원인: 단축키")), 2);
}

TEST_F(AgentTriggers, AwakeHotKeyToggles) {
    launched();
    hotKeys.press(2);
    EXPECT_TRUE(awake.active());
    hotKeys.press(2);
    EXPECT_FALSE(awake.active());
}

TEST_F(AgentTriggers, ADamagedRecordAsksForANewPasswordAndIsKeptAside) {
    launched();
    QFile record(passwords.fileURL());
    ASSERT_TRUE(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // This is well-formed JSON, so the record has to be found damaged by its contents and not by
    // its syntax.
    record.write(R"({"salt":"AAAA","hash":"AAAA","rounds":0})");
    record.close();
    entry.modes.clear();
    entry.then(PasswordEntry::Answer{QStringLiteral("새로운 비번"), QStringLiteral("새로운 비번")});
    hotKeys.press(1);
    // As with a missing password, the key press ends in a new password and not in a lock.
    EXPECT_FALSE(agent->controller().isLocked());
    EXPECT_EQ(entry.modes, QList<bool>{true});
    EXPECT_EQ(passwords.recordState(), PasswordStore::RecordState::Valid);
    // The old file is renamed, not deleted. The pattern leaves the end of the name open and must
    // match just one file.
    const QStringList kept =
        QDir(dir.path()).entryList({QStringLiteral("password.json.damaged-*")});
    EXPECT_EQ(kept.size(), 1);
    EXPECT_TRUE(logLines().filter(QStringLiteral("비밀번호 파일 손상, 옮겨 둠: ")).size() == 1);
}

TEST_F(AgentTriggers, CornerTimerFollowsTheSetting) {
    prefs.setHotCorner(0);
    launched();
    EXPECT_FALSE(agent->triggers()->cornerTimerActive());
    prefs.setHotCorner(4);
    // Unlike the refresh after a preference change, the timer follows within the setter, without a
    // turn of the event loop.
    EXPECT_TRUE(agent->triggers()->cornerTimerActive());
    pointer.at = QPoint(1919, 1079);
    // The checks run at 0, 0.25 and 0.5 seconds of the fixture's clock with the pointer unmoved,
    // and the lock must be on after the third. Calling cornerCheck() directly saves waiting for
    // the real timer.
    for (int i = 0; i < 3; ++i) {
        agent->triggers()->cornerCheck();
        clock.advance(0.25);
    }
    EXPECT_TRUE(agent->controller().isLocked());
    EXPECT_TRUE(logLines().contains(QStringLiteral("잠금 원인: 핫 코너")));
}

} // namespace
} // namespace brelwick::test
