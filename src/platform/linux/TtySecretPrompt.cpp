#include "platform/linux/TtySecretPrompt.h"

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <termios.h>
#include <unistd.h>

namespace brelwick {
namespace {

// What the signal handlers need to give the terminal back; set only while a prompt waits.
volatile sig_atomic_t promptFd = -1;
termios savedMode{};
termios quietMode{};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

void onSignal(int signo);

void handle(int signo) {
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    ::sigaction(signo, &action, nullptr);
}

// Only async-signal-safe calls: puts echo back, then lets the signal do what it does by
// default. A stop is resumed with echo off again.
void onSignal(int signo) {
    const int saved = errno;
    const int fd = promptFd;
    if (fd >= 0) {
        ::tcsetattr(fd, TCSANOW, &savedMode);
        [[maybe_unused]] const auto n = ::write(fd, "\n", 1);
    }
    ::signal(signo, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signo);
    ::raise(signo);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr); // a termination ends the process here
    // Back from a stop.
    handle(signo);
    if (fd >= 0)
        ::tcsetattr(fd, TCSANOW, &quietMode);
    errno = saved;
}

// Closes the terminal and puts its echo back however the read ends, signals included.
class TtyGuard {
public:
    explicit TtyGuard(int fd) : fd_(fd) {}
    ~TtyGuard() {
        if (restore_) {
            for (std::size_t i = 0; i < std::size(kSignals); ++i)
                ::sigaction(kSignals[i], &previous_[i], nullptr);
            promptFd = -1;
            ::tcsetattr(fd_, TCSAFLUSH, &savedMode);
        }
        ::close(fd_);
    }
    bool echoOff() {
        if (::tcgetattr(fd_, &savedMode) != 0)
            return false;
        quietMode = savedMode;
        quietMode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
        quietMode.c_lflag |= ICANON;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            ::sigaction(kSignals[i], nullptr, &previous_[i]);
            handle(kSignals[i]);
        }
        promptFd = fd_;
        restore_ = true;
        return ::tcsetattr(fd_, TCSAFLUSH, &quietMode) == 0;
    }
    TtyGuard(const TtyGuard&) = delete;
    TtyGuard& operator=(const TtyGuard&) = delete;

private:
    int fd_;
    struct sigaction previous_[std::size(kSignals)]{};
    bool restore_ = false;
};

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

std::optional<QString> TtySecretPrompt::readSecret(const QString& prompt) {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    TtyGuard guard(fd);
    if (!guard.echoOff())
        return std::nullopt;
    if (!writeAll(fd, prompt.toUtf8()))
        return std::nullopt;

    QByteArray line;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) { // end of input before a line feed counts as a failed read
            writeAll(fd, QByteArrayLiteral("\n"));
            return std::nullopt;
        }
        if (c == '\n')
            break;
        line.append(c);
    }
    writeAll(fd, QByteArrayLiteral("\n"));
    const QString text = QString::fromUtf8(line);
    line.fill('\0');
    return text;
}

} // namespace brelwick
