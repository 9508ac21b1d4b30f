/*
 * Drives PortalGlobalHotKeys against a mocked portal on a private bus. Registrations travel from
 * the client to the mock and take effect some time later, so the tests poll the mock for the
 * triggers it holds. Presses travel back: the mock emits Activated, and the client turns the
 * shortcut's name into the agent's number and emits pressed. The mock's list of sessions shows
 * whether a set was bound anew or an existing binding was used again.
 */
#include "Eventually.h"
#include "platform/ModifierMask.h"
#include "platform/linux/PortalGlobalHotKeys.h"
#include "support/DBusMock.h"
#include "support/PrivateBus.h"

#include <QDBusReply>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace brelwick::test {
namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
constexpr quint32 kLock = 1, kAwake = 2;
// Key codes as registerHotKey takes them: the triggers expected below show 37 as l, 40 as k and 38
// as j.
constexpr quint32 kL = 37, kK = 40, kJ = 38;
using namespace ModifierMask;

/// Counts the portal's Activated signals as they are dispatched: the agent's side has seen
/// each one by the time this has.
class Dispatched : public QObject {
    Q_OBJECT
public:
    explicit Dispatched(QDBusConnection bus) {
        bus.connect(kPortal, kPath, PortalGlobalHotKeys::interface, QStringLiteral("Activated"),
                    this, SLOT(seen()));
    }
    int count = 0;
public slots:
    void seen() { ++count; }
};

/// The portal's global shortcuts as a mock of their published interface, with the agent's
/// two shortcuts named for it.
class PortalHotKeys : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the bus must be up before the mock
    // joins it, and must outlast the client.
    PrivateBus bus;
    DBusMock portal{bus, QStringLiteral("global_shortcuts_portal"), kPortal};
    // The portal knows a shortcut by its name, the agent by its number; this list ties the two
    // together.
    PortalGlobalHotKeys keys{bus.connection(),
                             {{kLock, QStringLiteral("lock"), QStringLiteral("Lock")},
                              {kAwake, QStringLiteral("awake-toggle"), QStringLiteral("Awake")}}};
    QSignalSpy presses{&keys, &GlobalHotKeys::pressed};
    Dispatched dispatched{bus.connection()};

    // A failed call gives an empty list too, so an empty result alone does not prove that there
    // are no sessions.
    QStringList sessions() const {
        return QDBusReply<QStringList>(portal.callMock(kPath, QStringLiteral("Sessions"))).value();
    }
    QMap<QString, QString> triggers() const {
        const QDBusMessage reply = portal.callMock(kPath, QStringLiteral("Triggers"));
        QMap<QString, QString> result;
        // Nothing to unpack; the empty map lets a polling caller try again.
        if (reply.arguments().isEmpty())
            return result;
        const QDBusArgument map = reply.arguments().constFirst().value<QDBusArgument>();
        map >> result;
        return result;
    }
    /// The methods called on the mock's object at path, from dbusmock's call log.
    QStringList called(const QString& path) const {
        const QDBusMessage reply = portal.callMock(path, QStringLiteral("GetCalls"));
        QStringList methods;
        if (reply.arguments().isEmpty())
            return methods;
        // The const matters: the const overloads of beginArray and beginStructure read, the others
        // write.
        const QDBusArgument log = reply.arguments().constFirst().value<QDBusArgument>();
        log.beginArray();
        while (!log.atEnd()) {
            qulonglong when = 0;
            QString method;
            QVariantList args;
            log.beginStructure();
            // Reading moves forward field by field, so the time and the arguments must be taken in
            // their places although only the name is kept.
            log >> when >> method >> args;
            log.endStructure();
            methods << method;
        }
        log.endArray();
        return methods;
    }
    void press(const QString& id) {
        portal.call(kPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("Activate"),
                    {id});
    }
    // A return of 0 means accepted, not yet bound: wait on triggers() before relying on the
    // portal's side.
    void registerBoth(quint32 lockKey) {
        keys.unregisterAll();
        EXPECT_EQ(keys.registerHotKey(kLock, lockKey, control | alt), 0);
        EXPECT_EQ(keys.registerHotKey(kAwake, kK, control | super), 0);
    }
};

