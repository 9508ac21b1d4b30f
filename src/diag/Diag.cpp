#include "diag/Diag.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <QLoggingCategory>

#include <atomic>
#include <optional>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brelwick::Diag {
namespace {

Q_LOGGING_CATEGORY(lcDiag, "brelwick.diag")

constexpr qint64 kMaxBytes = 300000;
constexpr int kKeptCharacters = 150000;
// Only the end of a larger file is read for a cut: 150000 characters fit in it unless
// they average more than 50 bytes each.
constexpr qint64 kCutReadBytes = 8 << 20;
// What recent() reads at most; a log within its bound is far smaller.
constexpr qint64 kRecentReadBytes = 16 << 20;

// Said once each time logging goes off, not for every line lost while it stays off.
std::atomic<bool> loggingOff{false};

void loggingWorks() {
    loggingOff.store(false, std::memory_order_relaxed);
}

void loggingStops(const QString& path, const QString& why) {
    if (!loggingOff.exchange(true, std::memory_order_relaxed))
        qCWarning(lcDiag).noquote() << "diagnostic log off:" << path << why;
}

// Opens path only when it is a regular file of its own: never through a symbolic link (it
// may point at a file of the user's), never waiting on a FIFO. *why says what stood in the way.
int openLog(const QString& path, int flags, QString* why) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int code = errno;
        struct stat info {};
        if (code == ELOOP)
            *why = QStringLiteral("it is a symbolic link, which the log never follows");
        else if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode))
            *why = QStringLiteral("it is not a regular file");
        else
            *why = QString::fromLocal8Bit(std::strerror(code));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *why = QStringLiteral("it is not a regular file");
        return -1;
    }
    return fd;
}

// The last `count` user-perceived characters of text.
QString tail(const QString& text, int count) {
    if (text.size() <= count) // fewer code units than wanted cannot hold more characters
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype start = text.size();
    for (int i = 0; i < count; ++i) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0)
            return text;
        start = previous;
    }
    return text.mid(start);
}

// The last `limit` bytes of the file behind fd, as text; invalid UTF-8 becomes U+FFFD so
// that one bad byte cannot stop the cut for good.
std::optional<QString> readTail(int fd, qint64 size, qint64 limit) {
    const qint64 from = qMax<qint64>(0, size - limit);
    QByteArray bytes(qsizetype(size - from), '\0');
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(from + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return QString::fromUtf8(bytes);
}

// Held while a process touches the log: appends share it, a cut takes it alone, so no line
// lands in a file that a cut is about to replace.
class LogLock {
public:
    explicit LogLock(int operation) {
        fd_ = ::open(QFile::encodeName(dir()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0)
            while (::flock(fd_, operation) != 0 && errno == EINTR) {
            }
    }
    ~LogLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;

private:
    int fd_ = -1;
};

// Called with the log locked exclusively. False when the log is not a file of its own.
// The cut replaces the log's own name, never a file that a link points to.
bool cutIfTooLarge(const QString& path, QString* why) {
    const int fd = openLog(path, O_RDONLY, why);
    if (fd < 0)
        return false;
    struct stat info {};
    std::optional<QString> text;
    if (::fstat(fd, &info) == 0 && info.st_size > kMaxBytes)
        text = readTail(fd, info.st_size, kCutReadBytes);
    ::close(fd);
    if (text)
        writeFileAtomically(path, tail(*text, kKeptCharacters).toUtf8(), 0644);
    return true;
}

// One write on an O_APPEND descriptor: two processes appending at once never interleave
// inside a line.
void append(int fd, const QByteArray& line) {
    [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    ::close(fd);
}

} // namespace

QString dir() {
    static const QString location = Paths::stateDir();
    return location;
}

QString fileURL() {
    return dir() + QStringLiteral("/brelwick.log");
}

void log(const QString& text) {
    QDir().mkpath(dir());
    const QString path = fileURL();
    const QByteArray line =
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
         QStringLiteral("  ") + text + QLatin1Char('\n'))
            .toUtf8();
    QString why;
    {
        const LogLock shared(LOCK_SH);
        const int fd = openLog(path, O_WRONLY | O_APPEND | O_CREAT, &why);
        if (fd < 0)
            return loggingStops(path, why);
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_size <= kMaxBytes) {
            append(fd, line);
            return loggingWorks();
        }
        ::close(fd);
    }
    // The cut and the append that follows it are one step: no other line lands between
    // reading the old file and replacing it, and none after the cut but before ours.
    const LogLock exclusive(LOCK_EX);
    const int fd = cutIfTooLarge(path, &why) ? openLog(path, O_WRONLY | O_APPEND | O_CREAT, &why)
                                             : -1;
    if (fd < 0)
        return loggingStops(path, why);
    append(fd, line);
    loggingWorks();
}

QString recent(int n) {
    const RegularFile file =
        RegularFile::read(fileURL(), kRecentReadBytes, RegularFile::Links::refuse);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = file.status == RegularFile::Status::Read ? decoder(file.bytes) : QString();
    if (file.status != RegularFile::Status::Read || decoder.hasError())
        return QStringLiteral("(기록 없음)");
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(qMax<qsizetype>(0, lines.size() - qMax(0, n))).join(QLatin1Char('\n'));
}

} // namespace brelwick::Diag
