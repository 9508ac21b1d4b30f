/*
 * Checks the agent from launch to quit: the first password, the power assertions derived from its
 * state, locking and unlocking, the settings window around a lock, and the tray icon. launched()
 * starts an agent that already has a password, while make().launch() starts one with whatever the
 * test has saved, possibly none. Effects are read from the fixture's fakes and the log, whose
 * entries add up over a test, so a test clears them where it wants to count from a certain point.
 */
#include "AgentFixture.h"
#include "lock/LockWindow.h"
#include "settings/SettingsWindowController.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace brelwick::test {
namespace {

using Type = PowerAssertions::Type;

class AgentTest : public AgentFixture {};

TEST_F(AgentTest, RefreshDerivesTheAssertions) {
    struct Case {
        int idle;
        bool active;
        bool suppress;
        bool locked;
        int system;
        int display;
    };
    // An idle limit or a lock holds both assertions. Keep-awake alone holds the system one, and
    // suppressing the screen saver adds the display one, but only on top of keep-awake: the first
    // row has suppress set and holds nothing.
    const Case cases[] = {
        {0, false, true, false, 0, 0}, {5, false, false, false, 1, 1},
        {0, true, false, false, 1, 0}, {0, true, true, false, 1, 1},
        {0, false, false, true, 1, 1},
    };
    launched();
    for (const Case& c : cases) {
        // Keep-awake from the row before would still hold the system assertion, so each row starts
        // from off.
        agent->stopAwake(false);
        prefs.setIdleMinutes(c.idle);
        prefs.setSuppressScreenSaver(c.suppress);
        if (c.active)
            agent->awakeFor(0);
        if (c.locked)
            agent->lockNow();
        // Called directly because the agent follows a changed preference one turn of the event
        // loop later, and no turn is run here.
        agent->refresh();
        const auto desc = testing::Message() << c.idle << c.active << c.suppress << c.locked;
        EXPECT_EQ(bool(agent->power().sys()), c.system == 1) << desc;
        EXPECT_EQ(bool(agent->power().disp()), c.display == 1) << desc;
        if (c.locked)
            unlockWith(kAgentPassword);
    }
}

TEST_F(AgentTest, PreferenceChangesRefreshOneTurnLater) {
    prefs.setIdleMinutes(0);
    launched();
    EXPECT_FALSE(agent->power().sys());
    prefs.setIdleMinutes(3);
    // The setter has returned but the refresh has not run yet; processEvents() below gives it its
    // turn.
    EXPECT_FALSE(agent->power().sys());
    QCoreApplication::processEvents();
    EXPECT_TRUE(agent->power().sys());
}

TEST_F(AgentTest, LaunchByTheUserOpensTheSettings) {
    launched(false);
    ASSERT_TRUE(agent->settings());
    EXPECT_TRUE(agent->settings()->window()->isVisible());
    EXPECT_TRUE(entry.modes.isEmpty());
    EXPECT_TRUE(logLines().contains(QStringLiteral("시작 (로그인 항목: false)")));
}

TEST_F(AgentTest, LaunchAsLoginItemWithAPasswordOpensNothing) {
    launched(true);
    EXPECT_FALSE(agent->settings());
    EXPECT_TRUE(entry.modes.isEmpty());
    EXPECT_TRUE(logLines().contains(QStringLiteral("시작 (로그인 항목: true)")));
}

TEST_F(AgentTest, LaunchWithoutAPasswordAsksFirst) {
    for (bool atLogin : {false, true}) {
        agent.reset();
        // The fixture's password would otherwise let the launch pass without asking. In the second
        // round this removes the one saved by the first.
        QFile::remove(passwords.fileURL());
        entry.modes.clear();
        entry.then(PasswordEntry::Answer{QStringLiteral("비밀번호"), QStringLiteral("비밀번호")});
        make().launch(atLogin);
        EXPECT_EQ(entry.modes, QList<bool>{true});
        EXPECT_TRUE(passwords.verify(QStringLiteral("비밀번호")));
        // A login launch normally opens no window. One that had to ask for a password opens the
        // settings like a launch by the user.
        ASSERT_TRUE(agent->settings()) << atLogin;
        EXPECT_TRUE(agent->settings()->window()->isVisible());
    }
}

TEST_F(AgentTest, CancelledFirstPasswordQuits) {
    // No answer was queued with entry.then(), so the dialog comes back as cancelled. The fake
    // application only counts the request to quit, which leaves the agent there to be looked at.
    make().launch(false);
    EXPECT_EQ(app.terminations, 1);
    EXPECT_FALSE(agent->settings());
}

TEST_F(AgentTest, AwakeOnLaunchStartsTheDefaultDuration) {
    prefs.setAwakeOnLaunch(true);
    prefs.setAwakeMinutes(60);
    launched();
    EXPECT_TRUE(awake.active());
    EXPECT_EQ(awake.chosen, 60);
    EXPECT_EQ(notes.posted.last(),
              QStringLiteral("깨어 있기 켜짐 | 1시간 동안 컴퓨터가 잠들지 않아요."));
}

TEST_F(AgentTest, LockAndWelcomeBack) {
    struct Case {
        double seconds;
        QString posted;
    };
    // Below a minute nothing is posted. Above it the time is cut to whole minutes: 2 * 3600 + 3 *
    // 60 + 50 is 7430 seconds, or 123 full minutes, shown as 2 hours 3 minutes, with the last 50
    // seconds dropped.
    const Case cases[] = {
        {59, {}},
        {61, QStringLiteral("다시 오셨네요 | 1분 동안 잠긴 척하며 작업을 이어 갔어요.")},
        {2 * 3600 + 3 * 60 + 50,
         QStringLiteral("다시 오셨네요 | 2시간 3분 동안 잠긴 척하며 작업을 이어 갔어요.")},
    };
    launched();
    for (const Case& c : cases) {
        notes.posted.clear();
        agent->lockNow();
        ASSERT_TRUE(agent->controller().isLocked());
        clock.advance(c.seconds);
        unlockWith(kAgentPassword);
        ASSERT_FALSE(agent->controller().isLocked());
        // Joining the list covers both kinds of row: nothing posted gives an empty string, and a
        // second notification would lengthen the text and fail.
        EXPECT_EQ(notes.posted.join(QString()), c.posted) << c.seconds;
    }
    const QStringList lines = logLines();
    // count() compares whole lines, so the unlock lines, which begin with the same word, are not
    // counted as locks.
    EXPECT_EQ(lines.count(QStringLiteral("잠금")), 3);
    EXPECT_EQ(lines.count(QStringLiteral("잠금 해제")), 3);
}

TEST_F(AgentTest, LockWithoutAPasswordAsksAndDoesNotLock) {
    make().launch(true);
    // The launch without a password has already asked once and was cancelled. Clearing the list
    // leaves only the question that lockNow() asks.
    entry.modes.clear();
    entry.then(PasswordEntry::Answer{QStringLiteral("abcd"), QStringLiteral("abcd")});
    agent->lockNow();
    EXPECT_EQ(entry.modes, QList<bool>{true});
    // The new password is saved, but the request that led to it does not go on to lock; the user
    // has to ask again.
    EXPECT_FALSE(agent->controller().isLocked());
}

TEST_F(AgentTest, LockHidesTheSettingsAndUnlockBringsThemBackUnfocused) {
    launched(false);
    QMainWindow* window = agent->settings()->window();
    agent->lockNow();
    EXPECT_FALSE(window->isVisible());
    // Asking for the settings during the lock must not show them over it.
    agent->openSettings();
    EXPECT_FALSE(window->isVisible());
    unlockWith(kAgentPassword);
    EXPECT_TRUE(window->isVisible());

    // A window that was open is brought back after the unlock. One closed before the lock has to
    // stay closed, which this second round checks.
    window->close();
    QCoreApplication::processEvents();
    agent->lockNow();
    unlockWith(kAgentPassword);
    EXPECT_FALSE(window->isVisible());
}

// A second start or the menu's "설정…" during a lock shows nothing then, and the window
// after the unlock, whether it was never opened (a login start) or closed before the lock.
TEST_F(AgentTest, SettingsAskedForDuringALockComeAfterTheUnlock) {
    for (const bool openedBefore : {false, true}) {
        SCOPED_TRACE(openedBefore);
        agent.reset();
        passwords.save(kAgentPassword);
        // Launched as a login item so that no window opens by itself; only the test decides
        // whether one existed before the lock.
        make().launch(true);
        if (openedBefore) {
            agent->openSettings();
            agent->settings()->window()->close();
        }
        agent->lockNow();
        agent->openSettings();
        // In the round where the window was never opened, settings() may still be null, which
        // counts as not shown.
        EXPECT_TRUE(!agent->settings() || !agent->settings()->window()->isVisible());
        unlockWith(kAgentPassword);
        ASSERT_NE(agent->settings(), nullptr);
        EXPECT_TRUE(agent->settings()->window()->isVisible());
    }
}

// Over the lock nothing of ours opens to take its keys: not the battery refusal of the
// keep-awake hot key, the about box, the password dialog or the status menu.
TEST_F(AgentTest, NothingOpensOverTheLock) {
    launched(false);
    QMenuBar* bar = agent->settings()->window()->menuBar();
    // Takes the first entry of the first menu while the window is still open. Triggering the
    // action later needs no visible menu, so the lock hiding the window does not keep the request
    // from being made.
    QAction* about = bar->actions().constFirst()->menu()->actions().constFirst();
    // With the guard on and the battery low, a start of keep-awake is refused with an alert, which
    // is what toggleAwake() below would bring up if there were no lock.
    prefs.setStopOnLowBattery(true);
    setLowBattery(true);
    agent->lockNow();
    agent->toggleAwake();
    about->trigger();
    agent->changePassword();
    agent->statusClicked();
    EXPECT_EQ(alerts.shown, QStringList{});
    EXPECT_EQ(entry.modes, QList<bool>{});
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(agent->controller().isLocked());
}

TEST_F(AgentTest, ClosingTheHiddenSettingsDuringALockLeavesTheLockOnTop) {
    launched(false);
    QMainWindow* window = agent->settings()->window();
    agent->lockNow();
    window->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(agent->controller().isLocked());
    EXPECT_FALSE(window->isVisible());
    // Without a window the loop below would check nothing and still pass.
    ASSERT_FALSE(agent->controller().windows().isEmpty());
    for (LockWindow* w : agent->controller().windows()) {
        EXPECT_TRUE(w->isVisible());
        // Closing the settings must not lower the lock windows from the policy that keeps them
        // above the rest.
        EXPECT_EQ(w->raisePolicy(), LockWindow::Raise::overAll);
    }
    unlockWith(kAgentPassword);
    EXPECT_FALSE(agent->controller().isLocked());
}

TEST_F(AgentTest, ClickActions) {
    launched();
    prefs.setClickAction(int(ClickAction::awake));
    agent->statusClicked();
    EXPECT_TRUE(awake.active());
    // The action is read at the click, so the change works without a relaunch or a turn of the
    // event loop. Keep-awake is still on here, and the second click must lock instead of switching
    // it off.
    prefs.setClickAction(int(ClickAction::lock));
    agent->statusClicked();
    EXPECT_TRUE(agent->controller().isLocked());
    EXPECT_TRUE(logLines().contains(QStringLiteral("잠금 원인: 아이콘 클릭")));
}

// Nothing asks after the tray: the desktop says when one comes or its colours change.
TEST_F(AgentTest, ATrayThatComesLaterTakesTheIconInItsColour) {
    trays.present = false;
    launched();
    ASSERT_FALSE(agent->statusIcon()->hasTray());
    trays.present = true;
    // Stands for the desktop's announcement. The icon takes its place in the tray within this
    // call, without asking on its own.
    trays.changed();
    ASSERT_TRUE(agent->statusIcon()->hasTray());
    // An icon's cache key changes with its contents, so a different key after the colour change
    // shows that the icon was replaced.
    const qint64 before = agent->statusIcon()->tray()->icon().cacheKey();
    trays.colour = QColor(Qt::white);
    trays.changed();
    EXPECT_NE(agent->statusIcon()->tray()->icon().cacheKey(), before);
}

TEST_F(AgentTest, WebsiteAndQuit) {
    launched();
    agent->openWebsite();
    EXPECT_EQ(links.opened, QList<QUrl>{QUrl(QStringLiteral("https://brelwick.example"))});
    agent->quit();
    EXPECT_EQ(app.terminations, 1);
}

} // namespace
} // namespace brelwick::test
