#include "platform/AtomicFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brelwick {
namespace {

bool fail(QString* error, const QString& step, int code) {
    if (error)
        *error = step + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
    return false;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, unsigned mode,
                         QString* error) {
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp = target + ".XXXXXX";
    // mkostemp creates the file 0600, so a secret is never readable by others.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(error, QStringLiteral("cannot create a file beside ") + path, errno);

    auto abandon = [&](const QString& step) {
        const int code = errno;
        ::close(fd);
        ::unlink(temp.constData());
        return fail(error, step, code);
    };
    if (::fchmod(fd, mode) != 0)
        return abandon(QStringLiteral("cannot set permissions"));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return abandon(QStringLiteral("cannot write ") + path);
        done += n;
    }
    if (::fsync(fd) != 0)
        return abandon(QStringLiteral("cannot write ") + path);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        return fail(error, QStringLiteral("cannot write ") + path, code);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        return fail(error, QStringLiteral("cannot replace ") + path, code);
    }
    return true;
}

} // namespace brelwick
