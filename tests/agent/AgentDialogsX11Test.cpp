// The agent's own dialogs, alerts and menus when a lock rises over them, with the real
// dialogs (their nested event loops) and the real keyboard grab on the test's X display.
// A second thread plays the person at the keyboard and the desktop: it types through the
// X server and posts what a click, a hot key or the idle tick would do to the event loop
// that runs at that moment, nested or not, as they arrive in the running agent.
#include "AgentFixture.h"
#include "lock/LockWindow.h"
#include "platform/linux/QtAlerts.h"
#include "platform/linux/QtInputGrab.h"
#include "settings/LockPane.h"
#include "settings/PasswordEntryDialog.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutField.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace brelwick::test {
namespace {

const QString kOwner = QStringLiteral("owner-pass-1");

/// What the main thread shows of itself, sampled by a timer that fires in whichever event
/// loop runs, a dialog's included.
struct Seen {
    std::atomic<int> dialogs{0};
    std::atomic<int> alerts{0};
    std::atomic<int> popups{0};
    std::atomic<bool> locked{false};
    std::atomic<qint64> failures{0};
    std::atomic<bool> recording{false};
    std::atomic<bool> settingsShown{false};
    std::atomic<quint64> modalWindow{0};
    std::atomic<quint64> samples{0};
    // Sticky: the most dialogs at once, and anything of ours but the lock shown over it.
    std::atomic<int> mostDialogs{0};
    std::atomic<bool> shownOverLock{false};
};

class AgentDialogsX11 : public AgentFixture {
protected:
    AgentDialogsX11() {
        alertsOverride = &realAlerts;
        entryOverride = &realEntry;
        inputOverride = &realGrab;
        probe.setInterval(20);
        QObject::connect(&probe, &QTimer::timeout, [this] { sample(); });
        probe.start();
    }

    ~AgentDialogsX11() override {
        // The lock gives its grab back while the grab still exists.
        probe.stop();
        agent.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void sample() {
        int dialogs = 0, boxes = 0, popups = 0;
        bool other = false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (qobject_cast<QDialog*>(w))
                ++dialogs;
            if (qobject_cast<QMessageBox*>(w))
                ++boxes;
            if (w->windowType() == Qt::Popup)
                ++popups;
            if (!qobject_cast<LockWindow*>(w))
                other = true;
        }
        const bool locked = agent && agent->controller().isLocked();
        seen.dialogs = dialogs;
        seen.alerts = boxes;
        seen.popups = popups;
        seen.locked = locked;
        seen.failures = agent ? agent->controller().failures() : 0;
        seen.recording = lockRecorder.recording();
        seen.settingsShown = agent && agent->settings() && agent->settings()->window()->isVisible();
        QWidget* modal = QApplication::activeModalWidget();
        seen.modalWindow = modal ? quint64(modal->winId()) : 0;
        if (dialogs > seen.mostDialogs)
            seen.mostDialogs = dialogs;
        if (locked && other)
            seen.shownOverLock = true;
        ++seen.samples;
    }

    LockPane* lockPane() {
        agent->settings()->select(Tab::lock);
        return qobject_cast<LockPane*>(agent->settings()->pane());
    }

    /// Runs the person's part on its own thread while this thread runs the event loop;
    /// what went wrong there, empty when nothing did.
    std::string play(const std::function<void()>& part) {
        std::atomic<bool> done{false};
        std::thread person([&] {
            part();
            tidyUp();
            done = true;
        });
        const bool ended = QTest::qWaitFor([&] { return done.load(); }, 120000);
        person.join();
        EXPECT_TRUE(ended);
        std::lock_guard<std::mutex> hold(mutex);
        return problems;
    }

    // On the person's thread.

    void fail(const std::string& what) {
        std::lock_guard<std::mutex> hold(mutex);
        problems += what + "\n";
    }

    /// Hands work to the main thread's running event loop, as an X event would come.
    void post(std::function<void()> work) {
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    }

    /// Polls what the main thread shows; a bound, not a timing.
    bool waitFor(const std::function<bool()>& condition, int seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return condition();
    }

    /// Everything posted so far has run and been sampled since.
    void settle() {
        auto reached = std::make_shared<std::atomic<bool>>(false);
        post([reached] { *reached = true; });
        waitFor([&] { return reached->load(); });
        const quint64 after = seen.samples + 2;
        waitFor([&] { return seen.samples >= after; });
    }

