/*
 * Drives LockTriggers by hand: a test sets the prefs, the fake idle time, the fake pointer and the
 * clock, then calls idleTick() or cornerCheck() itself, so nothing waits for a real timer. Results
 * come back through the second hook, which counts locks, and through the newest log entry, which
 * names the cause. That hook does not set locked, so a test that needs the locked state sets it
 * itself.
 */
#include "agent/LockTriggers.h"

#include "diag/Diag.h"
#include "platform/IdleTime.h"
#include "platform/Pointer.h"
#include "prefs/DefaultsStore.h"
#include "prefs/Prefs.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace brelwick {
namespace {

class FakeIdle final : public IdleTime {
public:
    std::optional<double> secondsSinceLastInput() const override { return seconds; }
    std::optional<double> seconds;
};

class FakePointer final : public Pointer {
public:
    QPoint position() const override {
        ++asked;
        return at;
    }
    QList<QRect> screens() const override { return {QRect(0, 0, 1920, 1080)}; }
    QPoint at{500, 500};
    mutable int asked = 0;
};

class LockTriggersTest : public ::testing::Test {
protected:
    // An entry is a time stamp, two spaces, then the message; cutting at the first double space
    // leaves text that does not depend on the time.
    QString lastLog() const { return Diag::recent(1).section(QStringLiteral("  "), 1); }

    test::TempDir dir;
    DefaultsStore store{dir.path()};
    Prefs prefs{store};
    test::FakeClock clock;
    FakeIdle idle;
    FakePointer pointer;
    bool locked = false;
    int locks = 0;
    // Declared last because it is built from the members above.
    LockTriggers triggers{prefs, clock, idle, pointer,
                          LockTriggers::Hooks{[this] { return locked; }, [this] { ++locks; }}};
};

TEST_F(LockTriggersTest, IdleLongEnoughLocksWithItsReason) {
    prefs.setIdleMinutes(1);
    idle.seconds = 59.9;
    triggers.idleTick();
    EXPECT_EQ(locks, 0);
    // The limit is 1 x 60 = 60 seconds: 59.9 is still under it, while 64.3 is over and is logged
    // as 64.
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
    // An empty optional means the idle time is unknown, which must not count as a long absence.
    idle.seconds.reset();
    triggers.idleTick();
    EXPECT_EQ(locks, 0);
}

TEST_F(LockTriggersTest, TheCornerTimerRunsOnlyWhileACornerIsSet) {
    prefs.setHotCorner(0);
    EXPECT_FALSE(triggers.cornerTimerActive());
    prefs.setHotCorner(2);
    EXPECT_TRUE(triggers.cornerTimerActive());
    prefs.setHotCorner(9); // stored by other means: off
    EXPECT_FALSE(triggers.cornerTimerActive());
}

TEST_F(LockTriggersTest, RestingInTheCornerLocksWithItsReason) {
    prefs.setHotCorner(1);
    pointer.at = QPoint(1, 1);
    // The checks fall at 0, 0.25 and 0.5 seconds, and together they must give one lock, not one
    // per check.
    for (int i = 0; i < 3; ++i) {
        triggers.cornerCheck();
        clock.advance(0.25);
    }
    EXPECT_EQ(locks, 1);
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
    // A corner is set again below, so here it is the locked state that keeps cornerCheck() from
    // asking.
    locked = true;
    prefs.setHotCorner(3);
    triggers.cornerCheck();
    EXPECT_EQ(pointer.asked, asked);
}

} // namespace
} // namespace brelwick
