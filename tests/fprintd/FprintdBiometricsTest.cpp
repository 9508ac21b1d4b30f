/*
 * Drives FprintdBiometrics against a mock fprintd daemon on a private bus and checks both ends:
 * the answers a request gives its caller, and the calls the reader received. An undisturbed
 * request runs Claim, VerifyStart, VerifyStop and Release, and the VerifyStatus signals sent after
 * the start decide its answer. Tests stage a situation through the mock's control methods, wait
 * until the expected calls or answers show, and then compare whole lists, so that a surplus call
 * or a second answer fails as well. Replies arrive only while the event loop runs, which the
 * waiting helpers take care of.
 */
#include "platform/linux/FprintdBiometrics.h"

#include "support/BiometricAnswers.h"
#include "support/DBusMock.h"
#include "support/Eventually.h"
#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QJsonArray>
#include <QTest>
#include <gmock/gmock.h>

using namespace brelwick;
using namespace brelwick::test;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

const QString kManager = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString kDevice = QStringLiteral("/net/reactivated/Fprint/Device/0");
const QString kDeviceIface = QStringLiteral("net.reactivated.Fprint.Device");
// Interface of the mock's own control and query methods. They are called on the manager's path
// even when they concern the reader.
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

using Call = std::pair<QString, QString>;
// A call is its method name and string argument. The empty string in Claim stands for the calling
// user; in VerifyStop and Release it just means that there is no argument.
const Call kClaim{QStringLiteral("Claim"), QString()};
const Call kStart{QStringLiteral("VerifyStart"), QStringLiteral("any")};
const Call kStop{QStringLiteral("VerifyStop"), QString()};
const Call kRelease{QStringLiteral("Release"), QString()};

// Holds the bus for one test. Mocks and adapters are locals of the test body, so they are gone
// before the bus is.
class FprintdBiometricsTest : public ::testing::Test {
protected:
    std::unique_ptr<DBusMock> fprintd(const QJsonObject& parameters = {}) {
        return std::make_unique<DBusMock>(bus, QStringLiteral("fprintd"),
                                          QStringLiteral("net.reactivated.Fprint"), parameters);
    }
    // The counter gives each adapter of a test its own tag, "1", "2" and so on, because QtDBus
    // keeps connections by name.
    std::unique_ptr<FprintdBiometrics> adapter() {
        return std::make_unique<FprintdBiometrics>(bus.newConnection(QString::number(++tags_)));
    }
    static QList<Call> calls(const DBusMock& mock) {
        const QDBusMessage reply = mock.call(kManager, kMock, QStringLiteral("GetDeviceCalls"));
        QList<Call> out;
        // The reply is an array of structures with two strings each, unpacked by hand. The
        // argument has to be const: the const overloads of QDBusArgument read, while a non-const
        // beginStructure() would start writing.
        const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            Call c;
            arg.beginStructure();
            arg >> c.first >> c.second;
            arg.endStructure();
            out.append(c);
        }
        arg.endArray();
        return out;
    }
    // A failed ASSERT leaves only this function, not the test that called it; the test is marked
    // as failed but runs on.
    static void control(const DBusMock& mock, const QString& method,
                        const QVariantList& args = {}) {
        const QDBusMessage reply = mock.call(kManager, kMock, method, args);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
    }
    // With done unset the scan goes on and the request keeps waiting; with done set this is the
    // last status of the scan.
    static void status(const DBusMock& mock, const QString& result, bool done) {
        control(mock, QStringLiteral("EmitVerifyStatus"), {result, done});
    }
    /// Starts a request and waits until the reader is scanning for it.
    void startScanning(FprintdBiometrics& bio, const DBusMock& mock, BiometricAnswers& answers) {
        // The mock's list keeps growing over its lifetime, so the wait is for one more VerifyStart
        // than before. On a third request the count has to go from 2 to 3; waiting for just any
        // start would return at once.
        const auto before = calls(mock).count(kStart);
        bio.evaluate(QStringLiteral("잠긴 척을 풀어요"), answers.reply());
        ASSERT_TRUE(eventually([&] { return calls(mock).count(kStart) > before; }));
    }
    /// Waits until the mock has seen `expected`, then lets the loop run once more so that a
    /// second reply, were there one, would have arrived.
    static void settle(const DBusMock& mock, const QList<Call>& expected) {
        // Compares the whole list in order, so a missing, surplus or misplaced call makes the wait
        // run out.
        EXPECT_TRUE(eventually([&] { return calls(mock) == expected; }))
            << "the reader saw " << calls(mock).size() << " calls";
        QTest::qWait(100);
    }

    PrivateBus bus;

