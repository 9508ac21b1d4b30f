/*
 * Follows keep-awake through its starts, its moved end and the ways it stops: by hand, at its time
 * or on a low battery. awakeFor() takes minutes, with 0 for open-ended, and the effects are read
 * from the state, the tooltip, the log and the fakes for sound, notifications and alerts. Time
 * stands still unless a test advances the clock, and passing time alone ends nothing: tick() or
 * the timer's fire() has to make the agent look.
 */
#include "AgentFixture.h"

#include <QCoreApplication>

namespace brelwick::test {
namespace {

using Type = PowerAssertions::Type;

class KeepAwakeTest : public AgentFixture {
protected:
    void SetUp() override {
        // An idle limit would hold power assertions of its own and add a line to the tooltip. With
        // it off, what the tests see comes from keep-awake.
        prefs.setIdleMinutes(0);
        launched();
        // The tests compare the whole list or its size, so anything posted during the launch must
        // not count.
        notes.posted.clear();
    }
};

TEST_F(KeepAwakeTest, StartFromOffAnimatesSoundsLogsAndNotifies) {
    agent->awakeFor(30);
    EXPECT_TRUE(awake.active());
    EXPECT_EQ(awake.chosen, 30);
    // The clock has not moved since the start, so the end can be compared exactly.
    EXPECT_EQ(awake.until(), clock.in(30 * 60));
    EXPECT_TRUE(agent->statusIcon()->animating());
    EXPECT_EQ(sounds.played, QStringList{QStringLiteral("Pop 0.35")});
    EXPECT_EQ(notes.posted,
              QStringList{QStringLiteral("깨어 있기 켜짐 | 30분 동안 컴퓨터가 잠들지 않아요.")});
    EXPECT_TRUE(logLines().contains(QStringLiteral("잠자기 방지 켜짐 (30분)")));
    EXPECT_EQ(power.heldOf(Type::PreventUserIdleSystemSleep), 1);
}

TEST_F(KeepAwakeTest, TheTooltipNamesTheIdleLockThatKeepsTheDisplayOn) {
    // Begins with a line break because it is appended to the tooltip of either state. The test
    // sees it after the plain name and after the keep-awake text, and sees it go when the limit is
    // off.
    const QString reason = QStringLiteral("\n자리 비우면 잠긴 척(5분)을 위해 화면을 켜 둬요");
    prefs.setIdleMinutes(5);
    // Calls the refresh itself instead of waiting for the turn in which the changed preference
    // would be followed.
    agent->refresh();
    EXPECT_EQ(agent->statusIcon()->toolTip(), QStringLiteral("brelwick") + reason);
    agent->awakeFor(0);
    EXPECT_EQ(agent->statusIcon()->toolTip(),
              QStringLiteral("brelwick · 잠자기 방지 끌 때까지 계속 깨어 있어요") + reason);
    prefs.setIdleMinutes(0);
    agent->refresh();
    EXPECT_EQ(agent->statusIcon()->toolTip(),
              QStringLiteral("brelwick · 잠자기 방지 끌 때까지 계속 깨어 있어요"));
}

TEST_F(KeepAwakeTest, RestartWhileOnMovesTheEndWithoutSound) {
    agent->awakeFor(15);
    clock.advance(120);
    agent->awakeFor(120);
    // The new end counts from the restart: 120 minutes from now, not added to the 13 that were
    // left of the first 15.
    EXPECT_EQ(awake.until(), clock.in(120 * 60));
    EXPECT_EQ(awake.chosen, 120);
    // The one sound is from the first start. The restart is still announced, as the notification
    // below shows.
    EXPECT_EQ(sounds.played.size(), 1);
    EXPECT_EQ(notes.posted.last(),
              QStringLiteral("깨어 있기 켜짐 | 2시간 동안 컴퓨터가 잠들지 않아요."));
}

TEST_F(KeepAwakeTest, OpenEnded) {
    agent->awakeFor(0);
    // Open-ended is kept as no end at all, not as an end that equals the start.
    EXPECT_FALSE(awake.until());
    EXPECT_EQ(notes.posted.last(),
              QStringLiteral("깨어 있기 켜짐 | 끌 때까지 컴퓨터가 잠들지 않아요."));
    EXPECT_EQ(agent->statusIcon()->toolTip(),
              QStringLiteral("brelwick · 잠자기 방지 끌 때까지 계속 깨어 있어요"));
    EXPECT_TRUE(logLines().contains(QStringLiteral("잠자기 방지 켜짐 (무제한)")));
}

TEST_F(KeepAwakeTest, ToggleStopsWithAnnouncementAndKeepsChosen) {
    prefs.setAwakeMinutes(60);
    // The first call starts with the 60 minutes of the preference, the second stops.
    agent->toggleAwake();
    agent->toggleAwake();
    EXPECT_FALSE(awake.active());
    EXPECT_FALSE(awake.until());
    // Stopping clears the end but not the chosen duration.
    EXPECT_EQ(awake.chosen, 60);
    EXPECT_EQ(sounds.played,
              (QStringList{QStringLiteral("Pop 0.35"), QStringLiteral("Bottle 0.25")}));
    EXPECT_EQ(notes.posted.last(),
              QStringLiteral("깨어 있기 꺼짐 | 이제 컴퓨터가 평소처럼 잠들 수 있어요."));
    EXPECT_TRUE(logLines().contains(QStringLiteral("잠자기 방지 꺼짐")));
    EXPECT_EQ(power.heldOf(Type::PreventUserIdleSystemSleep), 0);
}

TEST_F(KeepAwakeTest, StopWhileOffDoesNothing) {
    // Asks for the announcement, which must still be left out because nothing was stopped.
    agent->stopAwake(true);
    EXPECT_TRUE(sounds.played.isEmpty());
    EXPECT_TRUE(notes.posted.isEmpty());
    EXPECT_FALSE(logLines().contains(QStringLiteral("잠자기 방지 꺼짐")));
}

TEST_F(KeepAwakeTest, LowBatteryRefusesTheStartAndLeavesARunningOneAlone) {
    prefs.setStopOnLowBattery(true);
    agent->awakeFor(0);
    setLowBattery(true);
    agent->awakeFor(15);
    EXPECT_EQ(alerts.shown, QStringList{QStringLiteral(
                                "배터리가 20% 이하라 깨어 있기를 켜지 않았어요 | 설정 > "
                                "깨어 있기에서 '배터리 부족 시 끄기'를 끄면 켤 수 있어요.")});
    // The refused start must not touch the one already running: it stays open-ended, and the
    // single notification is from its own start. Ending a running one is left to the guard, tested
    // further down.
    EXPECT_TRUE(awake.active());
    EXPECT_EQ(awake.chosen, 0);
    EXPECT_EQ(notes.posted.size(), 1);
}

TEST_F(KeepAwakeTest, GuardOffIgnoresTheBattery) {
    setLowBattery(true);
    agent->awakeFor(15);
    // With the guard on, this battery would have refused the start, and this tick would have
    // stopped a running keep-awake.
    agent->tick();
    EXPECT_TRUE(awake.active());
    EXPECT_TRUE(alerts.shown.isEmpty());
}

TEST_F(KeepAwakeTest, TickEndsATimedKeepAwake) {
    agent->awakeFor(15);
    // One second before the end keep-awake is still on, and the tooltip rounds that second up to a
    // minute.
    clock.advance(15 * 60 - 1);
    agent->tick();
    EXPECT_TRUE(awake.active());
    EXPECT_EQ(agent->statusIcon()->toolTip(),
              QStringLiteral("brelwick · 잠자기 방지 1분 남음"));
    // Reaching the end exactly is enough; it does not have to be passed.
    clock.advance(1);
    agent->tick();
    EXPECT_FALSE(awake.active());
    EXPECT_EQ(
        notes.posted.last(),
        QStringLiteral("깨어 있기가 끝났어요 | 정한 시간이 지나 이제 컴퓨터가 평소처럼 잠들 수 "
                       "있어요."));
    // One for the start and one for the end.
    EXPECT_EQ(notes.posted.size(), 2);
    EXPECT_EQ(agent->statusIcon()->toolTip(), QStringLiteral("brelwick"));
}

TEST_F(KeepAwakeTest, TheEndFollowsTimePassingNotTheWallClock) {
    agent->awakeFor(30);
    // Set forward, the clock would have ended it at once; set back, kept it on for hours.
    for (const double step : {2 * 3600.0, -4 * 3600.0}) {
        SCOPED_TRACE(step);
        // Moves the wall clock only, while advance() lets time pass.
        clock.stepWall(step);
        clock.advance(10 * 60);
        agent->tick();
        EXPECT_TRUE(awake.active());
    }
    // Two rounds of 10 minutes out of 30 have passed, so 10 are left, although the steps put the
    // wall clock two hours back in total.
    EXPECT_EQ(agent->statusIcon()->toolTip(), QStringLiteral("brelwick · 잠자기 방지 10분 남음"));
    clock.advance(10 * 60);
    agent->tick();
    EXPECT_FALSE(awake.active());
}

// Nothing runs periodically: a timer wakes the agent at each minute the tooltip counts
// and at the end itself, and a timer that comes early only sets itself again.
TEST_F(KeepAwakeTest, TheEndComesFromATimerAtItsMoment) {
    agent->awakeFor(3);
    double waited = 0;
    QStringList tips;
    int wakes = 0;
    // The limit on wakes ends the loop should the timer keep setting itself again with no wait.
    while (awakeTimer.active() && wakes < 10) {
        ASSERT_GE(awakeTimer.wait, 0);
        // The timer's wait is in milliseconds, the clock takes seconds.
        clock.advance(awakeTimer.wait / 1000.0);
        waited += awakeTimer.wait / 1000.0;
        awakeTimer.fire();
        ++wakes;
        tips << agent->statusIcon()->toolTip();
    }
    EXPECT_FALSE(awake.active());
    // The waits must add up to the 180 seconds exactly. The tooltips below show a wake at each
    // minute, the last one being the end itself.
    EXPECT_DOUBLE_EQ(waited, 3 * 60.0);
    EXPECT_EQ(tips, (QStringList{QStringLiteral("brelwick · 잠자기 방지 2분 남음"),
                                 QStringLiteral("brelwick · 잠자기 방지 1분 남음"),
                                 QStringLiteral("brelwick")}));
    EXPECT_EQ(notes.posted.last(),
              QStringLiteral("깨어 있기가 끝났어요 | 정한 시간이 지나 이제 컴퓨터가 평소처럼 잠들 수 "
                             "있어요."));

    agent->awakeFor(15);
    clock.advance(30);
    awakeTimer.fire(); // early: half a minute before the first of its minutes
    EXPECT_TRUE(awake.active());
    // The first wake was due 60 seconds after the start. With 30 of them gone, only the rest is
    // waited for, not another full minute.
    EXPECT_EQ(awakeTimer.wait, 30 * 1000);
    agent->awakeFor(0);
    EXPECT_FALSE(awakeTimer.active()) << "an open-ended keep-awake has no moment";
    agent->awakeFor(15);
    agent->stopAwake(true);
    EXPECT_FALSE(awakeTimer.active());
}

// The guard listens for the power sources only while it could stop a keep-awake.
TEST_F(KeepAwakeTest, TheBatteryGuardStopsWhenTheSourcesSayTheyChanged) {
    agent->awakeFor(0);
    EXPECT_FALSE(sources.onChange) << "guard off";
    prefs.setStopOnLowBattery(true);
    QCoreApplication::processEvents(); // the setting is followed a turn later
    ASSERT_TRUE(sources.onChange);
    // No tick() here: the report of a change is what makes the guard look. 21 percent is still
    // enough, 20 is not.
    sources.change(QList<Battery>{Battery{21, true}});
    EXPECT_TRUE(awake.active());
    sources.change(QList<Battery>{Battery{20, true}});
    EXPECT_FALSE(awake.active());
    EXPECT_EQ(notes.posted.last(),
              QStringLiteral("배터리가 부족해 깨어 있기를 껐어요 | 배터리 20% 이하예요. 전원을 "
                             "연결하면 다시 켤 수 있어요."));
    EXPECT_FALSE(sources.onChange) << "still listening while off";
}

TEST_F(KeepAwakeTest, TickBatteryGuardStops) {
    prefs.setStopOnLowBattery(true);
    agent->awakeFor(0);
    setLowBattery(true);
    agent->tick();
    EXPECT_FALSE(awake.active());
    EXPECT_EQ(notes.posted.last(),
              QStringLiteral("배터리가 부족해 깨어 있기를 껐어요 | 배터리 20% 이하예요. 전원을 "
                             "연결하면 다시 켤 수 있어요."));
    // A stop by the guard is told by a notification; the alert belongs to a start that is refused.
    EXPECT_TRUE(alerts.shown.isEmpty());
}

TEST_F(KeepAwakeTest, NotifyOffSilencesNotificationsOnly) {
    prefs.setNotify(false);
    agent->awakeFor(15);
    agent->stopAwake(true);
    EXPECT_TRUE(notes.posted.isEmpty());
    // Start and stop each still play their sound.
    EXPECT_EQ(sounds.played.size(), 2);
}

TEST_F(KeepAwakeTest, SoundOffIsSilent) {
    prefs.setSound(false);
    agent->awakeFor(15);
    agent->stopAwake(true);
    EXPECT_TRUE(sounds.played.isEmpty());
    // The reverse of the test above: both notifications come although the sounds are off.
    EXPECT_EQ(notes.posted.size(), 2);
}

TEST_F(KeepAwakeTest, StopCutsTheOpeningAnimationShort) {
    StatusIcon* icon = agent->statusIcon();
    agent->awakeFor(15);
    // Waits until the icon is well into its opening, so that the stop comes while there is
    // something to cut short.
    ASSERT_TRUE(eventually([&] { return icon->shownT() >= 0.45; }));
    agent->stopAwake(true);
    ASSERT_TRUE(eventually([&] { return !icon->animating(); }));
    // The icon has to come to rest exactly at its starting position, not near it or fully open.
    EXPECT_EQ(icon->shownT(), 0.0);
}

} // namespace
} // namespace brelwick::test
