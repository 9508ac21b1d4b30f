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

#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brelwick::Diag {
namespace {

constexpr qint64 kMaxBytes = 300000;
constexpr int kKeptCharacters = 150000;
// Only the end of a larger file is read for a cut: 150000 characters fit in it unless
// they average more than 50 bytes each.
constexpr qint64 kCutReadBytes = 8 << 20;
// What recent() reads at most; a log within its bound is far smaller.
constexpr qint64 kRecentReadBytes = 16 << 20;

// Opens path only when it is a regular file; never waits on a FIFO.
int openRegular(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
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

qint64 sizeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return info.st_size;
}

// Called with the log locked exclusively.
void cutIfTooLarge(const QString& path) {
    const int fd = openRegular(path, O_RDONLY);
    if (fd < 0)
        return;
    struct stat info {};
    std::optional<QString> text;
    if (::fstat(fd, &info) == 0 && info.st_size > kMaxBytes)
        text = readTail(fd, info.st_size, kCutReadBytes);
    ::close(fd);
    if (!text)
        return;
    // A log linked from elsewhere stays a link: the file it points to is replaced.
    const QFileInfo link(path);
    const QString target = link.isSymLink() ? link.canonicalFilePath() : path;
    if (!target.isEmpty())
        writeFileAtomically(target, tail(*text, kKeptCharacters).toUtf8(), 0644);
}

// One write on an O_APPEND descriptor: two processes appending at once never interleave
// inside a line.
void append(const QString& path, const QByteArray& line) {
    const int fd = openRegular(path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return;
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
    {
        const LogLock shared(LOCK_SH);
        if (sizeOf(path) <= kMaxBytes) {
            append(path, line);
            return;
        }
    }
    // The cut and the append that follows it are one step: no other line lands between
    // reading the old file and replacing it, and none after the cut but before ours.
    const LogLock exclusive(LOCK_EX);
    cutIfTooLarge(path);
    append(path, line);
}

QString recent(int n) {
    const RegularFile file = RegularFile::read(fileURL(), kRecentReadBytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = file.status == RegularFile::Status::Read ? decoder(file.bytes) : QString();
    if (file.status != RegularFile::Status::Read || decoder.hasError())
        return QStringLiteral("(기록 없음)");
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(qMax<qsizetype>(0, lines.size() - qMax(0, n))).join(QLatin1Char('\n'));
}

} // namespace brelwick::Diag