private:
    int tags_ = 0;
};

TEST_F(FprintdBiometricsTest, AvailableNeedsAReaderWithAnEnrolledFinger) {
    struct Case {
        const char* name;
        QJsonObject parameters;
        bool available;
    };
    const Case cases[] = {
        {"reader and finger", {}, true},
        {"no finger enrolled", {{"fingers", QJsonArray()}}, false},
        {"no reader", {{"device", false}}, false},
        {"daemon that never answers", {{"hang", true}}, false},
    };
    // The hanging daemon is the row that needs care: available() has to give up by itself and
    // return false, or this loop would stand still.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mock = fprintd(c.parameters);
        // Three rows expect false, which a mock that failed to start would give as well; this
        // check rules that out.
        ASSERT_TRUE(mock->running());
        EXPECT_EQ(adapter()->available(), c.available);
    }
    // The caller's own prints: the empty user name.
    auto mock = fprintd();
    adapter()->available();
    // The list holds nothing but the query: available() does not claim the reader, so asking
    // cannot take it from another program.
    EXPECT_THAT(calls(*mock), ElementsAre(Call{QStringLiteral("ListEnrolledFingers"), QString()}));
}

TEST_F(FprintdBiometricsTest, NoDaemonMeansUnavailableAndARequestFails) {
    auto bio = adapter();
    EXPECT_FALSE(bio->available());
    BiometricAnswers answers;
    bio->evaluate(QStringLiteral("잠긴 척을 풀어요"), answers.reply());
    EXPECT_THAT(answers.got, IsEmpty()); // never within evaluate itself
    ASSERT_TRUE(eventually([&] { return !answers.got.isEmpty(); }));
    EXPECT_THAT(answers.got, ElementsAre(std::pair{false, int(FprintdBiometrics::NotAvailable)}));

    // A bus that cannot even be reached.
    FprintdBiometrics nowhere(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("fprintd-nowhere")));
    EXPECT_FALSE(nowhere.available());
}

// One scan from start to end. For a match ok is true and code is 0; otherwise code is one of the
// adapter's error values.
struct Outcome {
    const char* name;
    QStringList retries; // statuses with done unset, before the last one
    QString last;
    bool ok;
    int code;
};

class FprintdOutcomeTest : public FprintdBiometricsTest,
                           public testing::WithParamInterface<Outcome> {};

TEST_P(FprintdOutcomeTest, LastStatusGivesTheAnswerAndTheReaderIsGivenBack) {
    const Outcome& o = GetParam();
    auto mock = fprintd();
    auto bio = adapter();
    BiometricAnswers answers;
    startScanning(*bio, *mock, answers);
    for (const QString& retry : o.retries)
        status(*mock, retry, false);
    // Gives the retry statuses time to reach the adapter. Without the wait the list would be empty
    // simply because nothing had arrived yet.
    QTest::qWait(50);
    EXPECT_THAT(answers.got, IsEmpty()) << "retry statuses keep the request waiting";
    status(*mock, o.last, true);
    settle(*mock, {kClaim, kStart, kStop, kRelease});
    // Checked after settle(), when the reader has been given back, so that an answer sent a second
    // time during the clean-up would be seen.
    EXPECT_THAT(answers.got, ElementsAre(std::pair{o.ok, o.code}));
}