TEST_F(PortalHotKeys, TheVersionSaysWhetherThePortalHasThem) {
    EXPECT_EQ(PortalGlobalHotKeys::offeredVersion(bus.connection()), 1u);
    // A second bus without the mock: 0 is the answer where no portal offers the interface.
    PrivateBus empty;
    EXPECT_EQ(PortalGlobalHotKeys::offeredVersion(empty.connection()), 0u);
}

TEST_F(PortalHotKeys, BothAreBoundOnOneSessionAndAPressReachesTheAgent) {
    registerBoth(kL);
    ASSERT_TRUE(eventually([&] { return triggers().size() == 2; }));
    // Modifiers and keys are sent by name: control, super and key 40 become CTRL+LOGO+k.
    EXPECT_EQ(triggers(),
              (QMap<QString, QString>{{QStringLiteral("lock"), "CTRL+ALT+l"},
                                      {QStringLiteral("awake-toggle"), "CTRL+LOGO+k"}}));
    press(QStringLiteral("awake-toggle"));
    ASSERT_TRUE(eventually([&] { return presses.size() == 1; }));
    EXPECT_EQ(presses.at(0).at(0).toUInt(), kAwake);
    EXPECT_EQ(sessions().size(), 1);
}

TEST_F(PortalHotKeys, UnregisteredShortcutsAreIgnoredAndTheSameSetIsNotAskedForAgain) {
    registerBoth(kL);
    ASSERT_TRUE(eventually([&] { return triggers().size() == 2; }));
    // As while a shortcut is being recorded.
    keys.unregisterAll();
    press(QStringLiteral("lock"));
    // Waiting for the signal itself, not for a fixed time, makes the empty list below mean ignored
    // and not merely late.
    ASSERT_TRUE(eventually([&] { return dispatched.count == 1; }));
    EXPECT_TRUE(presses.isEmpty());
    registerBoth(kL);
    // No wait for the triggers is needed: the earlier binding still stands, and the single session
    // below confirms that it was reused.
    press(QStringLiteral("lock"));
    ASSERT_TRUE(eventually([&] { return presses.size() == 1; }));
    EXPECT_EQ(sessions().size(), 1);
}

TEST_F(PortalHotKeys, AChangedSetIsBoundOnAFreshSessionAndTheOldOneClosed) {
    registerBoth(kL);
    ASSERT_TRUE(eventually([&] { return triggers().size() == 2; }));
    // Taken before the change, while the list holds just this one; its call log is read later by
    // this path.
    const QString first = sessions().value(0);
    registerBoth(kJ);
    ASSERT_TRUE(eventually([&] { return triggers().value("lock") == "CTRL+ALT+j"; }));
    EXPECT_EQ(sessions().size(), 2);
    // Close arrives some time after the new binding, hence the polling. Comparing the whole log
    // also shows that it was called exactly once.
    EXPECT_TRUE(eventually([&] { return called(first) == QStringList{"Close"}; }))
        << called(first).join(u' ').toStdString();
    press(QStringLiteral("lock"));
    ASSERT_TRUE(eventually([&] { return presses.size() == 1; }));
    EXPECT_EQ(presses.at(0).at(0).toUInt(), kLock);
}

TEST_F(PortalHotKeys, WhatThePortalCannotNameIsRefused) {
    // 7 is not among the numbers the fixture passed in; below, the number is known but the key
    // code has no name. Both get the same refusal.
    EXPECT_EQ(keys.registerHotKey(7, kL, control), GlobalHotKeys::kNoSuchKey);
    EXPECT_EQ(keys.registerHotKey(kLock, 0xffff, control), GlobalHotKeys::kNoSuchKey);
}

} // namespace
} // namespace brelwick::test

#include "PortalHotKeysTest.moc"
