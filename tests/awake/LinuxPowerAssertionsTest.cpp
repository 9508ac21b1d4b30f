/*
 * Pins down which service holds an inhibitor for each assertion type, given different sets of
 * mocks on private buses. System sleep goes to logind and also to a desktop service if one is
 * there; display sleep goes to the screen saver service, or to GNOME without it. The tests read
 * the services' lists directly after create(), which must have its answer by then, but poll after
 * release(), whose effect may come later.
 */
#include "InhibitorPeers.h"

#include "awake/SleepBlocker.h"

using namespace brelwick;
using namespace brelwick::test;
using testing::ElementsAre;
using Type = PowerAssertions::Type;

namespace {

// In the order logindList() returns: what, who, why, mode.
const Listed kLogindEntry{QStringLiteral("idle"), QStringLiteral("brelwick"), kWhy,
                          QStringLiteral("block")};

// The flags are compared as text, as desktopList() stores them. GNOME's entries carry 4 for
// suspend and 8 for idle; the other two services show 0.
Listed desktopEntry(int flags) {
    return {QStringLiteral("brelwick"), kWhy, QString::number(flags)};
}

using LinuxPowerAssertionsTest = InhibitorPeers;

// Two assertions of one type are two inhibitors with their own ids, so releasing the first leaves
// the second in force.
TEST_F(LinuxPowerAssertionsTest, LogindListsTheSystemAssertionExactlyWhileItIsHeld) {
    auto logind = this->logind();
    ASSERT_TRUE(logind->running());
    auto assertions = desktop();
    EXPECT_TRUE(logindList(*logind).isEmpty());

    const auto first = assertions->create(Type::PreventUserIdleSystemSleep, kWhy);
    ASSERT_TRUE(first);
    EXPECT_THAT(logindList(*logind), ElementsAre(kLogindEntry));

    const auto second = assertions->create(Type::PreventUserIdleSystemSleep, kWhy);
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(logindList(*logind).size(), 2);

    assertions->release(*first);
    // logind notices the closed descriptor in its own time, hence the wait.
    EXPECT_TRUE(eventually([&] { return logindList(*logind).size() == 1; }));
    assertions->release(*first); // a second release of the same id changes nothing
    // Had the repeated release above touched the wrong inhibitor, the count would already be off;
    // this one has to bring it to zero.
    assertions->release(*second);
    EXPECT_TRUE(eventually([&] { return logindList(*logind).isEmpty(); }));
}

TEST_F(LinuxPowerAssertionsTest, SystemAssertionAlsoTakesGnomesSuspendInhibitor) {
    auto logind = this->logind();
    auto gnome = gnomeSession();
    auto pm = powerManagement();
    auto assertions = desktop();

    const auto id = assertions->create(Type::PreventUserIdleSystemSleep, kWhy);
    ASSERT_TRUE(id);
    EXPECT_THAT(logindList(*logind), ElementsAre(kLogindEntry));
    EXPECT_THAT(desktopList(*gnome, kGnomePath).entries, ElementsAre(desktopEntry(4)));
    // GNOME answered, so the older interface is not needed (and gives back what it took).
    EXPECT_TRUE(
        eventually([&] { return desktopList(*pm, kPowerManagementPath).cookies.isEmpty(); }));

    assertions->release(*id);
    // Both lists are checked in one condition, because the two services let go independently.
    EXPECT_TRUE(eventually([&] {
        return logindList(*logind).isEmpty() && desktopList(*gnome, kGnomePath).cookies.isEmpty();
    }));
}

// A missing logind does not fail the request as long as one service on the session bus accepts it.
TEST_F(LinuxPowerAssertionsTest, OneDesktopServiceIsEnoughWithoutLogind) {
    auto pm = powerManagement();
    auto assertions = desktop();

    const auto id = assertions->create(Type::PreventUserIdleSystemSleep, kWhy);
    ASSERT_TRUE(id);
    EXPECT_THAT(desktopList(*pm, kPowerManagementPath).entries, ElementsAre(desktopEntry(0)));
    assertions->release(*id);
    EXPECT_TRUE(
        eventually([&] { return desktopList(*pm, kPowerManagementPath).cookies.isEmpty(); }));
}

TEST_F(LinuxPowerAssertionsTest, DisplayAssertionPrefersTheScreenSaverService) {
    auto saver = screenSaver();
    auto gnome = gnomeSession();
    auto logind = this->logind();
    auto assertions = desktop();

    const auto id = assertions->create(Type::PreventUserIdleDisplaySleep, kWhy);
    ASSERT_TRUE(id);
    EXPECT_THAT(desktopList(*saver, kScreenSaverPath).entries, ElementsAre(desktopEntry(0)));
    // Polled rather than read once, as GNOME may have been asked as well and be given its cookie
    // back a moment later.
    EXPECT_TRUE(eventually([&] { return desktopList(*gnome, kGnomePath).cookies.isEmpty(); }));
    // The display assertion is not a reason to block the machine's idle action.
    EXPECT_TRUE(logindList(*logind).isEmpty());

    assertions->release(*id);
    EXPECT_TRUE(
        eventually([&] { return desktopList(*saver, kScreenSaverPath).cookies.isEmpty(); }));
}

// Without a screen saver service the same request lands at GNOME with flag 8, not the 4 used for
// system sleep.
TEST_F(LinuxPowerAssertionsTest, DisplayAssertionFallsBackToGnomesIdleInhibitor) {
    auto gnome = gnomeSession();
    auto assertions = desktop();

    const auto id = assertions->create(Type::PreventUserIdleDisplaySleep, kWhy);
    ASSERT_TRUE(id);
    EXPECT_THAT(desktopList(*gnome, kGnomePath).entries, ElementsAre(desktopEntry(8)));
    assertions->release(*id);
    EXPECT_TRUE(eventually([&] { return desktopList(*gnome, kGnomePath).cookies.isEmpty(); }));
}

TEST_F(LinuxPowerAssertionsTest, NothingToTakeItMeansNoAssertion) {
    // Both buses run, but no service has been put on them.
    auto assertions = desktop();
    EXPECT_FALSE(assertions->create(Type::PreventUserIdleSystemSleep, kWhy));
    EXPECT_FALSE(assertions->create(Type::PreventUserIdleDisplaySleep, kWhy));

    // Buses that cannot even be reached.
    auto unreachable = LinuxPowerAssertions::forDesktop(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                      QStringLiteral("nowhere-system")),
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                      QStringLiteral("nowhere-session")),
        nullptr);
    // A connection that never opened has to end like an empty bus: no id.
    EXPECT_FALSE(unreachable->create(Type::PreventUserIdleSystemSleep, kWhy));

    // The blocker retries on its next update, and succeeds once a service is there.
    SleepBlocker blocker(*assertions);
    // Nothing can take the request yet, so sys() must stay false; a blocker that recorded the wish
    // as held would not ask again.
    blocker.update(true, false);
    EXPECT_FALSE(blocker.sys());
    auto logind = this->logind();
    // The same arguments as before: the retry comes from the missing assertion, not from a change
    // of state.
    blocker.update(true, false);
    EXPECT_TRUE(blocker.sys());
    EXPECT_EQ(logindList(*logind).size(), 1);
}

