#include "AgentFixture.h"
#include "platform/linux/SysfsPowerSources.h"
#include "platform/linux/UPowerChanges.h"
#include "support/DBusMock.h"

#include <QDBusObjectPath>
#include <QDir>

namespace brelwick::test {
namespace {

/// The guard over the real sysfs reader: a laptop's battery and mains supply as files.
class BatteryGuardTest : public AgentFixture {
protected:
    void SetUp() override {
        root = dir.path() + QStringLiteral("/power_supply");
        write(QStringLiteral("BAT0/type"), "Battery");
        write(QStringLiteral("AC/type"), "Mains");
        setSupply(80, true);
        reader = std::make_unique<SysfsPowerSources>(root, bus);
        sourcesOverride = reader.get();
        prefs.setIdleMinutes(0);
        prefs.setStopOnLowBattery(true);
        launched();
    }

    void write(const QString& name, const QByteArray& text) {
        const QString path = root + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text + '\n');
    }

    void setSupply(int capacity, bool mains) {
        write(QStringLiteral("BAT0/capacity"), QByteArray::number(capacity));
        write(QStringLiteral("AC/online"), mains ? "1" : "0");
    }

    QString root;
    /// Where the reader hears of changes; the system bus when none.
    std::optional<QDBusConnection> bus;
    std::unique_ptr<SysfsPowerSources> reader;
};

TEST_F(BatteryGuardTest, StopsAtTheFirstTickOnALowBatteryOnly) {
    struct Step {
        int capacity;
        bool mains;
        bool stillOn;
    };
    const Step steps[] = {{21, false, true}, {20, true, true}, {20, false, false}};
    agent->awakeFor(0);
    for (const Step& s : steps) {
        setSupply(s.capacity, s.mains);
        agent->tick();
        EXPECT_EQ(awake.active(), s.stillOn) << s.capacity << s.mains;
    }
    EXPECT_EQ(notes.posted.last(),
              QStringLiteral("배터리가 부족해 깨어 있기를 껐어요 | 배터리 20% 이하예요. 전원을 "
                             "연결하면 다시 켤 수 있어요."));
    agent->awakeFor(15);
    EXPECT_FALSE(awake.active());
    EXPECT_EQ(alerts.shown.size(), 1);
}

/// The same with the UPower service on a bus of the test's own.
class UPowerGuardTest : public BatteryGuardTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(upower.running());
        bus = privateBus.connection();
        BatteryGuardTest::SetUp();
    }
    PrivateBus privateBus;
    DBusMock upower{privateBus, QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower")};
};

// No tick: the service saying that a battery changed is what makes the guard read the
// batteries again, and nothing is read while the guard cannot stop anything.
TEST_F(UPowerGuardTest, ASignalOfTheServiceStopsIt) {
    agent->awakeFor(0);
    ASSERT_NE(reader->changes(), nullptr);
    // Once the bus has said that the service runs, the minute's look is not needed.
    EXPECT_TRUE(eventually([this] { return !reader->changes()->polling(); }));
    setSupply(20, false);
    const QDBusMessage reply = upower.call(
        QStringLiteral("/org/freedesktop/UPower"), QStringLiteral("org.freedesktop.DBus.Mock"),
        QStringLiteral("SetDeviceProperties"),
        {QVariant::fromValue(QDBusObjectPath("/org/freedesktop/UPower/devices/DisplayDevice")),
         QVariantMap{{QStringLiteral("Percentage"), 20.0}}});
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(eventually([this] { return !awake.active(); }));
    EXPECT_EQ(notes.posted.last(),
              QStringLiteral("배터리가 부족해 깨어 있기를 껐어요 | 배터리 20% 이하예요. 전원을 "
                             "연결하면 다시 켤 수 있어요."));
    EXPECT_EQ(reader->changes(), nullptr);
}

} // namespace
} // namespace brelwick::test
