// The lock with a real fingerprint adapter, talking to a played fprintd on a bus of its own.
#include "LockControllerFixture.h"
#include "diag/Diag.h"
#include "lock/FingerprintPanel.h"
#include "platform/linux/FprintdBiometrics.h"
#include "support/DBusMock.h"
#include "support/Eventually.h"
#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QJsonArray>
#include <QScreen>
#include <QTest>
#include <QUuid>

#include <memory>

namespace brelwick::test {
namespace {

// Plays whole fingerprint requests through the lock controller and the real fprintd adapter, with
// a mocked daemon on a private bus at the far end. A test calls start(), sets the preference,
// builds the controller with makeReal() and locks it; startScan() then clicks and waits for the
// reader, and status() sends the daemon's verdict. Verdicts cross the bus, so their effects are
// awaited with eventually() before anything else is checked. Results are read from the controller
// and its windows, from the mock's record of calls and from the diagnostic log. The last test
// needs none of this and checks only where the panel is placed.
const QString kManager = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString kMockIface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kLockedOut = QStringLiteral("지문이 잠시 잠겼어요. 암호를 입력하세요.");
const QString kRequestLine = QStringLiteral("Touch ID 요청 (active=true)");

// Builds the logged text exactly, as tests compare whole lists of lines: resultLine(false, -8)
// ends in "ok=false code=-8".
QString resultLine(bool ok, int code) {
    return QStringLiteral("Touch ID 결과 ok=%1 code=%2")
        .arg(ok ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(code);
}

class FingerprintTest : public LockControllerFixture {
protected:
    FingerprintTest() {
        // The log of one test binary holds every case: each reads only what follows its mark.
        mark_ = QStringLiteral("test mark ") + QUuid::createUuid().toString(QUuid::Id128);
        Diag::log(mark_);
    }
    ~FingerprintTest() override {
        // The controller belongs to the base class, whose members are destroyed after this class's
        // own. Without the reset it would outlive the reader it was built on.
        controller.reset();
        // Objects handed to deleteLater() go now, while the bus and the adapter still exist; no
        // event loop runs here that would get to them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// fprintd with one reader (parameters as its template takes them), and the adapter.
    void start(const QJsonObject& parameters = {}) {
        // A test may call start() again, but has to reset the controller first, as that was built
        // on the reader dropped here.
        reader.reset();
        fprintd.reset(); // a new one may own the name only once the old one is gone
        fprintd = std::make_unique<DBusMock>(bus, QStringLiteral("fprintd"),
                                             QStringLiteral("net.reactivated.Fprint"), parameters);
        ASSERT_TRUE(fprintd->running());
        reader = std::make_unique<FprintdBiometrics>(bus.newConnection(QStringLiteral("lock")));
    }

    /// A controller as the fixture's, but with the real adapter.
    LockController& makeReal() {
        // Needs a successful start(), since *reader is dereferenced. The other services come from
        // the base fixture, and a controller from an earlier call is replaced.
        controller = std::make_unique<LockController>(LockServices{clock, app, frontmost, input,
                                                                   obscured, fill, power, *reader,
                                                                   passwords, prefs, look},
                                                      std::nullopt);
        controller->onUnlock = [this] { ++unlocks; };
        return *controller;
    }

    // Talks to the mock's control interface rather than to the fprintd one, so these calls steer
    // or question the played daemon. A failure comes back as an error message, which the caller
    // has to check.
    QDBusMessage control(const QString& method, const QVariantList& args = {}) const {
        return fprintd->call(kManager, kMockIface, method, args);
    }
    // With done true the scan is over, whatever the result; with false the request goes on
    // waiting. The reply only confirms that the mock took the call. The adapter hears of it on its
    // own connection, so callers wait for the effect.
    void status(const QString& result, bool done) const {
        const QDBusMessage reply = control(QStringLiteral("EmitVerifyStatus"), {result, done});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
    }
    /// The reader's calls other than the availability checks, by name.
    QStringList readerCalls() const {
        // The answer is an array of (method, argument) pairs that has to be unpacked by hand, with
        // each begin matched by its end.
        const QDBusArgument arg =
            control(QStringLiteral("GetDeviceCalls")).arguments().value(0).value<QDBusArgument>();
        QStringList out;
        arg.beginArray();
        while (!arg.atEnd()) {
            QString method, argument;
            arg.beginStructure();
            arg >> method >> argument;
            arg.endStructure();
            // Left in, the availability checks would upset the tests that compare the whole list,
            // such as Claim, VerifyStart, VerifyStop, Release.
            if (method != u"ListEnrolledFingers")
                out << method;
        }
        arg.endArray();
        return out;
    }
    // A running total for the current mock, so a new scan shows only against an earlier reading.
    qsizetype scansStarted() const { return readerCalls().count(QStringLiteral("VerifyStart")); }
    // Empty while nobody holds the reader, which is how tests see that it was given back.
    QString claimant() const {
        return control(QStringLiteral("GetClaimant")).arguments().value(0).toString();
    }

    /// The fingerprint lines logged since this case began, without their time stamps.
    QStringList touchLines() const {
        // If the mark has dropped out of the part of the log read here, after stays false and the
        // list comes back empty.
        const QStringList lines = Diag::recent(1000).split(QLatin1Char('\n'));
        QStringList out;
        bool after = false;
        for (const QString& line : lines) {
            // The mark is matched at the end of the line because a time stamp stands before it.
            if (line.endsWith(mark_))
                after = true;
            else if (after && line.contains(QStringLiteral("Touch ID")))
                out << line.mid(line.indexOf(QStringLiteral("Touch ID")));
        }
        return out;
    }

    // Looked up on each call, because a screen change replaces the windows and a kept pointer
    // would go stale.
    QWidget* view() const { return controller->keyWindow()->content(); }
    // Null without a key window, without content or without a panel; tests take null to mean that
    // no request is showing.
    FingerprintPanel* panel() const {
        const LockWindow* w = controller->keyWindow();
        return w && w->content() ? w->content()->findChild<FingerprintPanel*>() : nullptr;
    }
    void clickView() const {
        QTest::mouseClick(view(), Qt::LeftButton, {}, QPoint(5, view()->height() / 2));
    }
    /// Asks for a finger with a click and waits until the reader scans for it.
    void startScan() const {
        // Read before the click, so that the second scan of a test waits for the count to go from
        // 1 to 2 and is not satisfied by the first.
        const auto before = scansStarted();
        clickView();
        // The request counts as pending as soon as the click returns, while VerifyStart reaches
        // the mock later. Returning before that could let a test send its verdict to a reader that
        // is not scanning yet.
        ASSERT_TRUE(controller->bioBusy());
        ASSERT_TRUE(eventually([&] { return scansStarted() > before; }));
    }
    /// The raise policies of the windows: they never pause for a request here, as no
    /// system prompt needs room above the lock.
    QSet<int> levels() const {
        // Equal policies collapse into one entry, so comparing with shielding proves that there is
        // at least one window and that all of them agree.
        QSet<int> out;
        for (const LockWindow* w : controller->windows())
            out << int(w->raisePolicy());
        return out;
    }
    const QSet<int> shielding{int(LockWindow::Raise::overAll)};

    // Declared first so that it is destroyed last: members go in reverse order, the reader, then
    // the mock, then the bus.
    PrivateBus bus;
    std::unique_ptr<DBusMock> fprintd;
    std::unique_ptr<FprintdBiometrics> reader;

private:
    QString mark_;
};

TEST_F(FingerprintTest, AMatchLiftsTheLockEvenDuringABackOffAndGivesTheReaderBack) {
    start();
    prefs.setFingerprintUnlock(true);
    auto& c = makeReal();
    c.lock();
    EXPECT_FALSE(c.touchBtn()->isHidden());
    for (int i = 0; i < UnlockGate::kBackOffStart; ++i)
        type(QStringLiteral("wrong"));
    // Proves that the back-off is running; otherwise the match below would show no more than an
    // ordinary unlock.
    ASSERT_GT(secondsBlocked(), 0);

    startScan();
    EXPECT_EQ(levels(), shielding);
    EXPECT_EQ(touchLines(), QStringList{kRequestLine});
    status(QStringLiteral("verify-match"), true);
    ASSERT_TRUE(eventually([&] { return unlocks == 1; }));
    EXPECT_FALSE(c.isLocked());
    EXPECT_FALSE(c.bioBusy());
    EXPECT_EQ(touchLines(), (QStringList{kRequestLine, resultLine(true, 0)}));
    // The reader is released by further bus calls that may come after the unlock, hence the wait.
    // Comparing the whole list also rules out a second claim or scan.
    EXPECT_TRUE(eventually([&] {
        return readerCalls() == QStringList{QStringLiteral("Claim"), QStringLiteral("VerifyStart"),
                                            QStringLiteral("VerifyStop"),
                                            QStringLiteral("Release")};
    }));
    EXPECT_EQ(claimant(), QString());
}

TEST_F(FingerprintTest, WhilePendingThePanelShowsTheReasonClearOfThePillAndGoesAfterwards) {
    start();
    prefs.setFingerprintUnlock(true);
    auto& c = makeReal();
    c.lock();
    EXPECT_EQ(panel(), nullptr);
    startScan();
    FingerprintPanel* shown = panel();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->reason(), QStringLiteral("잠긴 척을 풀어요"));
    const QWidget* group = view()->findChild<QWidget*>(QStringLiteral("bottomGroup"));
    ASSERT_NE(group, nullptr);
    // The group's own position is relative to its parent, so it is mapped into the view's
    // coordinates, the ones the panel's geometry is compared in.
    const QRect groupBox(group->mapTo(view(), QPoint()), group->size());
    EXPECT_FALSE(shown->geometry().intersects(groupBox));
    EXPECT_TRUE(view()->rect().contains(shown->geometry()));
    // What a system prompt would show, and nothing to fall back with.
    EXPECT_TRUE(shown->findChildren<QAbstractButton*>().isEmpty());

    status(QStringLiteral("verify-no-match"), true);
    ASSERT_TRUE(eventually([&] { return !c.bioBusy(); }));
    EXPECT_EQ(panel(), nullptr);
}

TEST_F(FingerprintTest, ANoMatchShakesAndARetriedScanStillEndsInAMatch) {
    start();
    prefs.setFingerprintUnlock(true);
    auto& c = makeReal();
    c.lock();
    // Kept to show that a finger that does not match shakes the pill but leaves the message alone.
    const QString hint = message();

    startScan();
    status(QStringLiteral("verify-no-match"), true);
    ASSERT_TRUE(eventually([&] { return !c.bioBusy(); }));
    EXPECT_TRUE(c.isLocked());
    EXPECT_EQ(pill()->shakeCount(), 1);
    EXPECT_EQ(message(), hint);
    EXPECT_EQ(levels(), shielding);
    EXPECT_EQ(touchLines(), (QStringList{kRequestLine, resultLine(false, -1)}));

    // Statuses that are not done (a finger put on badly) keep the request waiting.
    startScan();
    status(QStringLiteral("verify-retry-scan"), false);
    status(QStringLiteral("verify-swipe-too-short"), false);
    status(QStringLiteral("verify-match"), true);
    ASSERT_TRUE(eventually([&] { return unlocks == 1; }));
    // The two retry statuses add no lines: two requests and two results make four.
    EXPECT_EQ(touchLines(), (QStringList{kRequestLine, resultLine(false, -1), kRequestLine,
                                         resultLine(true, 0)}));
}

TEST_F(FingerprintTest, ALockedOutReaderAsksForThePasswordWhichStillWorks) {
    start();
    prefs.setFingerprintUnlock(true);
    auto& c = makeReal();
    c.lock();
    // Every try is a request of its own that ends before the next begins. The last one reports -8
    // instead of -1 and brings the lockout message in place of a shake, so a limit of 3 would give
    // 2 shakes.
    for (int i = 1; i <= FprintdBiometrics::kTriesBeforeLockout; ++i) {
        startScan();
        status(QStringLiteral("verify-no-match"), true);
        ASSERT_TRUE(eventually([&] { return !c.bioBusy(); }));
    }
    EXPECT_EQ(message(), kLockedOut);
    EXPECT_EQ(pill()->shakeCount(), FprintdBiometrics::kTriesBeforeLockout - 1);
    EXPECT_EQ(touchLines().last(), resultLine(false, -8));
    EXPECT_EQ(levels(), shielding);

    // Locked out: the next click scans nothing and says so again.
    const auto scans = scansStarted();
    clickView();
    // That nothing happens cannot be awaited as a condition, so a stray scan gets a fixed time to
    // reach the mock before the counts are compared.
    QTest::qWait(100);
    EXPECT_FALSE(c.bioBusy());
    EXPECT_EQ(scansStarted(), scans);
    EXPECT_EQ(message(), kLockedOut);

    type(kRightPassword);
    EXPECT_EQ(unlocks, 1);
}

TEST_F(FingerprintTest, AReaderUnpluggedMidScanChangesNothingVisibleAndFocusComesBack) {
    start();
    prefs.setFingerprintUnlock(true);
    auto& c = makeReal();
    c.lock();
    const QString hint = message();
    startScan();
    // Something else took the focus meanwhile; while pending the lock leaves it alone.
    QWidget other;
    // Takes the focus away for real, so that the focus checks at the end can pass only if the lock
    // takes it back.
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    ASSERT_EQ(control(QStringLiteral("RemoveDevice")).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(eventually([&] { return !c.bioBusy(); }));
    EXPECT_TRUE(c.isLocked());
    EXPECT_EQ(message(), hint);
    EXPECT_EQ(pill()->shakeCount(), 0);
    EXPECT_EQ(levels(), shielding);
    EXPECT_EQ(panel(), nullptr);
    const QString last = touchLines().last();
    EXPECT_TRUE(last.startsWith(QStringLiteral("Touch ID 결과 ok=false code=-")))
        << qPrintable(last);
    // -1 is the code of a finger that did not match and -8 that of a lockout. A lost reader has to
    // carry another negative code, as it may neither shake the pill nor show the lockout message.
    EXPECT_NE(last, resultLine(false, -1));
    EXPECT_NE(last, resultLine(false, -8));
    EXPECT_TRUE(QTest::qWaitForWindowActive(c.keyWindow()));
    EXPECT_EQ(QApplication::focusWidget(), c.field());

    // Without a reader no further request starts.
    clickView();
    EXPECT_FALSE(c.bioBusy());
}

TEST_F(FingerprintTest, WithoutAFingerOrWithThePreferenceOffNothingAsksTheReader) {
    const struct {
        const char* name;
        // Handed to the mock's template; an empty "fingers" array gives a reader with no finger
        // enrolled.
        QJsonObject parameters;
        bool preference;
    } cases[] = {
        {"no finger enrolled", {{"fingers", QJsonArray()}}, true},
        {"preference off", {}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        start(row.parameters);
        prefs.setFingerprintUnlock(row.preference);
        auto& c = makeReal();
        c.lock();
        EXPECT_TRUE(c.touchBtn()->isHidden());
        EXPECT_EQ(message(), QStringLiteral("brelwick 암호를 입력하세요"));
        // A click, an empty entry and a direct call are the ways to ask for a finger, and each has
        // to stop before it reaches the reader.
        clickView();
        type(QString());
        c.tryFingerprint(); // as the button would, were it shown
        EXPECT_FALSE(c.bioBusy());
        EXPECT_EQ(panel(), nullptr);
        EXPECT_EQ(readerCalls(), QStringList());
        // The mark is set once per test, so in the second round this covers the first round's
        // lines as well.
        EXPECT_EQ(touchLines(), QStringList());
        type(kRightPassword);
        // The controller goes before the reader it was built on, leaving the next round's start()
        // free to replace the reader and the mock.
        controller.reset();
        reader.reset();
    }
}

TEST_F(FingerprintTest, MoreAsksWhilePendingMakeNoSecondRequest) {
    start();
    prefs.setFingerprintUnlock(true);
    auto& c = makeReal();
    c.lock();
    startScan();
    // On the panel too: it lets clicks through to the view.
    QTest::mouseClick(view(), Qt::LeftButton, {}, panel()->geometry().center());
    type(QString());
    c.touchBtn()->click();
    // Gives a second request that was merely queued the chance to show before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.bioBusy());
    EXPECT_NE(panel(), nullptr);

    status(QStringLiteral("verify-match"), true);
    ASSERT_TRUE(eventually([&] { return unlocks == 1; }));
    EXPECT_EQ(touchLines(), (QStringList{kRequestLine, resultLine(true, 0)}));
    // Once the reader is given back the exchange is over, and the counts below are final.
    EXPECT_TRUE(eventually([&] { return claimant().isEmpty(); }));
    EXPECT_EQ(readerCalls().count(QStringLiteral("Claim")), 1);
    EXPECT_EQ(scansStarted(), 1);
}

TEST_F(FingerprintTest, AScreenChangeCancelsTheScanAndRebuildsAtTheShieldingLevel) {
    start();
    prefs.setFingerprintUnlock(true);
    auto& c = makeReal();
    c.lock();
    const QString hint = message();
    startScan();
    const auto before = c.windows();
    QScreen* screen = QGuiApplication::primaryScreen();
    // The screen itself does not change; emitting its signal by hand sets off the same handling,
    // and processEvents() runs whatever part of it was queued.
    Q_EMIT screen->geometryChanged(screen->geometry());
    QCoreApplication::processEvents();

    EXPECT_NE(c.windows(), before);
    EXPECT_FALSE(c.bioBusy());
    EXPECT_EQ(levels(), shielding);
    EXPECT_EQ(panel(), nullptr);
    // The password field has to sit in the new key window, or typing would no longer reach the
    // lock.
    EXPECT_TRUE(c.keyWindow()->isAncestorOf(c.field()));
    EXPECT_TRUE(eventually([&] {
        return readerCalls() == QStringList{QStringLiteral("Claim"), QStringLiteral("VerifyStart"),
                                            QStringLiteral("VerifyStop"),
                                            QStringLiteral("Release")};
    }));
    EXPECT_EQ(claimant(), QString());
    // The abandoned request's answer comes, and changes nothing visible.
    ASSERT_TRUE(eventually([&] { return touchLines().size() == 2; }));
    EXPECT_TRUE(touchLines().last().startsWith(QStringLiteral("Touch ID 결과 ok=false")));
    EXPECT_TRUE(c.isLocked());
    EXPECT_EQ(message(), hint);
    EXPECT_EQ(pill()->shakeCount(), 0);
    EXPECT_EQ(levels(), shielding);
}

TEST_F(FingerprintTest, TheLateAnswerOfACancelledScanDoesNotEndTheNextOne) {
    start();
    prefs.setFingerprintUnlock(true);
    auto& c = makeReal();
    c.lock();
    startScan();
    // Called directly rather than through the screen's signal, with no event loop run in between,
    // so the next scan is asked for before the first one's answer is handled.
    c.screensChanged();
    startScan(); // before the cancelled one has answered
    EXPECT_TRUE(c.bioBusy());
    EXPECT_NE(panel(), nullptr);
    EXPECT_EQ(levels(), shielding);

    status(QStringLiteral("verify-match"), true);
    ASSERT_TRUE(eventually([&] { return unlocks == 1; }));
    const QStringList lines = touchLines();
    // Two requests and two results. The cancelled result may be logged before or after the second
    // request, so only the counts and the last line are fixed.
    EXPECT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.count(kRequestLine), 2);
    EXPECT_EQ(lines.last(), resultLine(true, 0));
}

TEST_F(FingerprintTest, AnAnswerAfterTheControllerIsGoneIsIgnored) {
    start();
    prefs.setFingerprintUnlock(true);
    makeReal().lock();
    startScan();
    controller.reset();
    status(QStringLiteral("verify-match"), true);
    // The adapter outlives the controller and still has to give the reader back.
    EXPECT_TRUE(eventually([&] { return claimant().isEmpty(); }));
    // onUnlock captures the fixture, which is still alive, so an unlock reported late would be
    // counted here.
    EXPECT_EQ(unlocks, 0);
    // No result line follows, unlike after a screen change, where the controller lives on and the
    // cancelled scan still logs one.
    EXPECT_EQ(touchLines(), QStringList{kRequestLine});
}

TEST(FingerprintPanel, KeepsClearOfThePillsGroupOnLowScreensToo) {
    for (const int height : {1200, 900, 600, 420}) {
        SCOPED_TRACE(height);
        QWidget view;
        view.resize(height * 16 / 10, height);
        view.show();
        auto* group = new QWidget(&view);
        // A group of 200x160, centred, with 8% of the height left below it. At height 900 the view
        // is 1440 wide and the group starts at (620, 668); at 420 it starts at y 227, which leaves
        // the panel far less room.
        group->setGeometry(view.width() / 2 - 100, height - height * 8 / 100 - 160, 200, 160);
        group->show();
        auto* panel = new FingerprintPanel(QStringLiteral("잠긴 척을 풀어요"), &view, group);
        EXPECT_FALSE(panel->geometry().intersects(group->geometry()));
        // Centres are whole pixels, so an odd and an even width can differ by one.
        EXPECT_NEAR(panel->geometry().center().x(), view.rect().center().x(), 1);
        EXPECT_GE(panel->y(), 0);
        // The group moves when the view is laid out again: the panel follows.
        group->move(group->x(), group->y() - 40);
        // Checked with no event loop in between: a visible widget gets its move event within
        // move(), and the panel has to follow in that same call.
        EXPECT_FALSE(panel->geometry().intersects(group->geometry()));
    }
}

} // namespace
} // namespace brelwick::test