// Two blockers share one LinuxPowerAssertions, and neither may release what the other holds.
TEST_F(LinuxPowerAssertionsTest, AgentAndLockHoldSeparateInhibitors) {
    auto logind = this->logind();
    auto saver = screenSaver();
    auto assertions = desktop();
    SleepBlocker agent(*assertions);
    SleepBlocker lock(*assertions);

    agent.update(true, true);
    lock.holdAll();
    EXPECT_EQ(logindList(*logind).size(), 2);
    EXPECT_EQ(desktopList(*saver, kScreenSaverPath).cookies.size(), 2);
    // Relies on the mock listing cookies in the order they were issued: agent.update() ran before
    // lock.holdAll(), so the first is the agent's.
    const quint32 agentCookie = desktopList(*saver, kScreenSaverPath).cookies.first();

    lock.releaseAll();
    // Checks the remaining cookie by value, since a count of one would also fit if the agent's had
    // been released instead.
    EXPECT_TRUE(eventually([&] {
        return logindList(*logind).size() == 1 &&
               desktopList(*saver, kScreenSaverPath).cookies == QList<quint32>{agentCookie};
    }));
    // The agent's own view must agree with the services: it still holds both.
    ASSERT_TRUE(agent.sys());
    ASSERT_TRUE(agent.disp());

    agent.update(false, false);
    EXPECT_TRUE(eventually([&] {
        return logindList(*logind).isEmpty() &&
               desktopList(*saver, kScreenSaverPath).cookies.isEmpty();
    }));
}

} // namespace
