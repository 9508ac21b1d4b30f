// The words that ask the running agent: `lock --agent` and `awake`. Where no agent runs,
// `awake --while` and `awake --` keep the computer awake themselves.
#include "app/Modes.h"

#include "agent/AgentTexts.h"
#include "app/AppTexts.h"
#include "app/CommandLine.h"
#include "platform/Paths.h"
#include "platform/linux/DBusAgentClient.h"
#include "platform/linux/LinuxPowerAssertions.h"
#include "platform/linux/LinuxProcessWatch.h"
#include "platform/linux/UnixSignalWatcher.h"
#include "awake/SleepBlocker.h"
#include "prefs/DefaultsStore.h"
#include "prefs/Prefs.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace brelwick::Modes {

namespace {

using Reply = DBusAgentClient::Reply;
using Words = CommandLine::AwakeWords;

// Standard output stays free for the status line. Each message written here ends in Qt::endl, so
// it is flushed before the process goes on or exits.
QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

/// The exit status of a request the agent did not carry out, said on standard error.
int notDone(const Reply& r) {
    if (r.outcome == Reply::Outcome::noAgent) {
        err() << AppTexts::noAgent << Qt::endl;
        return CommandLine::kNoAgentStatus;
    }
    err() << r.message << Qt::endl;
    return 1;
}

// Reads the state afresh, so after `on`, `off` or `toggle` the line shows what the agent reports,
// not what was requested.
int printStatus(const DBusAgentClient& agent, QTextStream& out) {
    const Reply r = agent.property(QStringLiteral("AwakeStatus"));
    if (r.outcome != Reply::Outcome::done)
        return notDone(r);
    out << r.value.toString() << Qt::endl;
    return 0;
}

/// Keeps awake as the agent's keep-awake would, for as long as this lives.
class HoldHere {
public:
    HoldHere()
        : prefs_(store_),
          power_(LinuxPowerAssertions::forDesktop(QDBusConnection::systemBus(),
                                                  QDBusConnection::sessionBus(), nullptr)),
          blocker_(*power_) {
        blocker_.update(true, prefs_.suppressScreenSaver());
    }
    ~HoldHere() { blocker_.releaseAll(); }

private:
    // The order matters: prefs_ is built from store_ and blocker_ from *power_, and destruction
    // runs backwards, so power_ is still there when blocker_ goes.
    DefaultsStore store_{Paths::configDir()};
    Prefs prefs_;
    std::unique_ptr<LinuxPowerAssertions> power_;
    SleepBlocker blocker_;
};

int awakeWhile(const DBusAgentClient& agent, qint64 pid, QTextStream& out) {
    // The agent is asked first, and its refusal is final. Only when it neither did the job nor
    // refused it does this process watch and hold by itself.
    const Reply r = agent.call(QStringLiteral("AwakeWhile"), {QVariant::fromValue(uint(pid))});
    if (r.outcome == Reply::Outcome::done)
        return printStatus(agent, out);
    if (r.outcome == Reply::Outcome::refused)
        return notDone(r);

    LinuxProcessWatch processes;
    const auto watched =
        processes.watch(pid, uint(::getuid()), [] { QCoreApplication::exit(0); });
    if (!watched.handle) {
        err() << (watched.refusal == ProcessWatch::Refusal::notOwned
                      ? AgentTexts::notYourProcess(pid)
                      : AgentTexts::noSuchProcess(pid))
              << Qt::endl;
        return 1;
    }
    err() << AppTexts::holdingWithoutAgent(pid) << Qt::endl;
    // Taken only once the watch stands, so a wrong PID never holds anything. Both ways out, the
    // watched process ending and a request to terminate, leave exec() normally, so the destructor
    // runs and releases the hold.
    const HoldHere hold;
    UnixSignalWatcher terminator;
    QObject::connect(&terminator, &UnixSignalWatcher::terminateRequested,
                     [] { QCoreApplication::exit(0); });
    return QCoreApplication::exec();
}

// Shared with the signal handler, hence the type. 0 means there is nobody to pass a signal to:
// before the fork, in the child itself, and after the child has been reaped, when its PID may go
// to another process.
volatile sig_atomic_t runningChild = 0;

/// Passes on what another process sent; the terminal's own signals reach the command's
/// process group already, and a second one could end it differently.
void passOn(int signal, siginfo_t* info, void*) {
    // On Linux kill() gives si_code 0 and sigqueue() -1, while Ctrl+C at the terminal comes from
    // the kernel with a positive code and is dropped here.
    if (info && info->si_code <= 0 && runningChild > 0)
        ::kill(pid_t(runningChild), signal);
}

// Catching these also keeps this process alive through them, so it can still wait for the command
// and return its status.
constexpr int kPassedOn[] = {SIGINT, SIGTERM, SIGHUP};

/// Runs the command and answers as a shell would: its exit status, 128 + the signal that
/// ended it, 127 when it was not found, 126 when it could not be run.
int run(int& argc, char** argv, const QStringList& command) {
    std::vector<QByteArray> bytes;
    for (const QString& word : command)
        bytes.push_back(word.toLocal8Bit());
    // The pointers lead into bytes, which is complete by now and outlives the exec. There is at
    // least one word, since awakeWords() refuses a bare `--`.
    std::vector<char*> args;
    for (QByteArray& b : bytes)
        args.push_back(b.data());
    args.push_back(nullptr);

    struct sigaction action = {};
    action.sa_sigaction = passOn;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int s : kPassedOn)
        ::sigaction(s, &action, nullptr);

