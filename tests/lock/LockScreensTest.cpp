#include "LockControllerFixture.h"
#include "lock/LockPrompt.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace brelwick::test {
namespace {

// The lock's windows against the screens and the other clients of the X server.
using LockScreensTest = LockControllerFixture;

TEST_F(LockScreensTest, SeveralScreenSignalsRebuildOnceKeepingTheTextAndResettingTheMessage) {
    auto& c = make();
    c.lock();
    const auto before = c.windows();
    const auto watchedBefore = obscured.watched.size();
    c.field()->setText(QStringLiteral("half typ"));
    type(QStringLiteral("wrong"));
    c.field()->setText(QStringLiteral("half typ"));
    ASSERT_EQ(message(), LockPrompt::prompt());

    QScreen* screen = QGuiApplication::primaryScreen();
    Q_EMIT qGuiApp->primaryScreenChanged(screen);
    Q_EMIT screen->geometryChanged(screen->geometry());
    Q_EMIT screen->geometryChanged(screen->geometry());
    EXPECT_EQ(c.windows(), before); // nothing yet: one turn of the event loop later
    QCoreApplication::processEvents();

    EXPECT_NE(c.windows(), before);
    EXPECT_EQ(obscured.watched.size(), watchedBefore * 2); // exactly one rebuild
    EXPECT_EQ(c.field()->text(), QStringLiteral("half typ"));
    EXPECT_EQ(message(), QStringLiteral("brelwick 암호를 입력하세요"));
    EXPECT_EQ(c.failures(), 1);
    EXPECT_TRUE(c.keyWindow()->isAncestorOf(c.field()));
    EXPECT_EQ(input.window, c.keyWindow()->windowHandle());

    type(kRightPassword);
    Q_EMIT screen->geometryChanged(screen->geometry());
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.windows().isEmpty()); // no longer observed once unlocked
}

TEST_F(LockScreensTest, AScreenChangeCancelsAPendingFingerprintRequest) {
    prefs.setFingerprintUnlock(true);
    biometrics.isAvailable = true;
    auto& c = make();
    c.lock();
    c.tryFingerprint();
    ASSERT_TRUE(c.bioBusy());
    c.screensChanged();
    EXPECT_FALSE(c.bioBusy());
    EXPECT_EQ(biometrics.invalidations, 1);
    for (LockWindow* w : c.windows())
        EXPECT_EQ(w->raisePolicy(), LockWindow::Raise::overAll);
}

TEST_F(LockScreensTest, AGrabHeldElsewhereIsRetriedUntilItIsOurs) {
    input.refuse = true;
    auto& c = make();
    c.lock();
    EXPECT_TRUE(c.isLocked());
    EXPECT_FALSE(input.held());
    const int attempts = input.attempts;
    input.refuse = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return input.held(); }, 5000));
    EXPECT_GT(input.attempts, attempts);
}

TEST_F(LockScreensTest, TheDebugOverlayStaysBelowAndTakesNoInput) {
    auto& c = make();
    c.setDebugOverlay(true);
    c.lock();
    EXPECT_EQ(input.attempts, 0);
    for (LockWindow* w : c.windows()) {
        EXPECT_EQ(w->raisePolicy(), LockWindow::Raise::never);
        EXPECT_FALSE(w->keepsOnTop());
        EXPECT_FALSE(w->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnBottomHint));
    }
}

TEST_F(LockScreensTest, KeysReachingAWindowWithoutTheFieldLandInTheField) {
    auto& c = make();
    c.lock();
    LockWindow* before = c.keyWindow();
    c.screensChanged(); // `before` is being replaced, and keys may still be on their way to it
    ASSERT_NE(c.keyWindow(), before);
    QTest::keyClicks(before, QStringLiteral("abc"));
    EXPECT_EQ(c.field()->text(), QStringLiteral("abc"));
    QTest::keyClick(before, Qt::Key_Return);
    settle();
    EXPECT_EQ(c.failures(), 1); // submitted once, not again on its way back up
}

