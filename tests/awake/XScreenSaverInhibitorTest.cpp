#include "platform/linux/XScreenSaverInhibitor.h"
#include "Eventually.h"
#include "platform/linux/LinuxPowerAssertions.h"
#include "platform/linux/X11Connection.h"

#include <QTest>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

using namespace brelwick;
using namespace brelwick::test;
using Type = PowerAssertions::Type;

namespace {

const QString kWhy = QStringLiteral("brelwick: 작업 유지");

int saverState(Display* display) {
    XScreenSaverInfo info{};
    XScreenSaverQueryInfo(display, DefaultRootWindow(display), &info);
    return info.state;
}

// The display is this test's own: its screen-saver timer is changed here, and no other
// client resets the server's idle time meanwhile.
TEST(XScreenSaverFallback, SuspendsTheServersScreenSaverWhileHeld) {
    X11Connection* x11 = X11Connection::get();
    ASSERT_NE(x11, nullptr);
    Display* observer = XOpenDisplay(nullptr);
    ASSERT_NE(observer, nullptr);
    // Blank after one idle second, so the effect shows within the test.
    XSetScreenSaver(observer, 1, 0, DontPreferBlanking, AllowExposures);
    XSync(observer, False);

    auto* x = new XScreenSaverInhibitor(x11);
    ASSERT_TRUE(x->isAvailable());
    LinuxPowerAssertions assertions({}, {{x}});
    const auto id = assertions.create(Type::PreventUserIdleDisplaySleep, kWhy);
    ASSERT_TRUE(id);
    EXPECT_FALSE(assertions.create(Type::PreventUserIdleSystemSleep, kWhy));

    // Twice the timeout: without the suspend the saver would be on by now.
    QTest::qWait(2000);
    EXPECT_EQ(saverState(observer), ScreenSaverOff);

    assertions.release(*id);
    EXPECT_TRUE(eventually([&] { return saverState(observer) == ScreenSaverOn; }));
    XCloseDisplay(observer);
}

TEST(XScreenSaverFallback, UnavailableWithoutAnXConnection) {
    XScreenSaverInhibitor x(nullptr);
    EXPECT_FALSE(x.isAvailable());
    LinuxPowerAssertions assertions({}, {{new XScreenSaverInhibitor(nullptr)}});
    EXPECT_FALSE(assertions.create(Type::PreventUserIdleDisplaySleep, kWhy));
}

} // namespace
