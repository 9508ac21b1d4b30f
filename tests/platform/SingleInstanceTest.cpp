#include "platform/linux/LinuxSingleInstance.h"

#include "TempDir.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

using brelwick::LinuxSingleInstance;
using brelwick::SingleInstance;
using brelwick::test::TempDir;

TEST(SingleInstance, SecondClaimSeesTheFirstAndWakesIt) {
    TempDir tmp;
    const QString dir = tmp.file(QStringLiteral("data/brelwick"));
    LinuxSingleInstance first(dir);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::Held);
    EXPECT_EQ(QFileInfo(dir + "/agent.lock").permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
    ASSERT_TRUE(first.listen());

    // flock conflicts between open file descriptions, so one process can play both starts.
    LinuxSingleInstance second(dir);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::HeldElsewhere);
    QSignalSpy opened(&first, &SingleInstance::openRequested);
    second.postOpen();
    EXPECT_TRUE(opened.wait(5000));
    EXPECT_EQ(opened.count(), 1);
}

TEST(SingleInstance, UnusableFolderRunsUnguarded) {
    TempDir tmp;
    tmp.write(QStringLiteral("blocker"), "a file where the folder should be");
    LinuxSingleInstance instance(tmp.file(QStringLiteral("blocker/brelwick")));
    EXPECT_EQ(instance.claim(), SingleInstance::Claim::Unguarded);
}
