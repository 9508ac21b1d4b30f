/*
 * Watches a process of a given owner and calls back once when it ends. watch() prefers a pidfd,
 * whose readability signals the end, and otherwise compares /proc/<pid>/stat at intervals. Both
 * ways must rule out that the id passes to another process while its owner and name are being
 * read, so they check the process again after reading. The returned handle carries the watch:
 * destroying it ends the watching and cancels a report still queued.
 */
#include "platform/linux/LinuxProcessWatch.h"

#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <optional>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace brelwick {
namespace {

// When polling, an end is noticed up to about this many milliseconds late.
constexpr int kPollMs = 250;

QByteArray readProc(qint64 pid, const char* entry) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1StringView(entry)));
    // A process that is gone gives empty text, which the parsers below turn into no result.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(4096);
}

struct Stat {
    char state;
    QByteArray startTime;
    // A zombie (Z) has finished but still has its /proc entry until its parent collects it, so it
    // must count as ended.
    bool ended() const { return state == 'Z' || state == 'X' || state == 'x'; }
};

std::optional<Stat> readStat(qint64 pid) {
    const QByteArray text = readProc(pid, "stat");
    // The command name in parentheses may itself hold spaces and parentheses.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // For "42 (a) b) S 1 ..." the last ')' is the one before S, and skipping two characters starts
    // the list at the state. Index 0 is thus field 3 and index 19 is field 22, which is why 20
    // entries are required.
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // From the state (field 3) on; the start time is field 22.
    if (fields.size() < 20 || fields.at(0).isEmpty())
        return std::nullopt;
    return Stat{fields.at(0).at(0), fields.at(19)};
}

std::optional<uint> realUid(qint64 pid) {
    for (const QByteArray& line : readProc(pid, "status").split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        bool ok = false;
        // The line lists several ids separated by tabs, the real one first; simplified() turns the
        // tabs into single spaces so that split() works.
        const uint uid = line.mid(4).simplified().split(' ').value(0).toUInt(&ok);
        return ok ? std::optional(uid) : std::nullopt;
    }
    return std::nullopt;
}

QString commandName(qint64 pid) {
    return QString::fromUtf8(readProc(pid, "comm")).trimmed();
}

/// The end is reported from a later turn of the loop: the owner may drop the handle in it.
class Watch : public ProcessWatch::Handle {
protected:
    explicit Watch(std::function<void()> ended) : ended_(std::move(ended)) {}
    void report() {
        if (!ended_)
            return;
        // The exchange empties ended_, so a second report does nothing. With context_ as the
        // receiver, Qt discards the queued call if the watch is destroyed first.
        QMetaObject::invokeMethod(&context_, std::exchange(ended_, {}), Qt::QueuedConnection);
    }
    QObject context_;

private:
    std::function<void()> ended_;
};

class PidfdWatch final : public Watch {
public:
    PidfdWatch(int fd, std::function<void()> ended)
        : Watch(std::move(ended)), fd_(fd), notifier_(fd, QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, &context_, [this] {
            // A pidfd stays readable once its process has ended, so the notifier would otherwise
            // fire on each turn of the loop.
            notifier_.setEnabled(false);
            report();
        });
    }
    ~PidfdWatch() override { ::close(fd_); }

private:
    int fd_;
    QSocketNotifier notifier_;
};

class PollingWatch final : public Watch {
public:
    PollingWatch(qint64 pid, QByteArray startTime, std::function<void()> ended)
        : Watch(std::move(ended)), pid_(pid), startTime_(std::move(startTime)) {
        timer_.setInterval(kPollMs);
        QObject::connect(&timer_, &QTimer::timeout, &context_, [this] {
            const auto now = readStat(pid_);
            // A different start time means that the id now belongs to another process, so the
            // watched one has ended.
            if (now && now->startTime == startTime_ && !now->ended())
                return;
            timer_.stop();
            report();
        });
        timer_.start();
    }

private:
    qint64 pid_;
    QByteArray startTime_;
    QTimer timer_;
};

// The zero timeout makes this a check that never blocks. For a pidfd, readable means that the
// process has ended.
bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

} // namespace

ProcessWatch::Result LinuxProcessWatch::watch(qint64 pid, uint owner,
                                              std::function<void()> ended) {
    Result result;
    // The early returns below rely on this preset refusal; only other outcomes overwrite it.
    result.refusal = Refusal::noSuchProcess;
    // Values above INT_MAX would be cut by the cast to pid_t and could name a different process.
    if (pid <= 0 || pid > INT_MAX)
        return result;

    if (means_ == Means::pidfd) {
        const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
        if (fd >= 0) {
            const auto uid = realUid(pid);
            result.name = commandName(pid);
            // Read while the pidfd held the process: still running now means the facts
            // were its own, not those of a process that took its id since.
            if (!uid || readable(fd)) {
                ::close(fd);
                return result;
            }
            if (*uid != owner) {
                ::close(fd);
                result.refusal = Refusal::notOwned;
                return result;
            }
            // From here on the handle owns fd and closes it; the refusals above had to do so
            // themselves.
            result.handle = std::make_unique<PidfdWatch>(fd, std::move(ended));
            result.refusal = Refusal::none;
            return result;
        }
        // ESRCH: none such; EINVAL: a thread's id. Refused by the kernel or a sandbox: poll.
        if (errno != ENOSYS && errno != EPERM)
            return result;
    }

    // Two stat reads enclose the reading of the uid and name. If the start time is the same in
    // both, the facts between them belong to one process.
    const auto before = readStat(pid);
    if (!before || before->ended())
        return result;
    const auto uid = realUid(pid);
    result.name = commandName(pid);
    const auto after = readStat(pid);
    if (!uid || !after || after->startTime != before->startTime || after->ended())
        return result;
    if (*uid != owner) {
        result.refusal = Refusal::notOwned;
        return result;
    }
    // The start time goes along so that each later poll compares against the process checked here.
    result.handle = std::make_unique<PollingWatch>(pid, before->startTime, std::move(ended));
    result.refusal = Refusal::none;
    return result;
}

} // namespace brelwick
