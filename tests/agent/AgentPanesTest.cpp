#include "AgentFixture.h"
#include "settings/AwakePane.h"
#include "settings/LockPane.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutField.h"
#include "settings/ToggleSwitch.h"

#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

namespace brelwick::test {
namespace {

// The panes as the running agent opens them, reaching it for what they cannot do alone.
class AgentPanes : public AgentFixture {
protected:
    template <typename Pane> Pane* open(Tab tab) {
        agent->openSettings();
        agent->settings()->select(tab);
        return qobject_cast<Pane*>(agent->settings()->pane());
    }
};

TEST_F(AgentPanes, TheActiveSwitchRunsKeepAwakeAndShowsARefusal) {
    prefs.setAwakeMinutes(30);
    launched();
    auto* pane = open<AwakePane>(Tab::awake);
    ASSERT_TRUE(pane);
    QTest::mouseClick(pane->activeToggle(), Qt::LeftButton);
    EXPECT_TRUE(awake.active());
    EXPECT_EQ(pane->statusLine()->text(), QStringLiteral("30분 남음"));
    QTest::mouseClick(pane->activeToggle(), Qt::LeftButton);
    EXPECT_FALSE(awake.active());
    EXPECT_FALSE(pane->statusLine()->isVisibleTo(pane));

    // Guarded against a low battery: refused with the agent's alert, the switch stays off.
    prefs.setStopOnLowBattery(true);
    setLowBattery(true);
    QTest::mouseClick(pane->activeToggle(), Qt::LeftButton);
    EXPECT_FALSE(awake.active());
    EXPECT_FALSE(pane->activeToggle()->isChecked());
    EXPECT_EQ(alerts.shown.size(), 1);
}

TEST_F(AgentPanes, ChangeOpensThePasswordDialogInChangeMode) {
    launched();
    auto* pane = open<LockPane>(Tab::lock);
    ASSERT_TRUE(pane);
    QTest::mouseClick(pane->changeButton(), Qt::LeftButton);
    EXPECT_EQ(entry.modes, QList<bool>{false});
}

TEST_F(AgentPanes, WithoutHotKeysOnThisDesktopThePanesGiveTheCommands) {
    hotKeys.available = false;
    launched();
    auto* lock = open<LockPane>(Tab::lock);
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->shortcutField()->isEnabled());
    const auto* command = lock->findChild<QLabel*>(QStringLiteral("shortcutCommand"));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->text(), QStringLiteral("brelwick lock --agent"));
    auto* awakePane = open<AwakePane>(Tab::awake);
    ASSERT_TRUE(awakePane);
    command = awakePane->findChild<QLabel*>(QStringLiteral("shortcutCommand"));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->text(), QStringLiteral("brelwick awake toggle"));
}

// Each from its own service: a slip that fills one from the other shows here.
TEST_F(AgentPanes, TheLockPaneShowsWhichTriggersThisDesktopAllows) {
    const struct {
        bool idleTime;
        bool pointer;
    } cases[] = {{true, true}, {false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "idle " << c.idleTime << ", pointer " << c.pointer);
        idle.available = c.idleTime;
        pointer.available = c.pointer;
        launched();
        auto* pane = open<LockPane>(Tab::lock);
        ASSERT_TRUE(pane);
        EXPECT_EQ(pane->idlePicker()->isEnabled(), c.idleTime);
        EXPECT_EQ(pane->findChild<QLabel*>(QStringLiteral("noIdleNote")) != nullptr, !c.idleTime);
        EXPECT_EQ(pane->cornerPicker()->isEnabled(), c.pointer);
        EXPECT_EQ(pane->findChild<QLabel*>(QStringLiteral("noHotCornerNote")) != nullptr,
                  !c.pointer);
        EXPECT_TRUE(pane->shortcutField()->isEnabled());
        agent.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AgentPanes, TheIdleMenuShowsInThePaneAtOnce) {
    launched();
    auto* pane = open<LockPane>(Tab::lock);
    agent->setIdle(15);
    EXPECT_EQ(pane->idlePicker()->currentText(), QStringLiteral("15분 동안 입력 없으면"));
}

// A recording left open must not take the keys the user types to unlock.
TEST_F(AgentPanes, ALockEndsAnOpenRecording) {
    launched();
    auto* pane = open<LockPane>(Tab::lock);
    QTest::mouseClick(pane->shortcutField()->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(lockRecorder.recording());
    agent->lockNow();
    EXPECT_FALSE(lockRecorder.recording());
    EXPECT_FALSE(prefs.recording());
    QTest::keyClicks(agent->controller().field(), QStringLiteral("abc"));
    EXPECT_EQ(agent->controller().field()->text(), QStringLiteral("abc"));
    EXPECT_TRUE(sounds.played.isEmpty());
    unlockWith(kAgentPassword);
    EXPECT_FALSE(agent->controller().isLocked());
}

} // namespace
} // namespace brelwick::test
