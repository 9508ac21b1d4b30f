/*
 * Checks which create and release calls SleepBlocker makes on a power assertion service, using a
 * fake that records them. Each test makes the fake first and hands it to the blocker, so the fake
 * is destroyed last. The checks then compare two sides: the ids that sys() and disp() report,
 * empty while nothing is held, and the fake's records of attempts, creations, releases and what is
 * still held. A refusal is staged by putting a type into failing, and ends when that set is
 * cleared.
 */
#include "awake/SleepBlocker.h"

#include "support/FakePowerAssertions.h"

#include <gmock/gmock.h>

using namespace brelwick;
using Type = PowerAssertions::Type;
using test::FakePowerAssertions;

namespace {

TEST(SleepBlocker, StartsEmptyAndHoldsNothing) {
    FakePowerAssertions fake;
    SleepBlocker blocker(fake);
    EXPECT_FALSE(blocker.sys());
    EXPECT_FALSE(blocker.disp());
    EXPECT_EQ(fake.attempts, 0);
}

TEST(SleepBlocker, RepeatedUpdateCreatesEachAssertionOnce) {
    FakePowerAssertions fake;
    SleepBlocker blocker(fake);
    blocker.update(true, true);
    const auto sys = blocker.sys();
    const auto disp = blocker.disp();
    blocker.update(true, true);
    blocker.update(true, true);

    // Three equal updates leave two creations, system before display; the index checks below rely
    // on that order.
    ASSERT_EQ(fake.created.size(), 2u);
    EXPECT_EQ(fake.created[0].type, Type::PreventUserIdleSystemSleep);
    EXPECT_EQ(fake.created[1].type, Type::PreventUserIdleDisplaySleep);
    EXPECT_EQ(fake.created[0].name, QStringLiteral("brelwick: 작업 유지"));
    EXPECT_EQ(fake.created[1].name, QStringLiteral("brelwick: 작업 유지"));
    EXPECT_TRUE(fake.released.empty());
    EXPECT_EQ(blocker.sys(), sys);
    EXPECT_EQ(blocker.disp(), disp);
}

TEST(SleepBlocker, DroppingDisplayKeepsSystem) {
    FakePowerAssertions fake;
    SleepBlocker blocker(fake);
    blocker.update(true, true);
    const auto sys = blocker.sys();
    const auto disp = blocker.disp();
    blocker.update(true, false);

    EXPECT_EQ(blocker.sys(), sys);
    EXPECT_FALSE(blocker.disp());
    // The id is compared, not just the count, so a release of the system assertion by mistake
    // would show here.
    EXPECT_THAT(fake.released, testing::ElementsAre(*disp));

    blocker.update(false, false);
    EXPECT_FALSE(blocker.sys());
    EXPECT_THAT(fake.released, testing::ElementsAre(*disp, *sys));
    EXPECT_TRUE(fake.held.empty());
}

TEST(SleepBlocker, FailedCreationStaysEmptyAndIsRetriedByTheNextUpdate) {
    FakePowerAssertions fake;
    fake.failing = {Type::PreventUserIdleSystemSleep};
    SleepBlocker blocker(fake);
    blocker.update(true, true);
    EXPECT_FALSE(blocker.sys());
    EXPECT_TRUE(blocker.disp());
    // A refused request counts as an attempt too: system and display were both asked for, though
    // only display is held.
    EXPECT_EQ(fake.attempts, 2);

    fake.failing.clear();
    blocker.update(true, true);
    EXPECT_TRUE(blocker.sys());
    EXPECT_EQ(fake.attempts, 3); // only the missing one was asked for again
    EXPECT_EQ(fake.heldOf(Type::PreventUserIdleSystemSleep), 1);
    EXPECT_EQ(fake.heldOf(Type::PreventUserIdleDisplaySleep), 1);
}

TEST(SleepBlocker, HoldAllGoesOnAfterAFailureAndKeepsWhatIsHeld) {
    FakePowerAssertions fake;
    SleepBlocker blocker(fake);
    blocker.update(false, true);
    const auto disp = blocker.disp();

    fake.failing = {Type::PreventUserIdleSystemSleep};
    blocker.holdAll();
    EXPECT_FALSE(blocker.sys());
    EXPECT_EQ(blocker.disp(), disp);
    // The one creation is the display's, from update(). holdAll() adds none: its system request is
    // refused, and display is already held.
    EXPECT_EQ(fake.created.size(), 1u);

    fake.failing.clear();
    blocker.holdAll();
    EXPECT_TRUE(blocker.sys());
    EXPECT_EQ(blocker.disp(), disp);
    EXPECT_EQ(fake.created.size(), 2u);
}

TEST(SleepBlocker, ReleaseAllOnAnEmptyBlockerCallsNothing) {
    FakePowerAssertions fake;
    SleepBlocker blocker(fake);
    blocker.releaseAll();
    EXPECT_TRUE(fake.released.empty());

    blocker.holdAll();
    blocker.releaseAll();
    blocker.releaseAll();
    // One release for each of the two ids from holdAll(); the second releaseAll() finds both empty
    // and adds none.
    EXPECT_EQ(fake.released.size(), 2u);
    EXPECT_FALSE(blocker.sys());
    EXPECT_FALSE(blocker.disp());
}

TEST(SleepBlocker, TwoOwnersOverOneServiceStayIndependent) {
    FakePowerAssertions fake;
    SleepBlocker agent(fake);
    SleepBlocker lock(fake);
    agent.update(true, false);
    lock.holdAll();
    // Two creations of the same type get different ids, so a release by one owner cannot end the
    // other's assertion.
    EXPECT_NE(agent.sys(), lock.sys());
    EXPECT_EQ(fake.heldOf(Type::PreventUserIdleSystemSleep), 2);

    lock.releaseAll();
    EXPECT_TRUE(agent.sys());
    EXPECT_EQ(fake.held, std::set<quint32>{*agent.sys()});

    // The lock releasing first must not make the agent's next update think it is gone.
    agent.update(true, false);
    EXPECT_EQ(fake.heldOf(Type::PreventUserIdleSystemSleep), 1);
}

TEST(SleepBlocker, DestroyingReleasesNothing) {
    FakePowerAssertions fake;
    {
        SleepBlocker blocker(fake);
        blocker.holdAll();
    }
    // Destruction leaves both ids held by the service, so an owner that wants them gone has to
    // call releaseAll() first.
    EXPECT_TRUE(fake.released.empty());
    EXPECT_EQ(fake.held.size(), 2u);
}

} // namespace
