#include "triggers/LockTriggers.h"

#include "diag/Diag.h"
#include "prefs/DefaultsStore.h"
#include "prefs/Prefs.h"
#include "support/FakeClock.h"
#include "support/FakeTriggerSources.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace brelwick {
namespace {

class LockTriggersTest : public ::testing::Test {
protected:
    QString lastLog() const { return Diag::recent(1).section(QStringLiteral("  "), 1); }

    test::TempDir dir;
    DefaultsStore store{dir.path()};
    Prefs prefs{store};
    test::FakeClock clock;
    test::FakeIdleTime idle;
    test::FakePointer pointer;
    bool locked = false;
    int locks = 0;
    LockTriggers triggers{prefs, clock, idle, pointer,
                          LockTriggers::Hooks{[this] { return locked; }, [this] { ++locks; }}};
};

TEST_F(LockTriggersTest, IdleLongEnoughLocksWithItsReason) {
    prefs.setIdleMinutes(1);
    idle.seconds = 59.9;
    triggers.idleTick();
    EXPECT_EQ(locks, 0);
    idle.seconds = 64.3;
    triggers.idleTick();
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(lastLog(), QStringLiteral("잠금 원인: 자리 비움 64초 (설정 1분)"));
}

TEST_F(LockTriggersTest, IdleDoesNothingWhileLockedOrOffOrUnknown) {
    idle.seconds = 1e6;
    prefs.setIdleMinutes(5);
    locked = true;
    triggers.idleTick();
    locked = false;
    prefs.setIdleMinutes(0);
    triggers.idleTick();
    prefs.setIdleMinutes(5);
    idle.seconds.reset();
    triggers.idleTick();
    EXPECT_EQ(locks, 0);
}

// Where the desktop has an idle alarm, nothing is asked until it goes off; where it has
// none, the idle time is asked every few seconds.
TEST_F(LockTriggersTest, TheIdleAlarmLocksAndNothingPolls) {
    idle.alarms = true;
    prefs.setIdleMinutes(2);
    EXPECT_EQ(idle.alarmAt, 120.0);
    EXPECT_FALSE(triggers.idlePollActive());
    // A reading a hair short of the alarm's value still counts: the alarm says it passed.
    idle.seconds = 119.9995;
    idle.onReached();
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(lastLog(), QStringLiteral("잠금 원인: 자리 비움 120초 (설정 2분)"));

    locked = true;
    idle.reach();
    EXPECT_EQ(locks, 1) << "locked already";
    locked = false;

    prefs.setIdleMinutes(0);
    EXPECT_FALSE(idle.alarmAt.has_value());
    EXPECT_FALSE(triggers.idlePollActive());

    idle.alarms = false;
    prefs.setIdleMinutes(5);
    EXPECT_TRUE(triggers.idlePollActive());
}

// A setting shorter than the idle time already passed locks at once, as the next
// periodic check would have.
TEST_F(LockTriggersTest, ASettingAlreadyPassedLocksAtOnce) {
    idle.alarms = true;
    idle.seconds = 400;
    prefs.setIdleMinutes(5);
    EXPECT_EQ(locks, 0) << "before the value is stored";
    QCoreApplication::processEvents();
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(lastLog(), QStringLiteral("잠금 원인: 자리 비움 400초 (설정 5분)"));
}

// With the corner watched, a pointer moving anywhere else is neither read nor reported;
// reaching the corner starts the dwell at once.
TEST_F(LockTriggersTest, OnlyReachingTheCornerWakesTheCheck) {
    pointer.reportsCorners = true;
    pointer.reportsMotion = true;
    prefs.setHotCorner(2);
    triggers.cornerCheck();
    EXPECT_FALSE(triggers.cornerTimerActive());
    EXPECT_EQ(pointer.areas, QList<QRect>{QRect(1916, 0, 4, 4)});
    const int asked = pointer.asked;
    for (const QPoint p : {QPoint(600, 600), QPoint(1915, 0), QPoint(1919, 4), QPoint(0, 0)})
        pointer.moveTo(p);
    EXPECT_EQ(pointer.asked, asked);
    EXPECT_FALSE(triggers.cornerTimerActive());

    pointer.moveTo(QPoint(1919, 0));
    EXPECT_TRUE(triggers.cornerTimerActive());
    ASSERT_TRUE(triggers.corner().cornerSince.has_value());
    clock.advance(0.25);
    triggers.cornerCheck();
    clock.advance(0.25);
    triggers.cornerCheck();
    EXPECT_EQ(locks, 1);

    // Resting in the corner disarmed: any motion is what matters now, and leaving it
    // goes back to watching the corner alone.
    triggers.cornerCheck();
    triggers.cornerCheck();
    EXPECT_FALSE(triggers.cornerTimerActive());
    EXPECT_TRUE(pointer.areas.isEmpty());
    pointer.moveTo(QPoint(900, 500));
    triggers.cornerCheck();
    EXPECT_FALSE(triggers.cornerTimerActive());
    EXPECT_EQ(pointer.areas, QList<QRect>{QRect(1916, 0, 4, 4)});
    pointer.moveTo(QPoint(1918, 2));
    clock.advance(0.5);
    triggers.cornerCheck();
    EXPECT_EQ(locks, 2) << "re-armed by leaving";

    prefs.setHotCorner(0);
    EXPECT_FALSE(pointer.waiting) << "nothing left watching once the corner is off";
}

TEST_F(LockTriggersTest, TheCornerTimerRunsOnlyWhileACornerIsSet) {
    prefs.setHotCorner(0);
    EXPECT_FALSE(triggers.cornerTimerActive());
    prefs.setHotCorner(2);
    EXPECT_TRUE(triggers.cornerTimerActive());
    prefs.setHotCorner(9); // stored by other means: off
    EXPECT_FALSE(triggers.cornerTimerActive());
}

TEST_F(LockTriggersTest, RestingHalfASecondInTheCornerLocksWithItsReasonWhateverTheWallClock) {
    prefs.setHotCorner(1);
    // Set forward, a dwell timed by the wall clock would lock at once; set back, never.
    for (const double step : {0.0, 3600.0, -3600.0}) {
        SCOPED_TRACE(step);
        locks = 0;
        pointer.at = QPoint(500, 500); // away from the corner: armed again
        triggers.cornerCheck();
        pointer.at = QPoint(1, 1);
        triggers.cornerCheck();
        clock.stepWall(step);
        clock.advance(0.25);
        triggers.cornerCheck();
        EXPECT_EQ(locks, 0);
        clock.advance(0.25);
        triggers.cornerCheck();
        EXPECT_EQ(locks, 1);
    }
    EXPECT_EQ(lastLog(), QStringLiteral("잠금 원인: 핫 코너"));
}

TEST_F(LockTriggersTest, SwitchingTheCornerOffClearsTheDwell) {
    prefs.setHotCorner(1);
    pointer.at = QPoint(1, 1);
    triggers.cornerCheck();
    ASSERT_TRUE(triggers.corner().cornerSince.has_value());
    prefs.setHotCorner(0);
    EXPECT_FALSE(triggers.corner().cornerSince.has_value());
    // And the checks that cannot fire never ask where the pointer is.
    const int asked = pointer.asked;
    locked = true;
    prefs.setHotCorner(3);
    triggers.cornerCheck();
    EXPECT_EQ(pointer.asked, asked);
}

// With motion reported, a pointer at rest is no longer read and the quarter-second timer
// rests whenever the next check could not change anything.
TEST_F(LockTriggersTest, APointerAtRestIsNotReadAndTheCheckRests) {
    pointer.reportsMotion = true;
    auto check = [&] {
        triggers.cornerCheck();
        clock.advance(0.25);
    };
    // Checks until the timer rests, as it would run them; false if it never does.
    auto settle = [&] {
        for (int i = 0; i < 8 && triggers.cornerTimerActive(); ++i)
            check();
        return !triggers.cornerTimerActive();
    };
    prefs.setHotCorner(1);
    ASSERT_TRUE(settle()) << "resting outside the corner";
    const int asked = pointer.asked;
    triggers.cornerCheck();
    EXPECT_EQ(pointer.asked, asked) << "read again without motion";

    pointer.moveTo(QPoint(2, 2));
    EXPECT_TRUE(triggers.cornerTimerActive());
    check(); // the dwell starts
    check();
    EXPECT_TRUE(triggers.cornerTimerActive()) << "a dwell is being timed";
    check();
    EXPECT_EQ(locks, 1);

    // The lock is up and lifted while the pointer stays put: no lock, and rest (disarmed)
    // until it leaves.
    locked = true;
    check();
    EXPECT_TRUE(triggers.cornerTimerActive());
    locked = false;
    EXPECT_TRUE(settle()) << "resting disarmed in the corner";
    EXPECT_EQ(locks, 1);

    pointer.moveTo(QPoint(600, 600));
    check();
    pointer.moveTo(QPoint(0, 0));
    for (int i = 0; i < 4; ++i)
        check();
    EXPECT_EQ(locks, 2) << "re-armed by leaving, fired on coming back";
}

// While the pointer keeps moving it is read at each check, and motion is not watched for:
// watching starts once two readings agree, and a move in that very moment is not lost.
TEST_F(LockTriggersTest, MotionIsWatchedForOnlyAtRest) {
    pointer.reportsMotion = true;
    prefs.setHotCorner(4);
    for (int i = 0; i < 4; ++i) {
        pointer.at = QPoint(100 + 10 * i, 100);
        triggers.cornerCheck();
        EXPECT_FALSE(pointer.waiting) << i;
    }
    // The pointer moves on just after the reading that matched: still read next time.
    const int asked = pointer.asked;
    pointer.afterRead = [&] { pointer.at = QPoint(210, 200); };
    triggers.cornerCheck();
    pointer.afterRead = nullptr;
    EXPECT_TRUE(triggers.cornerTimerActive());
    triggers.cornerCheck();
    EXPECT_GT(pointer.asked, asked + 1);
}

// Switching a corner on while the pointer already rests in it starts the dwell without
// any motion; a desktop that cannot report motion is asked on every check.
TEST_F(LockTriggersTest, NoMotionNeededWhereNoneCanBeReported) {
    for (const bool reports : {true, false}) {
        SCOPED_TRACE(reports ? "motion reported" : "motion unknown");
        test::FakePointer still;
        still.reportsMotion = reports;
        still.at = QPoint(1, 1);
        int fired = 0;
        prefs.setHotCorner(0);
        LockTriggers own{prefs, clock, idle, still,
                         LockTriggers::Hooks{[] { return false; }, [&] { ++fired; }}};
        prefs.setHotCorner(1);
        for (int i = 0; i < 3; ++i) {
            own.cornerCheck();
            clock.advance(0.25);
        }
        EXPECT_EQ(fired, 1);
        own.cornerCheck(); // disarmed in the corner
        EXPECT_EQ(own.cornerTimerActive(), !reports);
        if (!reports) {
            EXPECT_EQ(still.asked, 4);
        }
    }
}

} // namespace
} // namespace brelwick
