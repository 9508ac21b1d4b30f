/*
 * Pins down how long wrong passwords and reader lockouts keep unlocking closed, and which answers
 * a fingerprint request listens to. The waits are measured on FakeClock, which the tests move by
 * hand, so their ends can be checked to the millisecond; only the request's timeout runs on real
 * time. FakeBiometrics holds the answer callback of a started request until the test delivers it,
 * through finish or by calling the callback itself.
 */
#include "lock/UnlockGate.h"
#include "FakeBiometrics.h"
#include "FakeClock.h"
#include "lock/FingerprintRequest.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>

namespace brelwick::test {
namespace {

TEST(UnlockGate, TheBackOffGrowsByThirtySecondsFromTheFifthUpToFiveMinutes) {
    // The wait is 30 s times the failures beyond the fourth, capped at 300: 13 gives 9 * 30 = 270
    // and 14 reaches the cap. With INT64_MAX, multiplying before capping would overflow.
    const struct {
        qint64 failures;
        int seconds;
    } table[] = {{0, 0},    {1, 0},    {4, 0},    {5, 30},   {6, 60},          {7, 90},
                 {13, 270}, {14, 300}, {15, 300}, {20, 300}, {1'000'000, 300}, {INT64_MAX, 300}};
    for (const auto& row : table)
        EXPECT_EQ(UnlockGate::backOffSeconds(row.failures), row.seconds) << row.failures;
}

TEST(UnlockGate, ClosesFromTheFifthFailureAndCountsTheWaitUpInWholeSeconds) {
    FakeClock clock;
    UnlockGate gate(clock);
    for (int i = 1; i < UnlockGate::kBackOffStart; ++i) {
        EXPECT_FALSE(gate.fail()) << i;
        EXPECT_FALSE(gate.secondsLeft()) << i;
    }
    EXPECT_TRUE(gate.fail());
    EXPECT_EQ(gate.secondsLeft(), 31); // 30 s left reads one more, as a countdown does
    clock.advance(0.6);
    EXPECT_EQ(gate.secondsLeft(), 30); // 29.4 s left
    clock.advance(29.399);
    // The reading is the whole seconds left plus one, so 0.001 s left still shows 1 and not 0
    // while the gate is closed.
    EXPECT_EQ(gate.secondsLeft(), 1);
    clock.advance(0.001);
    EXPECT_FALSE(gate.secondsLeft()); // open at the very instant

    // The next failure closes it longer; a wall clock set either way changes nothing.
    EXPECT_TRUE(gate.fail());
    EXPECT_EQ(gate.blockedUntil(), clock.in(60));
    clock.stepWall(-2 * 3600);
    EXPECT_EQ(gate.secondsLeft(), 61);
    clock.stepWall(4 * 3600);
    EXPECT_EQ(gate.secondsLeft(), 61);
}

TEST(UnlockGate, ACountStartedAgainLeavesAClosedGateClosed) {
    FakeClock clock;
    UnlockGate gate(clock);
    for (int i = 0; i < UnlockGate::kBackOffStart; ++i)
        gate.fail();
    const auto until = gate.blockedUntil();
    gate.resetFailures();
    EXPECT_EQ(gate.failures(), 0);
    EXPECT_EQ(gate.blockedUntil(), until);
    EXPECT_TRUE(gate.secondsLeft());
    clock.advance(UnlockGate::backOffSeconds(UnlockGate::kBackOffStart));
    EXPECT_FALSE(gate.fail()); // the first of a new count closes nothing
    // A failure whose wait is 0 leaves the old instant in place instead of writing a new one.
    EXPECT_EQ(gate.blockedUntil(), until);
}

TEST(FingerprintRequest, TheLockoutLastsAsLongAsThePasswordBackOff) {
    // Lockout n waits as long as password failure n + 4, so the first already costs 30 s; at
    // INT64_MAX neither that offset nor the product may overflow.
    const struct {
        qint64 lockouts;
        int seconds;
    } cases[] = {{0, 0}, {1, 30}, {2, 60}, {9, 270}, {10, 300}, {50, 300}, {INT64_MAX, 300}};
    for (const auto& row : cases)
        EXPECT_EQ(FingerprintRequest::lockoutSeconds(row.lockouts), row.seconds) << row.lockouts;
}

TEST(FingerprintRequest, AnAbandonedRequestsLateAnswerDoesNotEndTheNewerOne) {
    FakeClock clock;
    FakeBiometrics reader;
    FingerprintRequest request(reader, clock);
    QSignalSpy finished(&request, &FingerprintRequest::finished);

    request.start(QStringLiteral("r"));
    // Taken out of the fake so that the second start cannot replace it and it can be called late.
    auto firstAnswer = std::exchange(reader.pending, {});
    request.cancel();
    EXPECT_EQ(reader.invalidations, 1);
    request.start(QStringLiteral("r"));
    firstAnswer(false, -2);
    EXPECT_TRUE(request.pending());
    EXPECT_EQ(finished.count(), 0);

    reader.finish(true, 0);
    EXPECT_FALSE(request.pending());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toBool(), true);

    // A cancelled request with no newer one still answers: its caller decides.
    request.start(QStringLiteral("r"));
    request.cancel();
    reader.finish(false, -2);
    EXPECT_EQ(finished.count(), 2);
}

TEST(FingerprintRequest, EachLockoutRefusesTheReaderLongerAndOtherFailuresDoNot) {
    FakeClock clock;
    FakeBiometrics reader;
    FingerprintRequest request(reader, clock);
    // One request lives through all rows, so its lockout count carries over: the second -8 gives
    // 60 s although -2 came between, which shows that other codes do not reset the count.
    const struct {
        int code;
        int refusedSeconds;
    } answers[] = {{-1, 0}, {-8, 30}, {-2, 0}, {-8, 60}, {-9, 0}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.code);
        ASSERT_FALSE(request.lockedOut());
        request.start(QStringLiteral("r"));
        reader.finish(false, answer.code);
        EXPECT_EQ(request.lockedOut(), answer.refusedSeconds > 0);
        if (answer.refusedSeconds > 0) {
            EXPECT_EQ(request.blockedUntil(), clock.in(answer.refusedSeconds));
            clock.stepWall(-2 * 3600); // set back: no longer for that
            // Still closed at 29.999 s and open at 30; the opening is checked by the assertion at
            // the top of the next round.
            clock.advance(answer.refusedSeconds - 0.001);
            EXPECT_TRUE(request.lockedOut());
            clock.advance(0.001);
        }
    }
}

TEST(FingerprintRequest, OnlyARequestStillPendingRunsOutOfTime) {
    FakeClock clock;
    FakeBiometrics reader;
    FingerprintRequest request(reader, clock);
    request.setTimeout(std::chrono::milliseconds(20));
    QSignalSpy timedOut(&request, &FingerprintRequest::timedOut);

    request.start(QStringLiteral("r"));
    reader.finish(false, -1);
    // Three times the timeout, with the event loop running, so a timer left going after the answer
    // would fire here.
    QTest::qWait(60);
    EXPECT_EQ(timedOut.count(), 0);

    request.start(QStringLiteral("r"));
    EXPECT_TRUE(timedOut.wait(2000));
    EXPECT_EQ(timedOut.count(), 1);
    EXPECT_TRUE(request.pending()); // giving up is the caller's: the reader is told then
    EXPECT_EQ(reader.invalidations, 0);
}

} // namespace
} // namespace brelwick::test
