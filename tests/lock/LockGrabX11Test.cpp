// The lock on a real X server against another real client that holds the keyboard or the
// pointer as the lock rises.
#include "LockControllerFixture.h"
#include "lock/LockTexts.h"
#include "platform/linux/QtInputGrab.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11ObscuredWindows.h"
#include "platform/linux/X11WindowFill.h"
#include "support/OtherXClient.h"
#include "support/ScreenPixel.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brelwick::test {
namespace {

std::string shown(const LockController& c) {
    return c.message()->text().toStdString();
}
const std::string kNotCaptured = LockTexts::inputNotCaptured.toStdString();

class LockGrabX11 : public LockControllerFixture {
protected:
    ~LockGrabX11() override { controller.reset(); } // it gives back the grabs of `grabs`

    LockController& lockOverX(ObscuredWindows* server = nullptr, WindowFill* windowFill = nullptr,
                              const LockLook* withLook = nullptr) {
        controller = std::make_unique<LockController>(
            LockServices{clock, app, frontmost, grabs, server ? *server : obscured,
                         windowFill ? *windowFill : fill, power, biometrics, passwords, prefs,
                         withLook ? *withLook : look},
            std::nullopt);
        controller->onUnlock = [this] { ++unlocks; };
        controller->lock();
        return *controller;
    }

    QtInputGrab grabs;
    OtherXClient holder;                      // the other program
    OtherXClient probe;                       // asks the server who holds what
    std::optional<X11ObscuredWindows> server; // the real one, where the stacking matters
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

// Another program's window that stays above all (override-redirect, as a screen keyboard or
// a notification is) ends below every lock window, also when it raises itself again.
TEST_F(LockGrabX11, TheLockWindowsStandAboveAnotherProgramsWindow) {
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    const xcb_window_t theirs = xcb_generate_id(other);
    const quint32 overrideRedirect = 1;
    xcb_create_window(other, XCB_COPY_FROM_PARENT, theirs, screen->root, 0, 0,
                      screen->width_in_pixels, screen->height_in_pixels, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      &overrideRedirect);
    xcb_map_window(other, theirs);
    const auto sync = [&] {
        std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    };
    sync();

    auto& c = lockOverX(&server.emplace());
    std::vector<xcb_window_t> ours;
    for (LockWindow* w : c.windows())
        ours.push_back(xcb_window_t(w->internalWinId()));
    // The root's children, bottom first: every lock window comes after the other's.
    const auto lockAbove = [&] {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(other, xcb_query_tree(other, screen->root), nullptr);
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        int theirsAt = -1, lowestOurs = count;
        for (int i = 0; i < count; ++i) {
            if (children[i] == theirs)
                theirsAt = i;
            else if (std::find(ours.begin(), ours.end(), children[i]) != ours.end())
                lowestOurs = std::min(lowestOurs, i);
        }
        std::free(tree);
        return theirsAt >= 0 && lowestOurs < count && theirsAt < lowestOurs;
    };
    ASSERT_FALSE(ours.empty());
    EXPECT_TRUE(eventually(lockAbove));

    const quint32 above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(other, theirs, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    sync();
    EXPECT_TRUE(eventually(lockAbove));
    xcb_disconnect(other);
}

// The main screen's view is painted only once its picture is there (the server shows the
// picture first), yet always: over the picture, or over the dark screen once the raise
// budget is spent when the picture takes longer.
TEST_F(LockGrabX11, TheFieldIsPaintedOverThePictureOrAfterTheBudgetWithoutIt) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QSize pixels = (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
    QImage green(pixels, QImage::Format_RGB32);
    green.fill(qRgb(20, 170, 40));
    const QString picture = dir.file(QStringLiteral("green.jpg"));
    ASSERT_TRUE(green.save(picture, "JPEG"));
    // A picture that never comes: reading it waits for a writer.
    const QString stuck = dir.file(QStringLiteral("stuck.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(stuck).constData(), 0600), 0);

    X11WindowFill server;
    if (!server.uploadInBands(QSize(1, 1)))
        GTEST_SKIP() << "this server cannot take pictures unconverted";
    const QPoint corner = screen->geometry().topLeft() + QPoint(3, 3);
    const auto pill = [&](const LockController& c) {
        return c.field()->mapToGlobal(c.field()->rect().center());
    };
    const auto isGreen = [](QRgb p) { return qGreen(p) > 120 && qRed(p) < 80 && qBlue(p) < 80; };
    // Lets the decode of the stuck picture go, however often it opens the file: it finds
    // nothing in it. Before the lock goes, whatever the test found.
    struct Release {
        QString fifo;
        ~Release() {
            std::atomic<bool> stop = false;
            std::thread writer([&] {
                while (!stop) {
                    const int fd =
                        ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
            if (done)
                done();
            stop = true;
            writer.join();
        }
        std::function<void()> done;
    };
    // A few rounds: a paint that is lost only now and then shows too.
    for (const QString& path : {picture, stuck, picture, stuck, picture}) {
        Release release{stuck, [this] {
                            controller.reset();
                            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                        }};
        LookOverrides overrides;
        overrides.wallpaperOverride = path;
        const LockLook withPicture(prefs, overrides, LookServices{});
        auto& c = lockOverX(nullptr, &server, &withPicture);
        LockWindow* window = c.keyWindow();
        ASSERT_TRUE(window);
        // The view shows up painted either way, the pill lighter than what is around it.
        ASSERT_TRUE(eventually([&] { return window->updatesEnabled(); })) << path.toStdString();
        ASSERT_TRUE(eventually([&] {
            const QRgb inside = shownOnScreen(pill(c)), around = shownOnScreen(corner);
            return qGray(inside) > qGray(around) + 10;
        })) << path.toStdString();
        EXPECT_EQ(isGreen(shownOnScreen(corner)), path == picture) << path.toStdString();
    }
}

} // namespace
} // namespace brelwick::test
