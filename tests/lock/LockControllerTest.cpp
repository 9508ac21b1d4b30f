/*
 * Takes a LockController through whole locks over fakes: raising the windows, typing passwords,
 * the back-off, fingerprint replies and the lifting. Back-off time is moved by hand on the fake
 * clock, while Qt timers and animations run in real time, so tests wait for those in the event
 * loop. Outcomes are read from the controller, the pill, the shared call log and what the fakes
 * hold or count. make() replaces the fixture's controller, so a reference from an earlier make()
 * is dead afterwards; tests that need another look build a second controller beside it.
 */
#include "LockControllerFixture.h"
#include "PictureFixtures.h"
#include "diag/Diag.h"
#include "lock/LockPrompt.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

namespace brelwick::test {
namespace {

using Assertion = PowerAssertions::Type;

using LockControllerTest = LockControllerFixture;

TEST_F(LockControllerTest, RaisingCoversEveryScreenAndHoldsWhatTheLockNeeds) {
    auto& c = make();
    c.lock();
    ASSERT_TRUE(c.isLocked());
    const auto screens = QGuiApplication::screens();
    ASSERT_EQ(c.windows().size(), screens.size());
    // Windows and screens are compared by index, so windows() has to keep the order of
    // QGuiApplication::screens().
    for (int i = 0; i < screens.size(); ++i) {
        EXPECT_EQ(c.windows()[i]->lockScreen(), screens[i]);
        EXPECT_EQ(c.windows()[i]->geometry(), screens[i]->geometry());
        EXPECT_TRUE(c.windows()[i]->isVisible());
        EXPECT_EQ(c.windows()[i]->raisePolicy(), LockWindow::Raise::overAll);
        const auto flags = c.windows()[i]->windowFlags();
        // On X11 this flag keeps the window manager from managing the window, so it cannot move,
        // decorate or restack it.
        EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint));
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    }
    EXPECT_EQ(c.keyWindow(), c.windows().first());
    EXPECT_NE(pill(), nullptr);
    EXPECT_TRUE(input.held());
    // The input must be held for the window with the password field; held for another, the typed
    // keys would not reach it.
    EXPECT_EQ(input.window, c.keyWindow()->windowHandle());
    // Idle sleep of the system and of the display are separate assertions, and exactly one of each
    // is expected, so an extra one shows up here.
    EXPECT_EQ(power.heldOf(Assertion::PreventUserIdleSystemSleep), 1);
    EXPECT_EQ(power.heldOf(Assertion::PreventUserIdleDisplaySleep), 1);
    // Only the clock's timer runs. A lock made with a test timeout has two.
    EXPECT_EQ(c.timerCount(), 1);
    EXPECT_FALSE(c.clock()->text().isEmpty());
    EXPECT_FALSE(c.dateLabel()->text().isEmpty());
    // Classic look, no fingerprint reader: the classic hint and placeholder.
    EXPECT_EQ(message(), QStringLiteral("brelwick 암호를 입력하세요"));
    EXPECT_EQ(c.field()->placeholderText(), QStringLiteral("brelwick 암호"));
    EXPECT_EQ(c.field()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(c.field()->hasFrame());
}

// Covers the order of raising and decoding: the lock must hold the input first and show the
// picture later, and a picture that arrives too late must be dropped.
TEST_F(LockControllerTest, TheScreenIsHeldAtOnceAndShowsItsPictureOnceMade) {
    const QString picture = dir.path() + QStringLiteral("/desktop.jpg");
    ASSERT_TRUE(markedPicture(QSize(3000, 2000)).save(picture));
    LookOverrides overrides;
    // A fixed path keeps the test independent of the picture set on the machine's desktop.
    overrides.wallpaperOverride = picture;
    const LockLook withPicture(prefs, overrides, LookServices{});
    // Same fakes as lockServices(), with only the look exchanged, and built anew for each
    // controller below.
    auto services = [&] {
        return LockServices{clock, app,        frontmost, input, obscured,   fill,
                            power, biometrics, passwords, prefs, withPicture};
    };

    LockController c(services(), std::nullopt);
    c.onUnlock = [] {};
    c.lock();
    // Held and ready for typing before the picture is decoded: it comes on a later turn.
    LockView* view = c.view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(input.held());
    // Has to be checked before the event loop runs again; any waiting above this line would give
    // the picture time to arrive.
    EXPECT_TRUE(view->image().isNull());
    const QScreen* screen = c.keyWindow()->lockScreen();
    EXPECT_TRUE(eventually([&] { return !view->image().isNull(); }));
    // The picture is made in device pixels: a 1280x800 screen with ratio 2 needs 2560x1600.
    EXPECT_EQ(view->image().size(), (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize());
    const QImage shown = view->image();
    // A black image of the right size would pass the check above; this one asks for real content
    // at the bottom edge.
    EXPECT_GT(shown.pixelColor(shown.width() / 2, shown.height() - 1).green(), 100);

    // Lifted, or gone, while the picture is still being decoded: it shows nowhere, and
    // nothing runs on a controller that is gone.
    for (const bool destroyed : {false, true}) {
        // A timeout of 0 lifts the lock by itself on a following turn of the event loop, while
        // decoding may still be under way. The other round destroys the controller instead.
        auto other = std::make_unique<LockController>(services(), 0.0);
        other->onUnlock = [] {};
        other->lock();
        if (destroyed)
            other.reset();
        else
            EXPECT_TRUE(eventually([&] { return !other->isLocked(); }));
        // There is no event to wait for when nothing should happen, so a fixed pause gives a late
        // picture its chance to do harm.
        QTest::qWait(300);
        if (other) {
            EXPECT_EQ(other->view(), nullptr);
            EXPECT_TRUE(other->windows().isEmpty());
        }
    }
}

// A second lock() must return early. The same window pointers, two timers (clock and timeout) and
// two power assertions show that nothing was built or taken again.
TEST_F(LockControllerTest, LockingTwiceChangesNothing) {
    auto& c = make(60);
    c.lock();
    const auto windows = c.windows();
    c.lock();
    EXPECT_EQ(c.windows(), windows);
    EXPECT_EQ(c.timerCount(), 2);
    EXPECT_EQ(power.created.size(), 2u);
}

// The first four failures only prompt, shake and clear the field. The fifth also blocks entries
// for 30 s, with a message that gives no number yet.
TEST_F(LockControllerTest, FourWrongPasswordsPromptAndShakeTheFifthStartsTheBackOff) {
    auto& c = make();
    c.lock();
    for (int i = 1; i <= 4; ++i) {
        type(QStringLiteral("wrong %1").arg(i));
        EXPECT_EQ(message(), LockPrompt::prompt()) << i;
        EXPECT_EQ(c.failures(), i);
        EXPECT_TRUE(c.field()->text().isEmpty());
        EXPECT_EQ(pill()->shakeCount(), i);
        EXPECT_LT(c.blockedUntil(), clock.monotonic());
    }
    type(QStringLiteral("wrong 5"));
    EXPECT_EQ(message(), QStringLiteral("잠시 후 다시 시도하십시오."));
    EXPECT_EQ(secondsBlocked(), 30);
    EXPECT_EQ(pill()->shakeCount(), 5);
    EXPECT_TRUE(c.isLocked());
}

// Refused entries are neither checked nor counted: failures and shakes stay at 5, and even the
// right password gets the countdown.
TEST_F(LockControllerTest, DuringABackOffEveryEntryIsRefusedWithTheCountdown) {
    auto& c = make();
    c.lock();
    for (int i = 0; i < 5; ++i)
        type(QStringLiteral("wrong"));
    clock.advance(0.6); // 29.4 s left
    type(QStringLiteral("anything"));
    // The number shown is the whole seconds left plus one: 29.4 s is cut to 29 and shown as 30. A
    // running block therefore never shows 0.
    EXPECT_EQ(message(), QStringLiteral("잠시 후 다시 시도하세요 (30초)"));
    EXPECT_TRUE(c.field()->text().isEmpty());
    EXPECT_EQ(c.failures(), 5);
    EXPECT_EQ(pill()->shakeCount(), 5);

    clock.advance(25.0); // 4.4 s left
    type(kRightPassword);
    EXPECT_TRUE(c.isLocked());
    EXPECT_EQ(message(), QStringLiteral("잠시 후 다시 시도하세요 (5초)"));
    EXPECT_EQ(unlocks, 0);

    // Once the block has run out the next wrong one blocks for 60 s.
    clock.advance(4.4);
    // The advances add up to 0.6 + 25 + 4.4 = 30 s, so this entry is checked again. The count went
    // on from 5, and the sixth failure doubles the block.
    type(QStringLiteral("wrong"));
    EXPECT_EQ(c.failures(), 6);
    EXPECT_EQ(secondsBlocked(), 60);
}

// The block must be measured on the monotonic clock. Measured by wall time, the step back by two
// hours would stretch it and the step forward would end it at once.
TEST_F(LockControllerTest, AWallClockSetDuringABackOffNeitherLengthensNorEndsIt) {
    for (const double step : {-2 * 3600.0, 2 * 3600.0}) {
        SCOPED_TRACE(step);
        controller.reset(); // each step its own lock, back-off and all
        auto& c = make();
        c.lock();
        for (int i = 0; i < 5; ++i)
            type(QStringLiteral("wrong"));
        // 30 - 10.5 leaves 19.5 s, shown as 20. The later advance of 19.5 s reaches the end
        // exactly, and there the right password must work.
        clock.advance(10.5);
        clock.stepWall(step);
        type(kRightPassword);
        EXPECT_EQ(message(), QStringLiteral("잠시 후 다시 시도하세요 (20초)"));
        EXPECT_EQ(unlocks, 0);
        clock.advance(19.5);
        type(kRightPassword);
        ASSERT_EQ(unlocks, 1);
        // The counter belongs to the fixture and not to the controller, so it is cleared for the
        // second round.
        unlocks = 0;
    }
}

// The values checked in these tests fit 30 s for each failure past the fourth, capped at 300 s:
// the 13th gives 9 x 30 = 270, the 14th 10 x 30 = 300, and the 20th stays at 300.
TEST_F(LockControllerTest, TheFourteenthAndLaterWrongPasswordsBlockForFiveMinutes) {
    auto& c = make();
    c.lock();
    for (int i = 1; i <= 20; ++i) {
        // Skips what is left of the block; an entry made during it would be refused and not
        // counted, and i would no longer match the number of failures.
        clock.advance(std::max<double>(secondsBlocked(), 0));
        type(QStringLiteral("wrong"));
        if (i == 13) {
            EXPECT_EQ(secondsBlocked(), 270);
        } else if (i == 14 || i == 20) {
            EXPECT_EQ(secondsBlocked(), 300) << i;
        }
    }
}

// Pins the order of lifting: timers and power assertions go first, then the input, then the
// previous application is activated, and onUnlock comes last.
TEST_F(LockControllerTest, TheRightPasswordLiftsTheLockInOrder) {
    // Set before lock(), which is when the application to return to is recorded.
    frontmost.front = RunningApp{4242, 0x400001};
    auto& c = make(120);
    c.lock();
    ASSERT_EQ(c.previousApp(), (RunningApp{4242, 0x400001}));
    type(QStringLiteral("wrong"));
    c.field()->setText(kRightPassword);
    // A QPointer turns null when its object is deleted, so the handler below can accept a field
    // that is either gone or emptied.
    const QPointer<ClearSecureField> field = c.field();
    // Drops the calls made while locking and typing, so the comparison below sees only those of
    // the lifting.
    log.calls.clear();

    // What has already happened when each step is reached.
    input.onRelease = [&] {
        EXPECT_EQ(c.timerCount(), 0);
        EXPECT_TRUE(power.held.empty());
    };
    // Replaces the handler from make(), so it writes the log entry itself and the fixture's unlock
    // counter stays untouched.
    c.onUnlock = [&] {
        EXPECT_FALSE(c.isLocked());
        EXPECT_TRUE(c.windows().isEmpty());
        // The typed text goes with the lock, not whenever the view is deleted.
        EXPECT_TRUE(!field || field->text().isEmpty());
        // Windows may still exist here while their deletion is pending, but none may be visible
        // when the handler runs.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<LockWindow*>(w) && w->isVisible());
        log.add(QStringLiteral("onUnlock"));
    };
    c.submit();
    settle();

    EXPECT_EQ(log.calls,
              (QStringList{QStringLiteral("release input"), QStringLiteral("activate 4242"),
                           QStringLiteral("onUnlock")}));
    EXPECT_FALSE(c.isLocked());
    EXPECT_TRUE(c.windows().isEmpty());
    EXPECT_EQ(c.field(), nullptr);
    EXPECT_EQ(c.failures(), 0);
    EXPECT_EQ(c.timerCount(), 0);
    EXPECT_TRUE(power.held.empty());
    EXPECT_EQ(app.terminations, 0);
    EXPECT_FALSE(c.previousApp());
}

// An empty onUnlock is a valid state: the lock still lifts, and the application is then asked to
// quit.
TEST_F(LockControllerTest, WithoutAnUnlockHandlerUnlockingTerminatesTheApplication) {
    auto& c = make();
    c.onUnlock = nullptr;
    c.lock();
    type(kRightPassword);
    EXPECT_FALSE(c.isLocked());
    EXPECT_EQ(app.terminations, 1);
}

TEST_F(LockControllerTest, OnlyARunningOtherApplicationIsReactivated) {
    // quits marks the recorded application as ended by the time the lock lifts. Its process must
    // then not be activated, and neither must this program's own.
    const struct {
        const char* name;
        std::optional<RunningApp> front;
        bool quits;
        bool reactivated;
    } cases[] = {
        {"another application", RunningApp{4242, 7}, false, true},
        {"one that quit meanwhile", RunningApp{4242, 7}, true, false},
        {"this program", RunningApp{QCoreApplication::applicationPid(), 7}, false, false},
        {"no window manager", std::nullopt, false, false},
    };
    for (const auto& row : cases) {
        frontmost.front = row.front;
        frontmost.terminated = row.quits ? QList<qint64>{4242} : QList<qint64>{};
        frontmost.activated.clear();
        // A new controller for each row, so no previous application is carried over from the row
        // before.
        auto& c = make();
        c.lock();
        type(kRightPassword);
        EXPECT_EQ(frontmost.activated.size(), row.reactivated ? 1 : 0) << row.name;
    }
}

// The timeout runs on a real timer, so the fake clock is not advanced. It lifts the lock by the
// normal way, with onUnlock called once and the power assertions released.
TEST_F(LockControllerTest, TheTestTimeoutLiftsTheLock) {
    auto& c = make(0.01);
    c.lock();
    EXPECT_EQ(c.timerCount(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !c.isLocked(); }, 5000));
    EXPECT_EQ(unlocks, 1);
    EXPECT_TRUE(power.held.empty());
}

TEST_F(LockControllerTest, AfterUnlockingNoTimerFiresAndNothingIsHeld) {
    auto& c = make();
    c.lock();
    type(kRightPassword);
    // Runs the pending deletions first, so the search below meets only timers that live on with
    // the controller.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QTimer* t : c.findChildren<QTimer*>())
        EXPECT_FALSE(t->isActive());
    EXPECT_EQ(unlocks, 1);
    EXPECT_FALSE(input.held());
    // created keeps counting after a release, so 2 means that unlocking took no new assertion.
    EXPECT_EQ(power.created.size(), 2u);
    EXPECT_TRUE(power.held.empty());
}

// The block belongs to the controller and not to one lock; if it ended with the lock, locking
// again would be a way around the wait.
TEST_F(LockControllerTest, ABackOffOutlivesTheLockButTheCountStartsAgain) {
    auto& c = make();
    c.lock();
    for (int i = 0; i < 5; ++i)
        type(QStringLiteral("wrong"));
    const auto until = c.blockedUntil();
    c.onUnlock = [] {};
    // A request needs both the preference and an available reader.
    prefs.setFingerprintUnlock(true);
    biometrics.isAvailable = true;
    c.tryFingerprint();
    ASSERT_TRUE(biometrics.finish(true, 0)); // a finger lifts it despite the back-off
    EXPECT_FALSE(c.isLocked());

    clock.advance(10);
    c.lock();
    // Only the count is cleared by the new lock; the end of the block stays the same moment.
    EXPECT_EQ(c.failures(), 0);
    EXPECT_EQ(c.blockedUntil(), until);
    type(kRightPassword);
    EXPECT_TRUE(c.isLocked());
    // Exactly 20 s are left, and whole seconds plus one gives 21. Plain rounding up would show 20.
    EXPECT_EQ(message(), QStringLiteral("잠시 후 다시 시도하세요 (21초)"));
}

TEST_F(LockControllerTest, TheClockTurnsWithTheMinute) {
    // 300 ms before the minute turns, so the first tick has to be timed to the minute and not to a
    // full interval.
    clock.set(QDateTime(QDate(2026, 12, 16), QTime(15, 7, 59, 700)));
    auto& c = make();
    c.lock();
    const QString before = c.clock()->text();
    ASSERT_TRUE(before.endsWith(u":07")) << before.toStdString();
    // Moves the fake time to 15:08:00.1. The label changes only when the real timer fires, which
    // is why the test then waits.
    clock.advance(0.4);
    // Due 0.3 s after the lock, not a whole tick later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.clock()->text().endsWith(u":08"); }, 1500));
    // Setting the timer for the next minute must not leave a second one behind.
    EXPECT_EQ(c.timerCount(), 1);
}

TEST_F(LockControllerTest, TheClockShowsTheClockInstantOrTheOverride) {
    clock.set(QDateTime(QDate(2026, 12, 16), QTime(15, 7)));
    auto& c = make();
    c.lock();
    const QString shown = c.clock()->text();
    // The hour may be shown in 24- or 12-hour form, so both are accepted.
    EXPECT_TRUE(shown == u"15:07" || shown == u"3:07") << shown.toStdString();

    LookOverrides overrides;
    overrides.timeOverride = QStringLiteral("9:41");
    const LockLook preview(prefs, overrides, LookServices{});
    // Shares the fakes with the first controller and differs only in its look, so the fixed time
    // can come only from the override.
    LockController other({clock, app, frontmost, input, obscured, fill, power, biometrics,
                          passwords, prefs, preview},
                         std::nullopt);
    other.onUnlock = [] {};
    other.lock();
    EXPECT_EQ(other.clock()->text(), QStringLiteral("9:41"));
    other.field()->setText(kRightPassword);
    other.submit();
    ASSERT_TRUE(eventually([&] { return !other.checking(); }));
}

// Runs one controller through refusal, failure, lockout, cancelling and success in turn; the
// request and shake counts build on one another, so the steps cannot be reordered.
TEST_F(LockControllerTest, FingerprintRequestsFollowThePreferenceAndTheirResults) {
    biometrics.isAvailable = true;
    prefs.setFingerprintUnlock(false);
    auto& c = make();
    c.lock();
    const QString lastLine = Diag::recent(1);
    type(QString()); // Return on an empty field asks for a finger only when allowed
    c.tryFingerprint();
    EXPECT_EQ(biometrics.requests, 0);
    // A refused request must not write to the log either.
    EXPECT_EQ(Diag::recent(1), lastLine);

    prefs.setFingerprintUnlock(true);
    // Return on an empty field goes to the reader and is not treated as a wrong password: the
    // shake count is still 1 after the failed reply below.
    type(QString());
    ASSERT_EQ(biometrics.requests, 1);
    EXPECT_EQ(biometrics.reason, QStringLiteral("잠긴 척을 풀어요"));
    EXPECT_TRUE(c.bioBusy());
    // No system prompt needs room here: a window that covers ours while a request is
    // pending is covered again.
    obscured.report(c.windows().first()->internalWinId());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !obscured.raises.isEmpty(); }, 2000));
    EXPECT_TRUE(Diag::recent(1).endsWith(QStringLiteral("Touch ID 요청 (active=true)")));
    c.tryFingerprint();
    EXPECT_EQ(biometrics.requests, 1); // one at a time

    biometrics.finish(false, -1);
    EXPECT_FALSE(c.bioBusy());
    EXPECT_EQ(pill()->shakeCount(), 1);
    EXPECT_TRUE(Diag::recent(1).endsWith(QStringLiteral("Touch ID 결과 ok=false code=-1")));

    c.tryFingerprint();
    // The reply code decides what is seen: -1 shakes the pill, while -8 shows a message and starts
    // the lockout without a shake.
    biometrics.finish(false, -8);
    EXPECT_EQ(message(), QStringLiteral("지문이 잠시 잠겼어요. 암호를 입력하세요."));
    EXPECT_TRUE(c.isLocked());
    // Locked out: no scan until the lockout has run out.
    clock.advance(FingerprintRequest::lockoutSeconds(1) - 1);
    // One second before the lockout ends the attempt is dropped before it reaches the reader, so
    // the count stays at 2 and nothing is pending.
    c.tryFingerprint();
    EXPECT_EQ(biometrics.requests, 2);
    EXPECT_FALSE(c.bioBusy());
    clock.advance(1);

    c.tryFingerprint();
    biometrics.finish(false, -2); // cancelled: nothing visible changes
    EXPECT_EQ(message(), QStringLiteral("지문이 잠시 잠겼어요. 암호를 입력하세요."));
    EXPECT_EQ(pill()->shakeCount(), 1);

    c.tryFingerprint();
    biometrics.finish(true, 0);
    EXPECT_FALSE(c.isLocked());
    EXPECT_TRUE(Diag::recent(1).endsWith(QStringLiteral("Touch ID 결과 ok=true code=0")));
}