    void xdotool(const std::string& args) {
        if (std::system(("xdotool " + args).c_str()) != 0)
            fail("xdotool " + args);
    }

    /// Keys into the modal window, focused as a window manager would focus it.
    void typeIntoDialog(const std::string& keys) {
        if (const quint64 id = seen.modalWindow)
            xdotool("windowfocus --sync " + std::to_string(id));
        xdotool(keys);
    }

    void openChangeDialog() {
        post([this] { lockPane()->changeButton()->click(); });
        if (!waitFor([this] { return seen.dialogs == 1; }))
            fail("no change-password dialog");
    }

    void lockByHotKey() {
        post([this] { agent->lockNow(); });
        if (!waitFor([this] { return seen.locked.load(); }))
            fail("no lock");
    }

    /// Whatever the outcome, nothing of the test stays open or nested.
    void tidyUp() {
        for (int round = 0; round < 50 && (seen.dialogs > 0 || seen.popups > 0); ++round) {
            post([] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (!w->isVisible())
                        continue;
                    if (auto* d = qobject_cast<QDialog*>(w))
                        d->reject();
                    else if (w->windowType() == Qt::Popup)
                        w->close();
                }
            });
            settle();
        }
    }

    QtAlerts realAlerts;
    PasswordEntryDialog realEntry;
    QtInputGrab realGrab;
    QTimer probe;
    Seen seen;
    std::mutex mutex;
    std::string problems;
};

class OwnerOverWhatWasLeftOpen;

struct Left {
    const char* name;
    /// On the person's thread: leaves something of ours open, the settings on screen.
    void (*open)(OwnerOverWhatWasLeftOpen& t);
};

class OwnerOverWhatWasLeftOpen : public AgentDialogsX11,
                                 public ::testing::WithParamInterface<Left> {
public:
    // What the cases below do with the agent and the person.
    using AgentDialogsX11::fail;
    using AgentDialogsX11::lockPane;
    using AgentDialogsX11::openChangeDialog;
    using AgentDialogsX11::post;
    using AgentDialogsX11::seen;
    using AgentDialogsX11::typeIntoDialog;
    using AgentDialogsX11::waitFor;
    Agent& running() { return *agent; }
};

const Left kLeftOpen[] = {
    {"ChangeDialogHalfTyped",
     [](OwnerOverWhatWasLeftOpen& t) {
         t.openChangeDialog();
         t.typeIntoDialog("type --delay 20 new-secret");
     }},
    {"RefusalAlert",
     [](OwnerOverWhatWasLeftOpen& t) {
         t.openChangeDialog();
         t.typeIntoDialog("type --delay 20 abc");
         t.typeIntoDialog("key Tab type --delay 20 abc");
         t.typeIntoDialog("key Return");
         if (!t.waitFor([&t] { return t.seen.alerts == 1; }))
             t.fail("no refusal alert");
     }},
    {"AboutBox",
     [](OwnerOverWhatWasLeftOpen& t) {
         t.post([&t] {
             QMenuBar* bar = t.running().settings()->window()->menuBar();
             bar->actions().constFirst()->menu()->actions().constFirst()->trigger();
         });
         if (!t.waitFor([&t] { return t.seen.alerts == 1; }))
             t.fail("no about box");
     }},
    {"StatusMenu",
     [](OwnerOverWhatWasLeftOpen& t) {
         t.post([&t] { t.running().statusIcon()->showMenu(); });
         if (!t.waitFor([&t] { return t.seen.popups > 0; }))
             t.fail("no status menu");
     }},
    {"SettingsMenu",
     [](OwnerOverWhatWasLeftOpen& t) {
         t.post([&t] {
             QMenuBar* bar = t.running().settings()->window()->menuBar();
             bar->setActiveAction(bar->actions().constFirst());
         });
         if (!t.waitFor([&t] { return t.seen.popups > 0; }))
             t.fail("no settings window menu");
     }},
    {"ShortcutRecording",
     [](OwnerOverWhatWasLeftOpen& t) {
         t.post([&t] { t.lockPane()->shortcutField()->recordButton()->click(); });
         if (!t.waitFor([&t] { return t.seen.recording.load(); }))
             t.fail("no recording");
     }},
};

