#include "platform/linux/TtySecretPrompt.h"

#include <QByteArray>

#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace brelwick {
namespace {

// Closes the terminal and puts its echo back however the read ends.
class TtyGuard {
public:
    explicit TtyGuard(int fd) : fd_(fd) {}
    ~TtyGuard() {
        if (restore_)
            ::tcsetattr(fd_, TCSAFLUSH, &saved_);
        ::close(fd_);
    }
    bool echoOff() {
        if (::tcgetattr(fd_, &saved_) != 0)
            return false;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
        quiet.c_lflag |= ICANON;
        restore_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
        return restore_;
    }
    TtyGuard(const TtyGuard&) = delete;
    TtyGuard& operator=(const TtyGuard&) = delete;

private:
    int fd_;
    termios saved_{};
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
        if (n <= 0) // end of input before a line feed counts as a failed read
            return std::nullopt;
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
