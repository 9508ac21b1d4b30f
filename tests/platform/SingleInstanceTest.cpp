/*
 * Plays several starts of the agent inside one process and checks that one holds the claim while
 * later ones notice it and can wake it. Two guards work together, a lock on agent.lock in the data
 * folder and a name on the session bus, and either is enough alone. The holder claims and then
 * listens; only after that can another start's postOpen reach it as openRequested.
 */
#include "platform/linux/LinuxSingleInstance.h"

#include "TempDir.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

using brelwick::LinuxSingleInstance;
using brelwick::SingleInstance;
using brelwick::test::TempDir;
using Claim = SingleInstance::Claim;

namespace {

// A connection of its own per start, as separate processes would have; closing it gives
// up the name.
class Bus {
public:
    // Qt keeps connections by name and returns the existing one for a name in use, so starts that
    // exist together need different names.
    explicit Bus(const QString& name)
        : name_(name),
          connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {}
    // This drops Qt's own reference; the connection closes when the last copy of it is gone.
    // Instances are therefore declared after their Bus, so that they go first.
    ~Bus() { QDBusConnection::disconnectFromBus(name_); }
    QDBusConnection connection() const { return connection_; }

private:
    QString name_;
    QDBusConnection connection_;
};

// Yields an object that is not connected, standing in for a session without a bus.
QDBusConnection noBus() {
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                         QStringLiteral("none"));
}

} // namespace

TEST(SingleInstance, SecondClaimSeesTheFirstAndWakesIt) {
    TempDir tmp;
    const QString dir = tmp.file(QStringLiteral("data/brelwick"));
    Bus a(QStringLiteral("a")), b(QStringLiteral("b"));
    LinuxSingleInstance first(dir, a.connection());
    ASSERT_EQ(first.claim(), Claim::Held);
    // Qt reports the owner's rights twice, as Owner and as User. The mask keeps group and others
    // as well, so equality means that neither has access: mode 0600.
    EXPECT_EQ(QFileInfo(dir + "/agent.lock").permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
    ASSERT_TRUE(first.listen());

    // flock conflicts between open file descriptions, so one process can play both starts.
    LinuxSingleInstance second(dir, b.connection());
    EXPECT_EQ(second.claim(), Claim::HeldElsewhere);
    // The spy must exist before the request is sent, or the signal could come unseen.
    QSignalSpy opened(&first, &SingleInstance::openRequested);
    EXPECT_TRUE(second.postOpen());
    EXPECT_TRUE(opened.wait(5000));
    EXPECT_EQ(opened.count(), 1);
}

TEST(SingleInstance, EitherGuardAloneKeepsOneAgentAndNeitherRefusesToRun) {
    TempDir tmp;
    // Two ways to make the lock unusable: here a parent of the data folder is a plain file, so the
    // folder cannot be made; below, agent.lock is itself a folder.
    tmp.write(QStringLiteral("blocker"), "a file where the folder should be");
    const QString unusable = tmp.file(QStringLiteral("blocker/brelwick"));
    const QString lockIsAFolder = tmp.file(QStringLiteral("folder-lock"));
    ASSERT_TRUE(QDir().mkpath(lockIsAFolder + QStringLiteral("/agent.lock")));
    const QString usable = tmp.file(QStringLiteral("usable"));

    for (const QString& broken : {unusable, lockIsAFolder}) {
        // Made anew in each round: closing them at its end frees the name for the next folder's
        // first claim.
        Bus a(QStringLiteral("a")), b(QStringLiteral("b")), c(QStringLiteral("c"));
        LinuxSingleInstance first(broken, a.connection());
        ASSERT_EQ(first.claim(), Claim::Held) << broken.toStdString();
        ASSERT_TRUE(first.listen());
        // The name alone tells a later start, whatever its file says.
        LinuxSingleInstance second(broken, b.connection());
        EXPECT_EQ(second.claim(), Claim::HeldElsewhere);
        // This one has a working lock file of its own, in usable-brelwick or usable-folder-lock,
        // so only the bus name can turn it away.
        LinuxSingleInstance third(
            tmp.file(QStringLiteral("usable-") + QFileInfo(broken).fileName()), c.connection());
        EXPECT_EQ(third.claim(), Claim::HeldElsewhere);
        QSignalSpy opened(&first, &SingleInstance::openRequested);
        second.postOpen();
        EXPECT_TRUE(opened.wait(5000));
    }

    // Without a session bus the file alone guards; with neither, no claim holds.
    LinuxSingleInstance fileOnly(usable, noBus());
    EXPECT_EQ(fileOnly.claim(), Claim::Held);
    LinuxSingleInstance fileOnlyAgain(usable, noBus());
    EXPECT_EQ(fileOnlyAgain.claim(), Claim::HeldElsewhere);
    // The request travels over the bus, so a start that has only the file can see the holder but
    // not wake it.
    EXPECT_FALSE(fileOnlyAgain.postOpen()) << "the running agent cannot be told";
    for (const QString& broken : {unusable, lockIsAFolder}) {
        LinuxSingleInstance nothing(broken, noBus());
        // Differs from HeldElsewhere on purpose: no other agent was found, so the caller can still
        // run.
        EXPECT_EQ(nothing.claim(), Claim::Unguarded) << broken.toStdString();
    }
}