// A status the adapter does not know, with done set, still has to end the request, as Unknown. The
// names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Statuses, FprintdOutcomeTest,
    testing::Values(
        Outcome{"match", {}, "verify-match", true, 0},
        Outcome{"no_match", {}, "verify-no-match", false, FprintdBiometrics::NoMatch},
        Outcome{"retries_then_match",
                {"verify-retry-scan", "verify-swipe-too-short", "verify-finger-not-centered",
                 "verify-remove-and-retry"},
                "verify-match",
                true,
                0},
        Outcome{"disconnected", {}, "verify-disconnected", false, FprintdBiometrics::NotAvailable},
        Outcome{"unknown_error", {}, "verify-unknown-error", false, FprintdBiometrics::Unknown},
        Outcome{"status_of_a_newer_daemon",
                {},
                "verify-something-new",
                false,
                FprintdBiometrics::Unknown}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FprintdBiometricsTest, TooManyMisreadsInARowLockOut) {
    auto mock = fprintd();
    auto bio = adapter();
    // Runs one whole request on the shared adapter, which has to carry the count of misreads from
    // one request to the next, and returns the answer's code. Without an answer value(0) would
    // give 0, the code of a match, but the EXPECT before it has then already failed.
    const auto attempt = [&](const QString& result) {
        BiometricAnswers answers;
        startScanning(*bio, *mock, answers);
        status(*mock, result, true);
        EXPECT_TRUE(eventually([&] { return !answers.got.isEmpty(); }));
        return answers.got.value(0).second;
    };
    // Were the limit 3, the run would be: two NoMatch, a match that clears the count, two NoMatch
    // again, then LockedOut on the third miss in a row. Without the clearing, the lockout would
    // come on the first miss after the match.
    const int n = FprintdBiometrics::kTriesBeforeLockout;
    // A match in between starts the count afresh.
    for (int i = 1; i < n; ++i)
        EXPECT_EQ(attempt(QStringLiteral("verify-no-match")), FprintdBiometrics::NoMatch);
    EXPECT_EQ(attempt(QStringLiteral("verify-match")), 0);
    for (int i = 1; i < n; ++i)
        EXPECT_EQ(attempt(QStringLiteral("verify-no-match")), FprintdBiometrics::NoMatch);
    EXPECT_EQ(attempt(QStringLiteral("verify-no-match")), FprintdBiometrics::LockedOut);
    // The lockout asked for the password once; the reader may be tried again afterwards.
    EXPECT_EQ(attempt(QStringLiteral("verify-no-match")), FprintdBiometrics::NoMatch);
}

TEST_F(FprintdBiometricsTest, ReaderClaimedByAnotherProgramIsLeftAlone) {
    auto mock = fprintd();
    QDBusConnection other = bus.newConnection(QStringLiteral("other-program"));
    QDBusMessage claim = QDBusMessage::createMethodCall(
        QStringLiteral("net.reactivated.Fprint"), kDevice, kDeviceIface, QStringLiteral("Claim"));
    claim << QString();
    ASSERT_EQ(other.call(claim).type(), QDBusMessage::ReplyMessage);

    auto bio = adapter();
    BiometricAnswers answers;
    bio->evaluate(QStringLiteral("잠긴 척을 풀어요"), answers.reply());
    ASSERT_TRUE(eventually([&] { return !answers.got.isEmpty(); }));
    // The first Claim is the other program's, the second the adapter's refused one. No VerifyStop
    // or Release may follow, since the adapter never held the reader.
    settle(*mock, {kClaim, kClaim});
    EXPECT_THAT(answers.got,
                ElementsAre(std::pair{false, int(FprintdBiometrics::ClaimedElsewhere)}));
    const QDBusMessage claimant = mock->call(kManager, kMock, QStringLiteral("GetClaimant"));
    // The claimant is the unique bus name of the other connection, so its claim has outlived the
    // refused request.
    EXPECT_EQ(claimant.arguments().value(0).toString(), other.baseService());
}

TEST_F(FprintdBiometricsTest, RefusedStartStillReleasesTheReader) {
    auto mock = fprintd();
    // Makes the mock refuse VerifyStart after Claim has succeeded, which leaves the adapter
    // holding a reader that does not scan.
    control(*mock, QStringLiteral("SetError"),
            {QStringLiteral("VerifyStart"),
             QStringLiteral("net.reactivated.Fprint.Error.NoEnrolledPrints")});
    auto bio = adapter();
    BiometricAnswers answers;
    bio->evaluate(QStringLiteral("잠긴 척을 풀어요"), answers.reply());
    // The refused start is followed by both VerifyStop and Release. Without the Release the reader
    // would stay claimed and later requests would find it taken.
    settle(*mock, {kClaim, kStart, kStop, kRelease});
    EXPECT_THAT(answers.got, ElementsAre(std::pair{false, int(FprintdBiometrics::NotEnrolled)}));
}

