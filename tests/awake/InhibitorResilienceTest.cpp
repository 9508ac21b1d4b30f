/*
 * Makes mock D-Bus services slow, silent or restarted, or kills the process holding an inhibitor,
 * and checks what remains in the services' own lists. The fixture supplies private buses, and
 * desktop() connects the code under test to them. Changes that a service makes in its own time are
 * polled with eventually(), which keeps the event loop running.
 */
#include "InhibitorPeers.h"

#include "awake/SleepBlocker.h"

#include <QDBusArgument>

using namespace brelwick;
using namespace brelwick::test;
using testing::ElementsAre;
using Type = PowerAssertions::Type;

namespace {

using InhibitorResilienceTest = InhibitorPeers;

/// The arguments of every call of `method` the mock received.
QList<QVariantList> callsOf(const DBusMock& mock, const QString& path, const QString& method) {
    // The reply is an array of structures: a time, a method name and an array of variants.
    // QDBusArgument reads forward in that order, so the arguments are consumed even for a call
    // that the name check then drops.
    const QDBusMessage reply = mock.callMock(path, QStringLiteral("GetCalls"));
    QList<QVariantList> out;
    const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        quint64 when = 0;
        QString name;
        arg.beginStructure();
        arg >> when >> name;
        QVariantList list;
        arg.beginArray();
        while (!arg.atEnd()) {
            QDBusVariant v;
            arg >> v;
            // Unwrapped, so that the lists compare with plain values such as quint32(500).
            list.append(v.variant());
        }
        arg.endArray();
        arg.endStructure();
        if (name == method)
            out.append(list);
    }
    arg.endArray();
    return out;
}

TEST_F(InhibitorResilienceTest, AnAnswerLaterThanTheBudgetIsNotWaitedForAndIsGivenBack) {
    // Answers two seconds late: ten times the longest a request may wait.
    auto saver = screenSaver({{"reply_delay", 2.0}});
    // GNOME answers promptly, so create() can succeed without the slow screen saver.
    auto gnome = gnomeSession();
    auto assertions = desktop();

    const auto id = assertions->create(Type::PreventUserIdleDisplaySleep, kWhy);
    ASSERT_TRUE(id);
    EXPECT_THAT(desktopList(*gnome, kGnomePath).entries,
                ElementsAre(Listed{QStringLiteral("brelwick"), kWhy, QStringLiteral("8")}));
    // The late cookie goes straight back, so the slow service does not keep an orphan.
    EXPECT_TRUE(
        eventually([&] { return desktopList(*saver, kScreenSaverPath).cookies.isEmpty(); }));

    assertions->release(*id);
    EXPECT_TRUE(eventually([&] { return desktopList(*gnome, kGnomePath).cookies.isEmpty(); }));
}

// A delay of -1 keeps the mock silent, and no other service is there to take the request.
TEST_F(InhibitorResilienceTest, AServiceThatNeverAnswersMeansNoAssertionAndALaterRetry) {
    auto saver = screenSaver({{"reply_delay", -1}});
    auto assertions = desktop();
    SleepBlocker blocker(*assertions);

    blocker.update(false, true);
    EXPECT_FALSE(blocker.disp());
    blocker.update(false, true);
    EXPECT_FALSE(blocker.disp());
    // Two updates, two requests: a failed attempt is not remembered as held.
    EXPECT_EQ(callsOf(*saver, kScreenSaverPath, QStringLiteral("Inhibit")).size(), 2);

    // With GNOME on the bus, the same update now finds a service that answers.
    auto gnome = gnomeSession();
    blocker.update(false, true);
    EXPECT_TRUE(blocker.disp());
}

TEST_F(InhibitorResilienceTest, ARestartedScreenSaverGetsTheInhibitorAgain) {
    // The first cookies, 1 here and 500 after the restart, show which instance issued one.
    auto saver = screenSaver({{"first_cookie", 1}});
    auto assertions = desktop();
    const auto id = assertions->create(Type::PreventUserIdleDisplaySleep, kWhy);
    ASSERT_TRUE(id);

    // Needed before the next line, which builds the new mock before the assignment destroys the
    // old one; both would want the same bus name.
    saver->stop();
    saver = screenSaver({{"first_cookie", 500}});
    // Nothing is called on assertions in between: the inhibitor is taken again without a request
    // from its user.
    EXPECT_TRUE(eventually(
        [&] { return desktopList(*saver, kScreenSaverPath).cookies == QList<quint32>{500}; }));
    EXPECT_THAT(desktopList(*saver, kScreenSaverPath).entries,
                ElementsAre(Listed{QStringLiteral("brelwick"), kWhy, QStringLiteral("0")}));

    // The id from before the restart still works and now stands for cookie 500.
    assertions->release(*id);
    EXPECT_TRUE(
        eventually([&] { return desktopList(*saver, kScreenSaverPath).cookies.isEmpty(); }));
    // Only the new instance's own cookie was handed back to it, never the old one's number.
    EXPECT_THAT(callsOf(*saver, kScreenSaverPath, QStringLiteral("UnInhibit")),
                ElementsAre(QVariantList{quint32(500)}));
}

TEST_F(InhibitorResilienceTest, ARestartedLogindGetsTheInhibitorAgain) {
    // this-> is needed because the local variable hides the fixture's function of the same name.
    auto logind = this->logind();
    auto assertions = desktop();
    const auto id = assertions->create(Type::PreventUserIdleSystemSleep, kWhy);
    ASSERT_TRUE(id);

    logind->stop();
    logind = this->logind();
    EXPECT_TRUE(eventually([&] { return logindList(*logind).size() == 1; }));
    EXPECT_THAT(logindList(*logind),
                ElementsAre(Listed{QStringLiteral("idle"), QStringLiteral("brelwick"), kWhy,
                                   QStringLiteral("block")}));
    assertions->release(*id);
    EXPECT_TRUE(eventually([&] { return logindList(*logind).isEmpty(); }));
}

// The holder has to be a separate process, since the test kills it.
TEST_F(InhibitorResilienceTest, AKilledHolderLeavesNoLogindInhibitor) {
    auto logind = this->logind();
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the child at the fixture's buses instead of the machine's own.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), system.address());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.address());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    holder.setProcessEnvironment(env);
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(qEnvironmentVariable("BRELWICK_POWER_HOLDER"), {});
    // The holder prints "held" once it is ready; counting inhibitors before that would be a race.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("held"));
    EXPECT_EQ(logindList(*logind).size(), 1);

    // On Unix this is SIGKILL, so the holder cannot release anything itself. The kernel closes its
    // descriptors, and logind drops an inhibitor when its descriptor closes.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(5000));
    EXPECT_TRUE(eventually([&] { return logindList(*logind).isEmpty(); }));
}

} // namespace