// The reply outlives the controller that asked for it, so its callback must notice that and not
// touch the destroyed object.
TEST_F(LockControllerTest, AReplyAfterTheControllerIsGoneDoesNothing) {
    biometrics.isAvailable = true;
    prefs.setFingerprintUnlock(true);
    make().lock();
    controller->tryFingerprint();
    controller.reset();
    EXPECT_TRUE(biometrics.finish(false, -1));
}

// The shake starts and ends at offset 0, so the pill comes back to its place. Eight key frames
// make seven equal steps, which puts the second one at 1/7 of the 400 ms.
TEST_F(LockControllerTest, TheShakeRunsTheKeyFramesOnThePill) {
    auto& c = make();
    c.lock();
    type(QStringLiteral("wrong"));
    QVariantAnimation* shake = pill()->shakeAnimation();
    ASSERT_NE(shake, nullptr);
    EXPECT_EQ(shake->duration(), 400);
    const auto frames = shake->keyValues();
    QList<qreal> values;
    for (const auto& frame : frames)
        values << frame.second.toReal();
    EXPECT_EQ(values, (QList<qreal>{0, -12, 12, -9, 9, -5, 5, 0}));
    EXPECT_DOUBLE_EQ(frames[1].first, 1.0 / 7.0);
    // The animation is gone from the pill once it has finished, so a null pointer marks the end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pill()->shakeAnimation(); }, 5000));
    EXPECT_EQ(pill()->translationX(), 0);
}