TEST_F(FprintdBiometricsTest, ReaderOrDaemonVanishingAnswersOnce) {
    {
        SCOPED_TRACE("reader unplugged");
        auto mock = fprintd();
        auto bio = adapter();
        BiometricAnswers answers;
        startScanning(*bio, *mock, answers);
        // The device goes away during the scan, with no last status to end it, so the adapter has
        // to notice the removal itself.
        control(*mock, QStringLiteral("RemoveDevice"));
        // Nothing left to stop or release.
        settle(*mock, {kClaim, kStart});
        EXPECT_THAT(answers.got,
                    ElementsAre(std::pair{false, int(FprintdBiometrics::NotAvailable)}));
    }
    {
        SCOPED_TRACE("daemon gone");
        auto mock = fprintd();
        auto bio = adapter();
        BiometricAnswers answers;
        startScanning(*bio, *mock, answers);
        mock->stop();
        ASSERT_TRUE(eventually([&] { return !answers.got.isEmpty(); }));
        // A plain wait instead of settle(), because a stopped mock can no longer be asked for its
        // calls. It leaves time for a second answer to show up.
        QTest::qWait(100);
        EXPECT_THAT(answers.got,
                    ElementsAre(std::pair{false, int(FprintdBiometrics::NotAvailable)}));
        // The next request finds no daemon and says so.
        BiometricAnswers next;
        bio->evaluate(QStringLiteral("잠긴 척을 풀어요"), next.reply());
        ASSERT_TRUE(eventually([&] { return !next.got.isEmpty(); }));
        // Looks only at the success flag; which error code the request gives is left open here.
        EXPECT_FALSE(next.got.value(0).first);
    }
}

TEST_F(FprintdBiometricsTest, InvalidateStopsReleasesAndAnswersOnceAsCancelled) {
    auto mock = fprintd();
    auto bio = adapter();
    BiometricAnswers answers;
    startScanning(*bio, *mock, answers);
    bio->invalidate();
    EXPECT_THAT(answers.got, IsEmpty()); // later, not within invalidate
    // Cancelling has to run the same clean-up as a finished scan, with one VerifyStop and one
    // Release.
    settle(*mock, {kClaim, kStart, kStop, kRelease});
    // A late status of the abandoned scan, and a second invalidate, change nothing.
    status(*mock, QStringLiteral("verify-match"), true);
    bio->invalidate();
    QTest::qWait(100);
    // Still the single Cancelled answer: the late match neither replaced it nor added a second
    // one.
    EXPECT_THAT(answers.got, ElementsAre(std::pair{false, int(FprintdBiometrics::Cancelled)}));
}

TEST_F(FprintdBiometricsTest, InvalidateAnswersAtOnceEvenWhenTheDaemonHangs) {
    auto mock = fprintd({{"hang", true}});
    auto bio = adapter();
    BiometricAnswers answers;
    bio->evaluate(QStringLiteral("잠긴 척을 풀어요"), answers.reply());
    // Called before the event loop has run once, so the request is cancelled while its first call
    // to the daemon is still unanswered.
    bio->invalidate();
    // On the next turn of the event loop, not after the hung call has timed out.
    QCoreApplication::processEvents();
    // A single pass of the loop has to be enough, so the answer must not depend on any reply from
    // the daemon.
    EXPECT_THAT(answers.got, ElementsAre(std::pair{false, int(FprintdBiometrics::Cancelled)}));
}

