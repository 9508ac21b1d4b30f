// Run by wayland_idle_test.py inside a real compositor's session: WAYLAND_DISPLAY and the
// session bus are the compositor's, BRELWICK_COMPOSITOR_PID its process.
#include "platform/linux/MutterIdleTime.h"
#include "platform/linux/WaylandConnection.h"
#include "platform/linux/WaylandIdleTime.h"

#include "support/Eventually.h"
#include "wayland/fake-input-client-protocol.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace brelwick {
namespace {

std::unique_ptr<WaylandConnection> connectToCompositor() {
    std::unique_ptr<WaylandConnection> w(WaylandConnection::connect({}));
    EXPECT_TRUE(w) << "no compositor at WAYLAND_DISPLAY";
    return w;
}

// A key on the compositor's virtual keyboard: input for the seat.
void type() {
    ASSERT_EQ(QProcess::execute(QStringLiteral("wtype"), {"-k", "Shift_L"}), 0);
}

TEST(SwayConnection, GlobalsSeatAndOutputsAreKeptAndFollowed) {
    const auto w = connectToCompositor();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->global("wl_compositor"));
    EXPECT_TRUE(w->global("org_kde_kwin_idle"));
    EXPECT_FALSE(w->global("ext_idle_notifier_v1"));
    EXPECT_TRUE(w->seat());
    ASSERT_EQ(w->outputs().size(), 1u);
    EXPECT_EQ(w->outputs().front().connector, "HEADLESS-1");

    // An output the compositor adds later is bound and named. (sway 1.7 cannot take one
    // away: disabling keeps its global.)
    int added = 0;
    QObject::connect(w.get(), &WaylandConnection::outputAdded, [&](wl_output* output) {
        ++added;
        EXPECT_TRUE(output);
    });
    ASSERT_EQ(QProcess::execute(QStringLiteral("swaymsg"), {"create_output"}), 0);
    ASSERT_TRUE(test::eventually([&] { return added == 1; }));
    ASSERT_TRUE(w->roundtrip());
    ASSERT_EQ(w->outputs().size(), 2u);
    EXPECT_EQ(w->outputs().back().connector, "HEADLESS-2");
}

// A notification fires once the seat has been idle for its time, not again while it stays
// idle, and again after input; replaced and ended, it fires no more.
void watchFiresAfterItsTimeAndAgainAfterInput(WaylandIdleTime& idle,
                                              const std::function<void()>& input) {
    // Nothing to tell before a watch: the protocols have no reading of their own.
    EXPECT_FALSE(idle.secondsSinceLastInput());
    int reached = 0;
    std::optional<double> idleThen;
    ASSERT_TRUE(idle.watch(2.0, [&] {
        ++reached;
        idleThen = idle.secondsSinceLastInput();
    }));
    EXPECT_EQ(idle.secondsSinceLastInput(), 0.0);
    ASSERT_TRUE(test::eventually([&] { return reached == 1; }));
    EXPECT_GE(idleThen.value_or(0), 2.0);
    QTest::qWait(2500);
    EXPECT_EQ(reached, 1) << "again without input";
    EXPECT_GE(idle.secondsSinceLastInput().value_or(0), 4.0);

    input();
    ASSERT_TRUE(test::eventually([&] { return idle.secondsSinceLastInput() == 0.0; }));
    EXPECT_EQ(reached, 1);
    ASSERT_TRUE(test::eventually([&] { return reached == 2; }));

    ASSERT_TRUE(idle.watch(600.0, [&] { ++reached; }));
    ASSERT_TRUE(idle.watch(0, {}));
    EXPECT_FALSE(idle.secondsSinceLastInput());
    input();
    QTest::qWait(2500);
    EXPECT_EQ(reached, 2);
}

// sway 1.7 has only KDE's protocol.
TEST(SwayIdle, TheWatchFiresAfterItsTimeAndAgainAfterInput) {
    const auto w = connectToCompositor();
    ASSERT_TRUE(w);
    const auto idle = WaylandIdleTime::offered(w.get());
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->protocol(), WaylandIdleTime::Protocol::KdeIdle);
    EXPECT_EQ(idle->protocolName(), "org_kde_kwin_idle");
    watchFiresAfterItsTimeAndAgainAfterInput(*idle, type);
}

// KWin offers both: the standard one is taken.
TEST(KWinIdle, TheStandardProtocolIsTakenAndFiresAgainAfterInput) {
    const auto w = connectToCompositor();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->global("org_kde_kwin_idle"));
    const auto idle = WaylandIdleTime::offered(w.get());
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->protocol(), WaylandIdleTime::Protocol::ExtIdleNotify);
    EXPECT_EQ(idle->protocolName(), "ext_idle_notifier_v1");
    // KWin's fake input, open to every client in this session.
    auto* fake = w->bind<org_kde_kwin_fake_input>(&org_kde_kwin_fake_input_interface, 1);
    ASSERT_TRUE(fake);
    org_kde_kwin_fake_input_authenticate(fake, "brelwick tests", "idle time");
    watchFiresAfterItsTimeAndAgainAfterInput(*idle, [&] {
        org_kde_kwin_fake_input_pointer_motion(fake, wl_fixed_from_int(1), 0);
        w->flush();
    });
    org_kde_kwin_fake_input_destroy(fake);
}

