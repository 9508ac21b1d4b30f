/*
 * Runs SysfsPowerSources over small directory trees in a temporary folder, and
 * SleepBlocker::batteryLow() over what it reads. A test describes its supplies as a map of names
 * to attribute texts, writeTree() turns that into files and links, and the returned root goes to
 * the reader. A missing root gives no snapshot at all, while an unreadable attribute or a dead
 * link costs only that value or that entry. A battery without a usable capacity never makes
 * batteryLow() true by itself.
 */
#include "awake/SleepBlocker.h"
#include "platform/linux/SysfsPowerSources.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gmock/gmock.h>

using namespace brelwick;

namespace {

using Attributes = std::map<QString, QByteArray>;
using Tree = std::map<QString, Attributes>;

// The texts end in a newline, as sysfs attributes do, so the reader has to trim before it compares
// or parses.
const Attributes kMainsOnline{{"type", "Mains\n"}, {"online", "1\n"}};
const Attributes kMainsOffline{{"type", "Mains\n"}, {"online", "0\n"}};

// Takes the capacity as text, so that values such as "x" or "5.5" can be written too. No scope is
// set: tests that need one add it to the returned map.
Attributes battery(const QByteArray& capacity) {
    return {{"type", "Battery\n"}, {"capacity", capacity + "\n"}, {"status", "Discharging\n"}};
}

/// Writes the tree the way the kernel lays it out: class entries are links into devices/.
QString writeTree(const test::TempDir& dir, const Tree& tree) {
    const QString root = dir.file(QStringLiteral("class/power_supply"));
    // Made even for an empty tree, so that "no supplies" stays a different case from a missing
    // root.
    QDir().mkpath(root);
    for (const auto& [name, attributes] : tree) {
        const QString device = QStringLiteral("devices/platform/%1/power_supply/%1").arg(name);
        for (const auto& [attribute, value] : attributes)
            dir.write(device + QLatin1Char('/') + attribute, value);
        // The link target is relative to root: class/power_supply/BAT0 points to
        // ../../devices/platform/BAT0/power_supply/BAT0, and the two steps up lead back to the
        // temporary folder.
        QFile::link(QStringLiteral("../../") + device, root + QLatin1Char('/') + name);
    }
    return root;
}

struct Case {
    const char* what;
    Tree tree;
    bool low;
};

TEST(SysfsPowerSources, BatteryTestOverFixtureTrees) {
    Attributes mouse = battery("3");
    mouse["scope"] = "Device\n";
    Attributes systemScoped = battery("10");
    systemScoped["scope"] = "System\n";
    Attributes garbled = battery("x");
    Attributes usbC{{"type", "USB\n"}, {"online", "1\n"}};

    // Together the rows fix the rule: low means a system battery at 20 or less with no supply
    // online. So 20 is low and 21 is not, and 5 is not low while mains or USB is online. One low
    // battery is enough (60 and 15), one with scope "Device" is ignored, and a bad capacity takes
    // only its own battery out of the decision.
    const std::vector<Case> cases{
        {"desktop without any supply", {}, false},
        {"desktop with mains only", {{"AC", kMainsOnline}}, false},
        {"laptop on AC at 5", {{"AC", kMainsOnline}, {"BAT0", battery("5")}}, false},
        {"on battery at 20", {{"AC", kMainsOffline}, {"BAT0", battery("20")}}, true},
        {"on battery at 21", {{"AC", kMainsOffline}, {"BAT0", battery("21")}}, false},
        {"no mains supply listed at all", {{"BAT0", battery("15")}}, true},
        {"mouse at 3, laptop at 80 on battery",
         {{"AC", kMainsOffline}, {"BAT0", battery("80")}, {"hidpp_battery_0", mouse}},
         false},
        {"system scope stated", {{"AC", kMainsOffline}, {"BAT0", systemScoped}}, true},
        {"two batteries, second low",
         {{"AC", kMainsOffline}, {"BAT0", battery("60")}, {"BAT1", battery("15")}},
         true},
        {"two batteries, both high",
         {{"AC", kMainsOffline}, {"BAT0", battery("60")}, {"BAT1", battery("45")}},
         false},
        {"laptop at 5, USB-C charger online",
         {{"AC", kMainsOffline}, {"BAT0", battery("5")}, {"ucsi-source-psy", usbC}},
         false},
        {"capacity not a number", {{"AC", kMainsOffline}, {"BAT0", garbled}}, false},
        {"capacity not a whole number", {{"AC", kMainsOffline}, {"BAT0", battery("5.5")}}, false},
        {"capacity missing, other battery low",
         {{"AC", kMainsOffline}, {"BAT0", {{"type", "Battery\n"}}}, {"BAT1", battery("9")}},
         true},
    };
    for (const Case& c : cases) {
        // A new folder for each row, so no supply of an earlier row is still there.
        test::TempDir dir;
        SysfsPowerSources sources(writeTree(dir, c.tree));
        EXPECT_EQ(SleepBlocker::batteryLow(sources), c.low) << c.what;
    }
}

TEST(SysfsPowerSources, DescribesEachSystemBatteryInNameOrder) {
    test::TempDir dir;
    Attributes mouse = battery("3");
    mouse["scope"] = "Device\n";
    const QString root = writeTree(dir, {{"AC", kMainsOnline},
                                         {"BAT1", battery("40")},
                                         {"BAT0", battery("100")},
                                         {"hid-mouse", mouse}});
    const auto list = SysfsPowerSources(root).snapshot();
    ASSERT_TRUE(list);
    // The mains supply and the mouse get no entry of their own, but the online mains still shows
    // in onBattery below.
    ASSERT_EQ(list->size(), 2);
    const Battery& first = list->at(0);
    const Battery& second = list->at(1);
    EXPECT_EQ(first.name, QStringLiteral("BAT0"));
    EXPECT_EQ(first.capacity, 100);
    EXPECT_FALSE(first.onBattery);
    EXPECT_EQ(second.name, QStringLiteral("BAT1"));
    EXPECT_EQ(second.capacity, 40);
}

TEST(SysfsPowerSources, UnreadableAttributesCountAsMissing) {
    test::TempDir dir;
    const QString root = writeTree(dir, {{"AC", kMainsOffline}, {"BAT0", {{"type", "Battery"}}}});
    // A directory where the file should be cannot be read even by root.
    QDir().mkpath(root + QStringLiteral("/BAT0/capacity"));
    // A supply whose link points nowhere.
    QFile::link(QStringLiteral("../../devices/gone"), root + QStringLiteral("/BAT9"));

    const auto list = SysfsPowerSources(root).snapshot();
    ASSERT_TRUE(list);
    // BAT0 stays listed without its capacity, while BAT9, whose link has no target, gives no
    // entry.
    ASSERT_EQ(list->size(), 1);
    EXPECT_FALSE(list->at(0).capacity);
    // BAT0 has no status attribute here, so this value cannot depend on one.
    EXPECT_TRUE(list->at(0).onBattery);
    EXPECT_FALSE(SleepBlocker::batteryLow(SysfsPowerSources(root)));
}

TEST(SysfsPowerSources, MissingRootCannotBeRead) {
    test::TempDir dir;
    SysfsPowerSources sources(dir.file(QStringLiteral("no-such-class")));
    // No list, rather than an empty one: the caller can tell "could not read" from "no batteries".
    EXPECT_FALSE(sources.snapshot());
    EXPECT_FALSE(SleepBlocker::batteryLow(sources));
}

} // namespace