TEST_F(FprintdBiometricsTest, OneRequestAtATime) {
    auto mock = fprintd();
    auto bio = adapter();
    BiometricAnswers first, second;
    startScanning(*bio, *mock, first);
    bio->evaluate(QStringLiteral("잠긴 척을 풀어요"), second.reply());
    ASSERT_TRUE(eventually([&] { return !second.got.isEmpty(); }));
    // The newcomer is turned away at once instead of being queued, and the scan of the first
    // request goes on.
    EXPECT_THAT(second.got, ElementsAre(std::pair{false, int(FprintdBiometrics::Busy)}));
    EXPECT_THAT(first.got, IsEmpty());
    EXPECT_THAT(calls(*mock), ElementsAre(kClaim, kStart)); // the reader was not touched

    status(*mock, QStringLiteral("verify-match"), true);
    ASSERT_TRUE(eventually([&] { return !first.got.isEmpty(); }));
    // Asked again straight away, while the reader is still being given back: the new request
    // waits for that, then claims it afresh.
    BiometricAnswers third;
    bio->evaluate(QStringLiteral("잠긴 척을 풀어요"), third.reply());
    // Six calls are the four of the first request plus Claim and VerifyStart of the third.
    ASSERT_TRUE(eventually([&] { return calls(*mock).size() == 6; }));
    // The order is the point: the second Claim comes after Release. Sent any earlier, it would
    // meet a reader that is still claimed.
    EXPECT_THAT(calls(*mock), ElementsAre(kClaim, kStart, kStop, kRelease, kClaim, kStart));
    status(*mock, QStringLiteral("verify-no-match"), true);
    settle(*mock, {kClaim, kStart, kStop, kRelease, kClaim, kStart, kStop, kRelease});
    EXPECT_THAT(first.got, ElementsAre(std::pair{true, 0}));
    EXPECT_THAT(third.got, ElementsAre(std::pair{false, int(FprintdBiometrics::NoMatch)}));
}

TEST_F(FprintdBiometricsTest, StatusesFromAnyoneButTheDaemonAreIgnored) {
    auto mock = fprintd();
    auto bio = adapter();
    BiometricAnswers answers;
    startScanning(*bio, *mock, answers);
    // Another program on the bus claims a match for our reader.
    QDBusConnection other = bus.newConnection(QStringLiteral("forger"));
    // Path, interface, member and arguments are those of a real status; only the sender differs.
    // The adapter therefore has to tell the signals apart by who sent them.
    QDBusMessage forged =
        QDBusMessage::createSignal(kDevice, kDeviceIface, QStringLiteral("VerifyStatus"));
    forged << QStringLiteral("verify-match") << true;
    ASSERT_TRUE(other.send(forged));
    // Nothing observable is expected to happen, so there is no condition to wait for; the fixed
    // time lets the signal arrive.
    QTest::qWait(200);
    EXPECT_THAT(answers.got, IsEmpty());
    // The daemon's own status is then accepted, which shows that the request was still waiting and
    // that the false match left no trace in it.
    status(*mock, QStringLiteral("verify-no-match"), true);
    ASSERT_TRUE(eventually([&] { return !answers.got.isEmpty(); }));
    EXPECT_THAT(answers.got, ElementsAre(std::pair{false, int(FprintdBiometrics::NoMatch)}));
}

TEST_F(FprintdBiometricsTest, DestroyedAdapterNeverRepliesAndGivesTheReaderBack) {
    // Asks the mock who holds the reader; an empty string means nobody.
    const auto claimant = [](const DBusMock& mock) {
        return mock.call(kManager, kMock, QStringLiteral("GetClaimant")).arguments().value(0);
    };
    {
        SCOPED_TRACE("destroyed while scanning");
        auto mock = fprintd();
        BiometricAnswers answers;
        auto bio = adapter();
        startScanning(*bio, *mock, answers);
        // Most likely past the answer to VerifyStart by now; if not, the call's own callback
        // gives the reader back, which is what this checks as well.
        QTest::qWait(100);
        bio.reset();
        // The adapter is already gone here, so VerifyStop and Release have to get through without
        // the object that started the scan.
        settle(*mock, {kClaim, kStart, kStop, kRelease});
        // settle() has run the event loop, so a reply left behind by the adapter would be in the
        // list by now.
        EXPECT_THAT(answers.got, IsEmpty());
        EXPECT_EQ(claimant(*mock).toString(), QString());
    }
    {
        SCOPED_TRACE("destroyed with its answer queued");
        auto mock = fprintd();
        BiometricAnswers answers;
        auto bio = adapter();
        startScanning(*bio, *mock, answers);
        bio->invalidate(); // queues the answer ...
        bio.reset();       // ... which must now never run
        // invalidate() has already begun to give the reader back when the adapter is destroyed.
        // Destruction must neither cut that short nor repeat it: one VerifyStop and one Release in
        // all.
        settle(*mock, {kClaim, kStart, kStop, kRelease});
        EXPECT_THAT(answers.got, IsEmpty());
        EXPECT_EQ(claimant(*mock).toString(), QString());
    }
}

} // namespace