    // Before any thread of the bus library exists: only this one is copied.
    int execFailed[2];
    // Tells a failed exec from a command that itself returns 127: success closes the child's end
    // and the read gives 0 bytes, failure sends errno through it.
    if (::pipe2(execFailed, O_CLOEXEC) != 0)
        return 126;
    const pid_t child = ::fork();
    if (child < 0) {
        const int code = errno;
        err() << AppTexts::commandNotRun(command.constFirst(),
                                            QString::fromLocal8Bit(std::strerror(code)))
              << Qt::endl;
        return 126;
    }
    if (child == 0) {
        ::close(execFailed[0]);
        ::execvp(args[0], args.data());
        // Saved before write() can change it. _exit() then skips the exit handlers and buffers
        // copied from the parent.
        const int code = errno;
        [[maybe_unused]] const auto n = ::write(execFailed[1], &code, sizeof code);
        ::_exit(code == ENOENT ? 127 : 126);
    }
    runningChild = child;
    ::close(execFailed[1]);
    int code = 0;
    ssize_t got;
    // Waits until the exec has worked or failed. The parent's own write end must be closed first,
    // or the end of file would never come.
    while ((got = ::read(execFailed[0], &code, sizeof code)) < 0 && errno == EINTR) {
    }
    ::close(execFailed[0]);

    int status = 0;
    auto reap = [&] {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        runningChild = 0;
    };
    if (got == ssize_t(sizeof code)) {
        reap();
        err() << (code == ENOENT ? AppTexts::commandNotFound(command.constFirst())
                                 : AppTexts::commandNotRun(
                                       command.constFirst(),
                                       QString::fromLocal8Bit(std::strerror(code))))
              << Qt::endl;
        return code == ENOENT ? 127 : 126;
    }

    QCoreApplication app(argc, argv);
    const DBusAgentClient agent;
    std::optional<HoldHere> hold;
    // The child is not reaped before this call, so its PID cannot have passed to another process
    // even if the command has finished.
    const Reply r = agent.call(QStringLiteral("AwakeWhile"), {QVariant::fromValue(uint(child))});
    if (r.outcome == Reply::Outcome::noAgent)
        hold.emplace();
    // A command that has ended already needs nothing held; any other refusal is said.
    else if (r.outcome == Reply::Outcome::refused &&
             r.error != QStringLiteral("com.tarvenox.brelwick.Error.NoSuchProcess"))
        err() << r.message << Qt::endl;
    reap();
    hold.reset();
    // A command ended by SIGTERM (15) gives 143; one that exits with 3 gives 3.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int agentLock(int& argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const Reply r = DBusAgentClient().call(QStringLiteral("Lock"));
    return r.outcome == Reply::Outcome::done ? 0 : notDone(r);
}

int awake(int& argc, char** argv, const QStringList& arguments, QTextStream& out) {
    const auto words = CommandLine::awakeWords(arguments);
    if (!words)
        return 1;
    // Goes first because run() has to fork before a QCoreApplication exists, and it makes its own
    // afterwards.
    if (words->kind == Words::Kind::run)
        return run(argc, argv, words->command);

    const QCoreApplication app(argc, argv);
    const DBusAgentClient agent;
    switch (words->kind) {
    case Words::Kind::status:
        break;
    case Words::Kind::set:
        if (const Reply r = agent.call(QStringLiteral("SetAwake"), {words->minutes});
            r.outcome != Reply::Outcome::done)
            return notDone(r);
        break;
    case Words::Kind::toggle:
        if (const Reply r = agent.call(QStringLiteral("ToggleAwake"));
            r.outcome != Reply::Outcome::done)
            return notDone(r);
        break;
    case Words::Kind::whilePid:
        return awakeWhile(agent, words->pid, out);
    case Words::Kind::run:
        break;
    }
    return printStatus(agent, out);
}

} // namespace brelwick::Modes
