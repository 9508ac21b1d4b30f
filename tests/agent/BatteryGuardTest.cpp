#include "AgentFixture.h"
#include "platform/linux/SysfsPowerSources.h"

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
        reader = std::make_unique<SysfsPowerSources>(root);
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

} // namespace
} // namespace brelwick::test
