/*
 * Runs LinuxProcessWatch on real forked children, each test once with pidfd and once with polling,
 * so both means must behave alike. A watch is asked for by process number and expected owner, and
 * gives either a handle or a reason for refusal. While the handle lives, the end of the process is
 * reported once; the tests leave time for that with eventually and qWait.
 */
#include "platform/linux/LinuxProcessWatch.h"

#include "Eventually.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace brelwick;
using Means = LinuxProcessWatch::Means;

namespace {

/// A child that sleeps until told otherwise; reaped by the test, so that it stays a zombie
/// in between, as a command's process does until its shell waits for it.
struct Child {
    // The fork happens before the constructor's body, which both processes then run. The child
    // sees 0 and stays there, so it never returns into the test; _exit ends it without running the
    // parent's exit handlers.
    pid_t pid = ::fork();
    Child() {
        if (pid == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    ~Child() {
        // After a failed fork pid is -1, and kill(-1) would signal every process this user may
        // signal.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

class ProcessWatchTest : public ::testing::TestWithParam<Means> {};

} // namespace

TEST_P(ProcessWatchTest, ReportsEachWayOfEnding) {
    for (int sig : {SIGTERM, SIGKILL, SIGSTOP}) {
        SCOPED_TRACE(sig);
        Child child;
        LinuxProcessWatch watch(GetParam());
        int ended = 0;
        auto result = watch.watch(child.pid, ::getuid(), [&] { ++ended; });
        ASSERT_TRUE(result.handle);
        EXPECT_EQ(result.refusal, ProcessWatch::Refusal::none);
        EXPECT_FALSE(result.name.isEmpty());
        ::kill(child.pid, sig);
        if (sig == SIGSTOP) {
            // Stopped is not ended.
            QTest::qWait(600);
            EXPECT_EQ(ended, 0);
            ::kill(child.pid, SIGKILL);
        }
        // Not reaped: the end shows while the process is still a zombie.
        EXPECT_TRUE(test::eventually([&] { return ended == 1; }));
        // The child is still a zombie during this wait, so anything that looks at it again must
        // not report a second end.
        QTest::qWait(300);
        EXPECT_EQ(ended, 1) << "reported once";
    }
}

TEST_P(ProcessWatchTest, RefusesWhatCannotBeWatched) {
    LinuxProcessWatch watch(GetParam());
    auto never = [] { ADD_FAILURE() << "an end was reported for a refused watch"; };

    pid_t gone = 0;
    {
        // The destructor kills and reaps the child at the closing brace, leaving a number without
        // a process.
        Child child;
        gone = child.pid;
    }
    const pid_t zombie = ::fork();
    if (zombie == 0)
        ::_exit(0);
    // WNOWAIT leaves the zombie unreaped for the cases below. With WNOHANG, waitid returns 0 even
    // if nothing has ended yet, so the zeroed si_pid tells the two apart.
    ASSERT_TRUE(test::eventually([&] {
        siginfo_t info{};
        return ::waitid(P_PID, zombie, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == zombie;
    }));

    // To kill and waitpid, 0 and -1 mean groups of processes, not one. 1 << 40 does not fit a
    // 32-bit pid_t: cut to its low 32 bits it would turn into 0.
    const struct {
        qint64 pid;
        uint owner;
        ProcessWatch::Refusal refusal;
    } cases[] = {
        {gone, ::getuid(), ProcessWatch::Refusal::noSuchProcess},
        {zombie, ::getuid(), ProcessWatch::Refusal::noSuchProcess},
        {0, ::getuid(), ProcessWatch::Refusal::noSuchProcess},
        {-1, ::getuid(), ProcessWatch::Refusal::noSuchProcess},
        {qint64(1) << 40, ::getuid(), ProcessWatch::Refusal::noSuchProcess},
        // Another user's process: this test's own, asked for as someone else's.
        {::getpid(), ::getuid() + 1, ProcessWatch::Refusal::notOwned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid);
        const auto result = watch.watch(c.pid, c.owner, never);
        EXPECT_FALSE(result.handle);
        EXPECT_EQ(result.refusal, c.refusal);
    }
    ::waitpid(zombie, nullptr, 0);
    // Time for a wrongly kept watch to call never and fail the test.
    QTest::qWait(300);
}

TEST_P(ProcessWatchTest, ADroppedWatchReportsNothing) {
    Child child;
    LinuxProcessWatch watch(GetParam());
    int ended = 0;
    auto result = watch.watch(child.pid, ::getuid(), [&] { ++ended; });
    ASSERT_TRUE(result.handle);
    ::kill(child.pid, SIGKILL);
    // The child has been killed already, but dropping the handle before the event loop runs again
    // must still silence the report.
    result.handle.reset();
    QTest::qWait(600);
    EXPECT_EQ(ended, 0);
}

INSTANTIATE_TEST_SUITE_P(Means, ProcessWatchTest, ::testing::Values(Means::pidfd, Means::polling),
                         [](const auto& info) {
                             return info.param == Means::pidfd ? "pidfd" : "polling";
                         });