// Without the limit, a reader that never replies would leave bioBusy() true, and since one request
// runs at a time, no further one could start.
TEST_F(LockControllerTest, AFingerprintRequestThatNeverEndsIsGivenUp) {
    prefs.setFingerprintUnlock(true);
    biometrics.isAvailable = true;
    auto& c = make();
    // Shortened so that the test waits 100 ms of real time; the fake clock plays no part here.
    c.setFingerprintTimeout(std::chrono::milliseconds(100));
    c.lock();
    const QString hint = message();
    c.tryFingerprint();
    ASSERT_TRUE(c.bioBusy());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !c.bioBusy(); }, 3000));
    EXPECT_EQ(biometrics.invalidations, 1);
    // The reader's failure answer comes late and changes nothing visible.
    biometrics.finish(false, -9);
    EXPECT_TRUE(c.isLocked());
    EXPECT_EQ(message(), hint);
    EXPECT_EQ(pill()->shakeCount(), 0);
    c.tryFingerprint();
    // Giving up and the late reply must leave the controller ready, so a new request goes out and
    // is pending.
    EXPECT_EQ(biometrics.requests, 2);
    EXPECT_TRUE(c.bioBusy());
}

TEST_F(LockControllerTest, AnEndlessEntryStopsGrowingAndTheFieldStaysUsable) {
    // Every key lays out the whole field: an unbounded entry makes each key dearer.
    auto& c = make();
    c.lock();
    // Real key events are used because the limit has to hold for typing; three quarters of these
    // keys must be dropped.
    QTest::keyClicks(c.field(), QString(4 * ClearSecureField::kMaxLength, QLatin1Char('a')));
    EXPECT_EQ(c.field()->text().size(), ClearSecureField::kMaxLength);
    // Return is sent as a key as well, which also checks that the field passes it on to the
    // controller.
    QTest::keyClick(c.field(), Qt::Key_Return);
    settle();
    // The cut entry counts as one ordinary failure, and the right password still unlocks
    // afterwards.
    EXPECT_EQ(c.failures(), 1);
    type(kRightPassword);
    EXPECT_EQ(unlocks, 1);
}

} // namespace
} // namespace brelwick::test
