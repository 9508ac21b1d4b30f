/*
 * Checks the settings object Prefs on top of a DefaultsStore in a temporary folder: its defaults,
 * what it accepts from the file at start, and what each setter writes and signals. Tests put the
 * file in place first and then call restart(), which builds a new store and a new Prefs, so a
 * value that survives has gone through the file. Two reading rules are at work: some settings take
 * only the exact JSON kind and otherwise use their default, while others accept whatever the
 * store's conversion makes of the value.
 */
#include "prefs/Prefs.h"

#include "prefs/DefaultsStore.h"
#include "support/TempDir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace brelwick {
namespace {

class PrefsTest : public ::testing::Test {
protected:
    QString folder() const { return tmp.file(QStringLiteral("brelwick")); }
    void writeFile(const QByteArray& json) const {
        tmp.write(QStringLiteral("brelwick/defaults.json"), json);
    }
    QJsonObject fileObject() const {
        QFile f(folder() + QStringLiteral("/defaults.json"));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object()
                                           : QJsonObject();
    }
    // A fresh start of the program over the same folder.
    Prefs& restart() {
        // The old Prefs works on the old store, so it has to go before that store is replaced.
        // References returned by an earlier call dangle from here on.
        prefs.reset();
        store = std::make_unique<DefaultsStore>(folder());
        prefs = std::make_unique<Prefs>(*store);
        return *prefs;
    }