// Input keeps restarting the count: typing at intervals well below the time never lets
// the watch fire.
TEST(SwayIdle, InputBeforeTheTimeRestartsTheCount) {
    const auto w = connectToCompositor();
    ASSERT_TRUE(w);
    const auto idle = WaylandIdleTime::offered(w.get());
    ASSERT_TRUE(idle);
    int reached = 0;
    ASSERT_TRUE(idle->watch(3.0, [&] { ++reached; }));
    for (int i = 0; i < 10; ++i) {
        type();
        QTest::qWait(500);
    }
    EXPECT_EQ(reached, 0);
    ASSERT_TRUE(test::eventually([&] { return reached == 1; }));
}

// The compositor ending takes no one down: the connection says so once, the idle time
// becomes the null one, and what was bound is freed without it.
TEST(SwayGone, TheConnectionSaysSoOnceAndTheIdleTimeFallsSilent) {
    const auto w = connectToCompositor();
    ASSERT_TRUE(w);
    auto idle = WaylandIdleTime::offered(w.get());
    ASSERT_TRUE(idle);
    int reached = 0;
    ASSERT_TRUE(idle->watch(600.0, [&] { ++reached; }));
    QSignalSpy lost(w.get(), &WaylandConnection::lost);
    const qint64 compositor = qEnvironmentVariableIntValue("BRELWICK_COMPOSITOR_PID");
    ASSERT_GT(compositor, 0);
    ASSERT_EQ(::kill(pid_t(compositor), SIGKILL), 0);
    ASSERT_TRUE(test::eventually([&] { return !w->alive(); }));
    QTest::qWait(300);
    EXPECT_EQ(lost.size(), 1);
    EXPECT_FALSE(idle->secondsSinceLastInput());
    EXPECT_FALSE(idle->watch(1.0, [&] { ++reached; }));
    EXPECT_FALSE(w->roundtrip(100));
    w->flush();
    EXPECT_FALSE(WaylandIdleTime::offered(w.get()));
    idle.reset();
    EXPECT_EQ(reached, 0);
}

// A remote desktop session of Mutter's own: its keys are the seat's input.
class MutterKeyboard {
public:
    explicit MutterKeyboard(const QDBusConnection& bus) : bus_(bus) {
        const QDBusReply<QDBusObjectPath> session = bus_.call(QDBusMessage::createMethodCall(
            service, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), service,
            QStringLiteral("CreateSession")));
        EXPECT_TRUE(session.isValid()) << session.error().message().toStdString();
        session_ = session.value().path();
        EXPECT_TRUE(ask(QStringLiteral("Start"), {}));
        // Keys sent at once after the start are lost.
        QTest::qWait(500);
    }
    ~MutterKeyboard() { ask(QStringLiteral("Stop"), {}); }

    void tap() {
        constexpr uint shift = 0xffe1;
        ASSERT_TRUE(ask(QStringLiteral("NotifyKeyboardKeysym"), {shift, true}));
        ASSERT_TRUE(ask(QStringLiteral("NotifyKeyboardKeysym"), {shift, false}));
    }

private:
    static inline const QString service = QStringLiteral("org.gnome.Mutter.RemoteDesktop");

    bool ask(const QString& method, const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            service, session_, service + QStringLiteral(".Session"), method);
        m.setArguments(args);
        const QDBusMessage reply = bus_.call(m);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << method.toStdString() << ": " << reply.errorMessage().toStdString();
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    QDBusConnection bus_;
    QString session_;
};

// GNOME's compositor offers no idle protocol; its monitor on the session bus counts.
TEST(MutterIdle, TheMonitorIsFoundAndItsWatchFires) {
    const auto w = connectToCompositor();
    ASSERT_TRUE(w);
    EXPECT_FALSE(WaylandIdleTime::offered(w.get()));
    const QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(MutterIdleTime::offered(bus));
    MutterIdleTime idle(bus);
    ASSERT_TRUE(idle.secondsSinceLastInput().has_value());

    int reached = 0;
    std::optional<double> idleThen;
    ASSERT_TRUE(idle.watch(2.0, [&] {
        ++reached;
        idleThen = idle.secondsSinceLastInput();
    }));
    ASSERT_TRUE(test::eventually([&] { return reached == 1; }));
    EXPECT_GE(idleThen.value_or(0), 2.0);
    QTest::qWait(2500);
    EXPECT_EQ(reached, 1) << "again without input";

    MutterKeyboard keyboard(bus);
    keyboard.tap();
    ASSERT_TRUE(test::eventually([&] { return idle.secondsSinceLastInput().value_or(99) < 1.0; }));
    ASSERT_TRUE(test::eventually([&] { return reached == 2; }));

    // Replaced by a watch far off, then ended: the first no longer fires after input.
    ASSERT_TRUE(idle.watch(600.0, [&] { ++reached; }));
    ASSERT_TRUE(idle.watch(0, {}));
    keyboard.tap();
    QTest::qWait(3000);
    EXPECT_EQ(reached, 2);
}

} // namespace
} // namespace brelwick
