// The lock on a real X server against another real client that holds the keyboard or the
// pointer as the lock rises.
#include "LockControllerFixture.h"
#include "lock/LockTexts.h"
#include "platform/linux/QtInputGrab.h"
#include "support/OtherXClient.h"

#include <QProcess>
#include <QTest>

namespace brelwick::test {
namespace {

std::string shown(const LockController& c) {
    return c.message()->text().toStdString();
}
const std::string kNotCaptured = LockTexts::inputNotCaptured.toStdString();

class LockGrabX11 : public LockControllerFixture {
protected:
    ~LockGrabX11() override { controller.reset(); } // it gives back the grabs of `grabs`

    LockController& lockOverX() {
        controller = std::make_unique<LockController>(LockServices{clock, app, frontmost, grabs,
                                                                   obscured, power, biometrics,
                                                                   passwords, prefs, look},
                                                      std::nullopt);
        controller->onUnlock = [this] { ++unlocks; };
        controller->lock();
        return *controller;
    }

    QtInputGrab grabs;
    OtherXClient holder; // the other program
    OtherXClient probe;  // asks the server who holds what
};

TEST_F(LockGrabX11, UntilTheKeyboardIsOursTheLockOffersNoFieldAndSaysWhy) {
    ASSERT_EQ(holder.grabKeyboard(), XCB_GRAB_STATUS_SUCCESS);
    auto& c = lockOverX();
    EXPECT_FALSE(c.field()->isVisible());
    EXPECT_EQ(shown(c), kNotCaptured);
    QTest::qWait(200); // many tries later, still held elsewhere
    EXPECT_FALSE(c.field()->isVisible());
    EXPECT_EQ(shown(c), kNotCaptured);

    holder.ungrab();
    ASSERT_TRUE(eventually([&] { return c.field()->isVisible(); }));
    EXPECT_TRUE(probe.keyboardTaken());
    EXPECT_NE(shown(c), kNotCaptured);
    // The field has the focus: what is typed now lands in it.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"type", "--delay", "15", "abc"}), 0);
    EXPECT_TRUE(eventually([&] { return c.field()->text() == u"abc"; }))
        << c.field()->text().toStdString();
}

TEST_F(LockGrabX11, APointerHeldElsewhereIsTakenOnceItIsLetGo) {
    ASSERT_EQ(holder.grabPointer(), XCB_GRAB_STATUS_SUCCESS);
    auto& c = lockOverX();
    // The keyboard is ours at once, so the lock is ready; the pointer is not yet.
    EXPECT_TRUE(probe.keyboardTaken());
    EXPECT_TRUE(c.field()->isVisible());
    EXPECT_FALSE(grabs.held());

    holder.ungrab();
    EXPECT_TRUE(eventually([&] { return probe.pointerTaken(); }));
    EXPECT_TRUE(grabs.held());
}

} // namespace
} // namespace brelwick::test