TEST_F(LockScreensTest, ObscuredNoticesRestackOncePerTurnAndOnlyOverOthersWindows) {
    auto& c = make();
    c.lock();
    QCoreApplication::processEvents();
    obscured.raises.clear();
    const quint64 first = c.windows().first()->internalWinId();

    // Our own windows covering each other (mirrored screens) restack nothing.
    for (int i = 0; i < 100; ++i)
        obscured.report(first, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(obscured.raises.isEmpty());

    // A flood from another client's window: one restack, ours in one order, the field's
    // window on top.
    for (int i = 0; i < 1000; ++i)
        obscured.report(first);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(obscured.raises.size(), 1);
    EXPECT_EQ(obscured.raises.first().size(), c.windows().size());
    EXPECT_EQ(obscured.raises.first().last(), c.keyWindow()->internalWinId());

    // A window risen again right after waits for the gap, then is covered again.
    obscured.report(first);
    QCoreApplication::processEvents();
    EXPECT_EQ(obscured.raises.size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return obscured.raises.size() == 2; }, 2000));
}

TEST_F(LockScreensTest, WhatOtherClientsUndoIsPutBackWhenTheServerReportsIt) {
    auto& c = make();
    c.lock();
    QCoreApplication::processEvents();
    LockWindow* window = c.windows().first();
    const quint64 id = window->internalWinId();
    const QRect home = window->nativeGeometry();
    using Kind = ObscuredWindows::Notice::Kind;
    const struct {
        const char* name;
        ObscuredWindows::Notice notice;
        bool restored;
        bool regrabbed;
    } cases[] = {
        {"unmapped", {Kind::unmapped, id, {}}, true, true},
        {"moved", {Kind::configured, id, home.translated(300, 200)}, true, true},
        {"shrunk", {Kind::configured, id, QRect(home.topLeft(), QSize(10, 10))}, true, true},
        {"grab broken", {Kind::ungrabbed, id, {}}, false, true},
        {"restacked in place", {Kind::configured, id, home}, false, false},
        {"not one of ours", {Kind::unmapped, id + 4242, {}}, false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        obscured.restored.clear();
        obscured.placed.clear();
        const int attempts = input.attempts;
        // The server lets go of the grab along with an unmapped window, without a word.
        input.window = nullptr;
        // However many notices one turn brings, they are answered once.
        for (int i = 0; i < 50; ++i)
            obscured.tell(row.notice);
        QCoreApplication::processEvents();
        // Sizes first: Qt 6.4 compares two empty lists through a null pointer.
        ASSERT_EQ(obscured.restored.size(), row.restored ? 1 : 0);
        if (row.restored) {
            EXPECT_EQ(obscured.restored.first(), id);
            EXPECT_EQ(obscured.placed.value(id), home);
        }
        EXPECT_EQ(input.attempts - attempts, row.regrabbed ? 1 : 0);
        input.window = window->windowHandle(); // as if held all along
    }
}

TEST_F(LockScreensTest, AnotherWindowMovingLeadsToOneLookAtTheStacking) {
    auto& c = make();
    c.lock();
    // Screens side by side: each window hears for itself, every other window's moves
    // would only cost wakeups.
    EXPECT_FALSE(obscured.stacking);
    QCoreApplication::processEvents();
    obscured.raises.clear();

    obscured.covered = true;
    for (int i = 0; i < 100; ++i)
        obscured.tell({ObscuredWindows::Notice::Kind::stacking, 777, {}});
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(obscured.raises.size(), 1);
    EXPECT_EQ(obscured.raises.first().last(), c.keyWindow()->internalWinId());
}

TEST_F(LockScreensTest, TheCaretRestsWhileNoKeyComesAndBlinksAgainOnTheNext) {
    QStyleHints* hints = QGuiApplication::styleHints();
    const int blink = hints->cursorFlashTime();
    ASSERT_GT(blink, 0);
    LockScreens screens({app, input, obscured});
    QLineEdit field;
    screens.setFocusTarget(&field);
    screens.setCaretRest(50);
    screens.cover();
    EXPECT_EQ(hints->cursorFlashTime(), blink);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hints->cursorFlashTime() == 0; }, 2000));
    QTest::keyClick(&field, Qt::Key_A);
    EXPECT_EQ(hints->cursorFlashTime(), blink);
    EXPECT_EQ(field.text(), QStringLiteral("a"));

    // Lifting the lock gives the application its blink back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hints->cursorFlashTime() == 0; }, 2000));
    screens.clear();
    EXPECT_EQ(hints->cursorFlashTime(), blink);
    QTest::qWait(100);
    EXPECT_EQ(hints->cursorFlashTime(), blink);
}

TEST_F(LockScreensTest, AWindowThatTakesTheFocusGivesItBack) {
    auto& c = make();
    c.lock();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.keyWindow()));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(QTest::qWaitForWindowActive(c.keyWindow()));
    EXPECT_EQ(QApplication::focusWidget(), c.field());
}

} // namespace
} // namespace brelwick::test
