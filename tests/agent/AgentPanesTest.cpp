/*
 * Drives the settings panes through a running agent and checks both directions: a click in a pane
 * reaches the agent's services, and what the services report shows in the pane. A test sets the
 * fixture's fakes and preferences, calls launched(), and then open(), which selects a tab and
 * hands back the pane shown there. The fakes belong to the fixture and outlive an agent, so a test
 * that launches several times resets the agent and flushes pending deletions between rounds.
 */
#include "AgentFixture.h"
#include "platform/LockCover.h"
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
    // openSettings() comes first because settings() can still be null before it, as after a login
    // launch. The cast gives null when the selected tab holds another kind of pane, so a test can
    // assert the result before using it.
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
    // The switch takes its duration from the preference above. The fixture's clock does not move
    // during the test, so the status line still reads the full 30 minutes.
    QTest::mouseClick(pane->activeToggle(), Qt::LeftButton);
    EXPECT_TRUE(awake.active());
    EXPECT_EQ(pane->statusLine()->text(), QStringLiteral("30분 남음"));
    QTest::mouseClick(pane->activeToggle(), Qt::LeftButton);
    EXPECT_FALSE(awake.active());
    // isVisibleTo() asks whether the line itself is hidden within the pane, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(pane->statusLine()->isVisibleTo(pane));

    // Guarded against a low battery: refused with the agent's alert, the switch stays off.
    prefs.setStopOnLowBattery(true);
    setLowBattery(true);
    QTest::mouseClick(pane->activeToggle(), Qt::LeftButton);
    EXPECT_FALSE(awake.active());
    // Checked apart from the service: the switch has to show the state the agent ended in, not the
    // click it received.
    EXPECT_FALSE(pane->activeToggle()->isChecked());
    EXPECT_EQ(alerts.shown.size(), 1);
}

TEST_F(AgentPanes, ChangeOpensThePasswordDialogInChangeMode) {
    launched();
    auto* pane = open<LockPane>(Tab::lock);
    ASSERT_TRUE(pane);
    QTest::mouseClick(pane->changeButton(), Qt::LeftButton);
    // The fake dialog records one flag for each opening: false for a change, true where a new
    // password is asked for, as in a launch without one.
    EXPECT_EQ(entry.modes, QList<bool>{false});
}

TEST_F(AgentPanes, WithoutHotKeysOnThisDesktopThePanesGiveTheCommands) {
    hotKeys.available = false;
    launched();
    auto* lock = open<LockPane>(Tab::lock);
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->shortcutField()->isEnabled());
    // Both panes give their label the same object name, so the search starts at the pane and not
    // at the window.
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
    // The mixed rows tell the two sources apart. With {false, true}, an idle picker filled from
    // the pointer service would be enabled and fail the check.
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
        // The note exists only where the trigger is missing, so the test looks for the object
        // itself and not for its visibility.
        EXPECT_EQ(pane->findChild<QLabel*>(QStringLiteral("noIdleNote")) != nullptr, !c.idleTime);
        EXPECT_EQ(pane->cornerPicker()->isEnabled(), c.pointer);
        EXPECT_EQ(pane->findChild<QLabel*>(QStringLiteral("noHotCornerNote")) != nullptr,
                  !c.pointer);
        // The shortcut depends on the hot keys, which neither column touches, so it stays enabled
        // in each row.
        EXPECT_TRUE(pane->shortcutField()->isEnabled());
        agent.reset();
        // Objects released with deleteLater() go when this event is delivered. Sending it here
        // clears what the old agent left before the next one launches.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AgentPanes, TheLockPaneSaysWhatCoversTheScreensOnThisDesktop) {
    // A cover that covers nothing: begin() refuses and inputReady() stays false. The pane's note
    // needs only kind() and detail(), which each row fills in.
    struct Cover final : LockCover {
        Kind k = Kind::none;
        QString why;
        Kind kind() const override { return k; }
        QString detail() const override { return why; }
        bool begin() override { return false; }
        void host(QWidget*, QScreen*) override {}
        void unhost(QWidget*) override {}
        void end() override {}
        bool inputReady() const override { return false; }
    };
    const QString weaker = QStringLiteral(
        "이 데스크톱에서는 잠금 화면이 전체 화면 창이라 데스크톱이 자기 알림이나 패널을 그 위에 "
        "띄울 수 있어요.");
    // Kind::none alone does not decide the note. With an empty detail there is no line, just as
    // without a cover, while a detail such as "no protocols" brings the warning. Full screen is
    // the one kind here whose note has a second line, the weaker-cover text after the line break.
    const struct {
        const char* what;
        bool given;
        LockCover::Kind kind;
        const char* detail;
        QString note; // empty: no line at all
    } cases[] = {
        {"X11: no cover", false, LockCover::Kind::none, "", {}},
        {"X11's null cover", true, LockCover::Kind::none, "", {}},
        {"a compositor without any", true, LockCover::Kind::none, "no protocols",
         QStringLiteral("이 데스크톱은 앱이 화면을 덮게 해 주지 않아서 잠긴 척이 다른 창을 막지 "
                        "못해요.")},
        {"session lock", true, LockCover::Kind::sessionLock, "ext-session-lock-v1",
         QStringLiteral("잠금 덮개: 컴포지터의 세션 잠금: ext-session-lock-v1")},
        {"full screen", true, LockCover::Kind::fullScreen, "xdg-shell",
         QStringLiteral("잠금 덮개: 전체 화면 창, 데스크톱 단축키를 막음: xdg-shell\n") + weaker},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one round. The agent that holds its address is reset at the end of the round,
        // before the fake goes out of scope.
        Cover fake;
        fake.k = c.kind;
        fake.why = QString::fromUtf8(c.detail);
        cover = c.given ? &fake : nullptr;
        launched();
        auto* pane = open<LockPane>(Tab::lock);
        ASSERT_TRUE(pane);
        auto* note = pane->findChild<QLabel*>(QStringLiteral("coverNote"));
        if (c.note.isEmpty()) {
            EXPECT_EQ(note, nullptr);
        } else {
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->text(), c.note);
        }
        agent.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The last fake is gone by now, so the fixture must not keep its address.
    cover = nullptr;
}

TEST_F(AgentPanes, TheIdleMenuShowsInThePaneAtOnce) {
    launched();
    auto* pane = open<LockPane>(Tab::lock);
    // No turn of the event loop follows, so the picker has to change within this call.
    agent->setIdle(15);
    EXPECT_EQ(pane->idlePicker()->currentText(), QStringLiteral("15분 동안 입력 없으면"));
}

// A recording left open must not take the keys the user types to unlock.
TEST_F(AgentPanes, ALockEndsAnOpenRecording) {
    launched();
    auto* pane = open<LockPane>(Tab::lock);
    QTest::mouseClick(pane->shortcutField()->recordButton(), Qt::LeftButton);
    // Makes sure that a recording is really open; otherwise the checks after the lock would pass
    // without proving anything.
    ASSERT_TRUE(lockRecorder.recording());
    agent->lockNow();
    EXPECT_FALSE(lockRecorder.recording());
    EXPECT_FALSE(prefs.recording());
    // The flags say that the recording ended; typing shows the effect. All three letters must
    // arrive in the lock's field, and no sound may play.
    QTest::keyClicks(agent->controller().field(), QStringLiteral("abc"));
    EXPECT_EQ(agent->controller().field()->text(), QStringLiteral("abc"));
    EXPECT_TRUE(sounds.played.isEmpty());
    unlockWith(kAgentPassword);
    EXPECT_FALSE(agent->controller().isLocked());
}

} // namespace
} // namespace brelwick::test