// The owner comes back to a lock raised over something of ours left open: the first try
// of the right password lifts it, and what was left open changed nothing and stays shut.
TEST_P(OwnerOverWhatWasLeftOpen, TheFirstTryLiftsTheLock) {
    passwords.save(kOwner);
    make().launch(false);
    ASSERT_TRUE(eventually([this] { return seen.settingsShown.load(); }));
    const std::optional<Shortcut> lockKeyBefore = prefs.lockKey();

    const std::string problems = play([this] {
        GetParam().open(*this);
        lockByHotKey();
        xdotool("type --delay 20 " + kOwner.toStdString());
        xdotool("key Return");
        if (!waitFor([this] { return !seen.locked; }))
            fail("the owner's password did not lift the lock");
        settle();
        if (seen.dialogs > 0 || seen.popups > 0)
            fail("something of ours came back after the unlock");
    });
    EXPECT_EQ(problems, "");
    EXPECT_FALSE(seen.shownOverLock) << "a window of ours was on screen during the lock";
    EXPECT_FALSE(agent->controller().isLocked());
    EXPECT_TRUE(passwords.verify(kOwner));
    EXPECT_FALSE(passwords.verify(QStringLiteral("new-secret")));
    EXPECT_EQ(prefs.lockKey(), lockKeyBefore);
    EXPECT_FALSE(lockRecorder.recording());
    EXPECT_TRUE(agent->settings()->window()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Left, OwnerOverWhatWasLeftOpen, ::testing::ValuesIn(kLeftOpen),
                         [](const auto& info) { return std::string(info.param.name); });

// Someone at the owner's keyboard types a password of their own twice, blind, into the
// change dialog the lock rose over, then once more on the lock: it neither unlocks nor
// replaces the owner's password.
TEST_F(AgentDialogsX11, AStrangersPasswordChangesNothing) {
    passwords.save(kOwner);
    make().launch(false);
    ASSERT_TRUE(eventually([this] { return seen.settingsShown.load(); }));

    const std::string problems = play([this] {
        openChangeDialog();
        lockByHotKey();
        xdotool("type --delay 20 intruder-99");
        xdotool("key Tab");
        xdotool("type --delay 20 intruder-99");
        xdotool("key Return");
        settle();
        xdotool("type --delay 20 intruder-99");
        xdotool("key Return");
        // Either both tries were refused, or the lock went.
        waitFor([this] { return seen.failures >= 2 || !seen.locked; });
        settle();
        if (seen.dialogs > 0)
            fail("a dialog opened during the lock");
    });
    EXPECT_EQ(problems, "");
    EXPECT_FALSE(seen.shownOverLock) << "a window of ours was on screen during the lock";
    EXPECT_TRUE(agent->controller().isLocked());
    EXPECT_TRUE(passwords.verify(kOwner));
    EXPECT_FALSE(passwords.verify(QStringLiteral("intruder-99")));
}

// Without a password the triggers that would lock ask for one instead; while the first
// start's dialog waits they fire again and again, and say nothing more.
TEST_F(AgentDialogsX11, OnePasswordDialogAtATime) {
    prefs.setClickAction(int(ClickAction::lock));
    make();

    const std::string problems = play([this] {
        post([this] { agent->launch(false); });
        if (!waitFor([this] { return seen.dialogs == 1; }))
            fail("no first-start dialog");
        post([this] { agent->lockNow(); });       // the hot key
        post([this] { agent->statusClicked(); }); // a click on the icon
        post([this] { agent->lockNow(); });       // the idle time, five minutes later
        settle();
        if (seen.mostDialogs != 1)
            fail("dialogs at once: " + std::to_string(seen.mostDialogs));
        // The one dialog still takes the password, and the settings follow.
        typeIntoDialog("type --delay 20 first-pass");
        typeIntoDialog("key Tab type --delay 20 first-pass");
        typeIntoDialog("key Return");
        if (!waitFor([this] { return seen.settingsShown.load(); }))
            fail("no settings after the first password");
    });
    EXPECT_EQ(problems, "");
    EXPECT_EQ(seen.mostDialogs, 1);
    EXPECT_TRUE(passwords.verify(QStringLiteral("first-pass")));
    EXPECT_FALSE(agent->controller().isLocked());
    EXPECT_EQ(app.terminations, 0);
}

} // namespace
} // namespace brelwick::test
