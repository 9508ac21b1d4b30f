#include "platform/linux/X11IdleTime.h"

#include <QGuiApplication>
#include "support/Eventually.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace brelwick {
namespace {

void xdotool(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0)
        << args.join(' ').toStdString();
}

TEST(X11Idle, InputResetsTheIdleTime) {
    const X11IdleTime idle;
    xdotool({"mousemove", "10", "10"});
    xdotool({"mousemove", "20", "20"});
    const std::optional<double> fresh = idle.secondsSinceLastInput();
    ASSERT_TRUE(fresh.has_value());
    EXPECT_LT(*fresh, 1.0);
    QThread::msleep(1200);
    EXPECT_GE(idle.secondsSinceLastInput().value_or(0), 1.0);
}

// The server counts in milliseconds; the reading keeps them, not whole seconds.
TEST(X11Idle, TheReadingKeepsTheMilliseconds) {
    const X11IdleTime idle;
    Display* display = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    auto serverMilliseconds = [display] {
        XScreenSaverInfo info{};
        EXPECT_TRUE(XScreenSaverQueryInfo(display, DefaultRootWindow(display), &info));
        return info.idle;
    };
    xdotool({"mousemove", "30", "30"});
    QThread::msleep(1300);
    const unsigned long before = serverMilliseconds();
    const std::optional<double> reading = idle.secondsSinceLastInput();
    const unsigned long after = serverMilliseconds();
    ASSERT_TRUE(reading.has_value());
    // Between the server's own figures around it, which a reading in whole seconds misses
    // unless the first falls on a whole second.
    EXPECT_GE(*reading, double(before) / 1000.0) << before;
    EXPECT_LE(*reading, double(after) / 1000.0) << after;
}

// The server's alarm, not a poll: it goes off once the idle time passes the setting, not
// again while the session stays idle, and again after input started the count anew.
TEST(X11Idle, TheAlarmGoesOffAfterTheIdleTimeAndAgainAfterInput) {
    X11IdleTime idle;
    int reached = 0;
    std::optional<double> idleThen;
    xdotool({"mousemove_relative", "--", "2", "0"});
    ASSERT_TRUE(idle.watch(1.0, [&] {
        ++reached;
        idleThen = idle.secondsSinceLastInput();
    }));
    ASSERT_TRUE(test::eventually([&] { return reached == 1; }));
    EXPECT_GE(idleThen.value_or(0), 0.99);
    QTest::qWait(1200);
    EXPECT_EQ(reached, 1) << "again without input";
    xdotool({"mousemove_relative", "--", "-2", "0"});
    EXPECT_TRUE(test::eventually([&] { return reached == 2; }));

    // Set to a longer time, and then ended: nothing more.
    ASSERT_TRUE(idle.watch(600.0, [&] { ++reached; }));
    ASSERT_TRUE(idle.watch(0, {}));
    xdotool({"mousemove_relative", "--", "2", "0"});
    QTest::qWait(1500);
    EXPECT_EQ(reached, 2);
}

} // namespace
} // namespace brelwick