    test::TempDir tmp;
    std::unique_ptr<DefaultsStore> store;
    // Declared after store so that it is destroyed first, for the same reason as in restart().
    std::unique_ptr<Prefs> prefs;
};

TEST_F(PrefsTest, EmptyStoreGivesTheDefaults) {
    const Prefs& p = restart();
    EXPECT_EQ(p.idleMinutes(), 5);
    EXPECT_EQ(p.awakeMinutes(), 0);
    EXPECT_TRUE(p.suppressScreenSaver());
    EXPECT_FALSE(p.stopOnLowBattery());
    EXPECT_FALSE(p.awakeOnLaunch());
    EXPECT_EQ(p.clickAction(), 0);
    EXPECT_EQ(p.hotCorner(), 0);
    ASSERT_TRUE(p.lockKey());
    EXPECT_EQ(p.lockKey()->text(), QStringLiteral("Ctrl+Super+L"));
    // The modifier number is a sum of bits: 4352 is 4096 for Ctrl plus 256 for Super.
    EXPECT_EQ(*p.lockKey(), (Shortcut{37, 4352}));
    ASSERT_TRUE(p.awakeKey());
    EXPECT_EQ(p.awakeKey()->text(), QStringLiteral("Ctrl+Super+K"));
    EXPECT_EQ(*p.awakeKey(), (Shortcut{40, 4352}));
    EXPECT_TRUE(p.sound());
    EXPECT_TRUE(p.fingerprintUnlock());
    EXPECT_FALSE(p.desktopLook());
    EXPECT_TRUE(p.notify());
    EXPECT_FALSE(p.recording());
    EXPECT_TRUE(fileObject().isEmpty()) << "reading writes nothing";
}

TEST_F(PrefsTest, ReadRulesAtStart) {
    // Numbers too large for an int show the two rules side by side: idleMinutes 99999999999 is
    // dropped for the default 5, while clickAction -99999999999 is held at the smallest int.
    // Negative minutes do fit, so -2 comes back unchanged.
    const struct {
        const char* json;
        // Boolean getters fit as well, their result turning into 0 or 1, so one table serves both
        // kinds.
        std::function<int(const Prefs&)> read;
        int expected;
    } cases[] = {
        // Exact kind only: text, fractions, booleans and out-of-range numbers give the default.
        {R"({"idleMinutes": "10"})", &Prefs::idleMinutes, 5},
        {R"({"idleMinutes": 3})", &Prefs::idleMinutes, 3},
        {R"({"idleMinutes": 0})", &Prefs::idleMinutes, 0},
        {R"({"idleMinutes": -2})", &Prefs::idleMinutes, -2},
        {R"({"idleMinutes": 7.5})", &Prefs::idleMinutes, 5},
        {R"({"idleMinutes": true})", &Prefs::idleMinutes, 5},
        {R"({"idleMinutes": 99999999999})", &Prefs::idleMinutes, 5},
        {R"({"idleMinutes": 1e300})", &Prefs::idleMinutes, 5},
        {R"({"awakeMinutes": "30"})", &Prefs::awakeMinutes, 0},
        {R"({"awakeMinutes": 30})", &Prefs::awakeMinutes, 30},
        {R"({"suppressScreenSaver": 0})", &Prefs::suppressScreenSaver, 1},
        {R"({"suppressScreenSaver": "NO"})", &Prefs::suppressScreenSaver, 1},
        {R"({"suppressScreenSaver": false})", &Prefs::suppressScreenSaver, 0},
        {R"({"sound": "false"})", &Prefs::sound, 1},
        {R"({"sound": false})", &Prefs::sound, 0},
        {R"({"touchID": false})", &Prefs::fingerprintUnlock, 0},
        {R"({"notify": 0})", &Prefs::notify, 1},
        {R"({"notify": false})", &Prefs::notify, 0},
        // The store's own conversion.
        {R"({"hotCorner": "2"})", &Prefs::hotCorner, 2},
        {R"({"hotCorner": 4.9})", &Prefs::hotCorner, 4},
        {R"({"hotCorner": "left"})", &Prefs::hotCorner, 0},
        {R"({"clickAction": 7})", &Prefs::clickAction, 7},
        {R"({"clickAction": true})", &Prefs::clickAction, 1},
        {R"({"clickAction": 1e30})", &Prefs::clickAction, std::numeric_limits<int>::max()},
        {R"({"clickAction": -99999999999})", &Prefs::clickAction, std::numeric_limits<int>::min()},
        {R"({"stopOnLowBattery": "YES"})", &Prefs::stopOnLowBattery, 1},
        {R"({"stopOnLowBattery": 1})", &Prefs::stopOnLowBattery, 1},
        {R"({"awakeOnLaunch": "true"})", &Prefs::awakeOnLaunch, 1},
        {R"({"awakeOnLaunch": "no"})", &Prefs::awakeOnLaunch, 0},
        // The names files have always been written with.
        {R"({"macStyle": true})", &Prefs::desktopLook, 1},
        {R"({"macStyle": "2"})", &Prefs::desktopLook, 1},
        {R"({"macStyle": [true]})", &Prefs::desktopLook, 0},
    };
    for (const auto& c : cases) {
        writeFile(c.json);
        EXPECT_EQ(c.read(restart()), c.expected) << c.json;
    }
}

TEST_F(PrefsTest, OutOfTableRawValuesHaveNoCase) {
    // The clickAction getter returns the raw number from the file, even a 7 that has no meaning.
    // Turning it into a case is a separate step, and its caller must handle nullopt.
    EXPECT_EQ(clickActionFrom(7), std::nullopt);
    EXPECT_EQ(clickActionFrom(-1), std::nullopt);
    EXPECT_EQ(clickActionFrom(2), ClickAction::awake);
    EXPECT_EQ(hotCornerFrom(5), std::nullopt);
    EXPECT_EQ(hotCornerFrom(4), HotCorner::bottomRight);
}

TEST_F(PrefsTest, ClearedShortcutStaysClearedWhileADeletedOneComesBack) {
    restart().setLockKey(std::nullopt);
    // A cleared shortcut is stored as empty data and not by removing the key, because a missing
    // key means the default.
    EXPECT_EQ(fileObject().value("lockKey").toObject(), (QJsonObject{{"$data", ""}}));
    EXPECT_EQ(restart().lockKey(), std::nullopt);
    EXPECT_EQ(prefs->awakeKey(), Prefs::defaultAwakeKey);

    // Goes past Prefs straight to the store, so the key is truly missing at the next start.
    store->removeObjectForKey("lockKey");
    EXPECT_EQ(restart().lockKey(), Prefs::defaultLockKey);

    const Shortcut chosen{96, Shortcut::cmdKey | Shortcut::shiftKey};
    prefs->setAwakeKey(chosen);
    // 768 is 512 for Shift plus 256 for Super. The bytes are compared as they are, so the order of
    // the members and the lack of blanks are part of the stored format.
    EXPECT_EQ(store->dataForKey("awakeKey"), QByteArray(R"({"keyCode":96,"mods":768})"));
    EXPECT_EQ(restart().awakeKey(), chosen);
}

TEST_F(PrefsTest, ShortcutDataThatDoesNotDecodeIsNoneButOtherKindsGiveTheDefault) {
    // What counts is how far reading gets. Valid data that is not a complete shortcut gives none,
    // just like a cleared one. A value that is not data at all, including a $data text that is not
    // base64, gives the default.
    const struct {
        const char* json;
        std::optional<Shortcut> expected;
    } cases[] = {
        {R"({"lockKey": {"$data": "bm90IGpzb24="}})", std::nullopt},         // "not json"
        {R"({"lockKey": {"$data": "eyJrZXlDb2RlIjozN30="}})", std::nullopt}, // no mods
        {R"({"lockKey": "{\"keyCode\":1,\"mods\":256}"})", Prefs::defaultLockKey},
        {R"({"lockKey": 37})", Prefs::defaultLockKey},
        {R"({"lockKey": {"$data": "%%%"}})", Prefs::defaultLockKey},
    };
    for (const auto& c : cases) {
        writeFile(c.json);
        EXPECT_EQ(restart().lockKey(), c.expected) << c.json;
    }
}

TEST_F(PrefsTest, EverySetNotifiesAndWritesEvenWhenUnchanged) {
    Prefs& p = restart();
    QSignalSpy changed(&p, &Prefs::changed);
    QSignalSpy idle(&p, &Prefs::idleMinutesChanged);
    // 5 is already the value in force, yet the call writes and signals like any other.
    p.setIdleMinutes(5);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(idle.count(), 1);
    EXPECT_EQ(idle.first().first().toInt(), 5);
    // Only the key that was set is in the file; the other settings stay unwritten defaults.
    EXPECT_EQ(fileObject(), (QJsonObject{{"idleMinutes", 5}}));

    p.setSuppressScreenSaver(true);
    p.setClickAction(2);
    p.setHotCorner(0);
    p.setLockKey(Prefs::defaultLockKey);
    p.setDesktopLook(false);
    p.setFingerprintUnlock(false);
    // One from setIdleMinutes and one from each of the six setters above, though most of them set
    // the value already in force.
    EXPECT_EQ(changed.count(), 7);
    const QJsonObject file = fileObject();
    EXPECT_TRUE(file.value("suppressScreenSaver").isBool());
    EXPECT_EQ(file.value("clickAction"), QJsonValue(2));
    EXPECT_EQ(file.value("hotCorner"), QJsonValue(0));
    // The default shortcut is written out in full when it is set, not left out as a missing key.
    EXPECT_EQ(store->dataForKey("lockKey"), Prefs::defaultLockKey.toJson());
    EXPECT_EQ(file.value("macStyle"), QJsonValue(false));
    EXPECT_EQ(file.value("touchID"), QJsonValue(false));
}

TEST_F(PrefsTest, EveryNotifyOnRequestsAuthorizationAfterTheWrite) {
    Prefs& p = restart();
    p.setNotify(false);
    int requests = 0;
    QObject::connect(&p, &Prefs::notificationAuthorizationRequested, [&] {
        ++requests;
        // A second store opened inside the handler sees only what is on disk. The earlier
        // setNotify(false) left false there, so reading true shows that the write came before the
        // signal.
        EXPECT_TRUE(DefaultsStore(folder()).boolForKey("notify"));
    });
    p.setNotify(true);
    p.setNotify(true);
    // The second call changed nothing and still asked again; switching off, as below, does not
    // ask.
    EXPECT_EQ(requests, 2);
    p.setNotify(false);
    EXPECT_EQ(requests, 2);
}

TEST_F(PrefsTest, RecordingIsNeitherStoredNorAChange) {
    Prefs& p = restart();
    QSignalSpy changed(&p, &Prefs::changed);
    QSignalSpy recording(&p, &Prefs::recordingChanged);
    p.setRecording(true);
    EXPECT_TRUE(p.recording());
    EXPECT_EQ(recording.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/defaults.json")));
    // This destroys the object that p refers to, so p must not be used after it.
    EXPECT_FALSE(restart().recording());
}

TEST_F(PrefsTest, DamagedStoreGivesDefaultsAndIsKeptWhenASettingChanges) {
    writeFile(R"({"idleMinutes": 9, "lockKey": )");
    Prefs& p = restart();
    // The idleMinutes entry is complete in the text, but a file cut off later on is dropped as a
    // whole, so 9 is not used.
    EXPECT_EQ(p.idleMinutes(), 5);
    EXPECT_EQ(p.lockKey(), Prefs::defaultLockKey);
    p.setHotCorner(2);
    EXPECT_EQ(fileObject(), (QJsonObject{{"hotCorner", 2}}));
    EXPECT_EQ(QDir(folder()).entryList({"defaults.json.damaged-*"}, QDir::Files).size(), 1);
}

} // namespace
} // namespace brelwick
