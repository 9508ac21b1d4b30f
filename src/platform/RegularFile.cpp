/*
 * Reads a whole file into memory under a size cap, opening it once and making each check on that
 * descriptor, so the file examined is the file read. A missing file gives a default-constructed
 * result; other failures give a Damaged one with a reason.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brelwick {
namespace {

RegularFile damaged(const QString& reason) {
    RegularFile r;
    r.status = RegularFile::Status::Damaged;
    r.reason = reason;
    return r;
}

} // namespace

RegularFile RegularFile::read(const QString& path, qint64 cap, Links links) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer that never comes.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                              (links == Links::refuse ? O_NOFOLLOW : 0));
    if (fd < 0) {
        // ENOTDIR means a parent in the path is no directory, so the file cannot exist either.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        if (errno == ELOOP && links == Links::refuse)
            return damaged(QStringLiteral("a symbolic link"));
        return damaged(QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return damaged(QStringLiteral("not a regular file"));
    }
    if (info.st_size > cap) {
        ::close(fd);
        return damaged(QStringLiteral("larger than %1 bytes").arg(cap));
    }
    // The size may change under us: the buffer grows as needed, up to cap + 1 bytes.
    RegularFile r;
    r.status = Status::Read;
    // The spare byte lets an unchanged file reach end of file without growing the buffer, and
    // keeps the size above zero so that doubling works.
    r.bytes.resize(qsizetype(info.st_size) + 1);
    qsizetype done = 0;
    for (;;) {
        if (done == r.bytes.size()) {
            if (done > cap)
                break;
            // With cap 100 and a 10-byte file that keeps growing, the buffer goes 11, 22, 44, 88,
            // 101; filling byte 101 proves the file too large.
            r.bytes.resize(qsizetype(qMin<qint64>(cap + 1, qint64(done) * 2)));
        }
        const ssize_t n = ::read(fd, r.bytes.data() + done, size_t(r.bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved first, since close() may overwrite errno.
            const int code = errno;
            ::close(fd);
            return damaged(QString::fromLocal8Bit(std::strerror(code)));
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    if (done > cap)
        return damaged(QStringLiteral("larger than %1 bytes").arg(cap));
    r.bytes.resize(done);
    return r;
}

} // namespace brelwick
