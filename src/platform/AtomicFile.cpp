/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target, so a
 * reader finds either the old content or the new. A process killed midway leaves its temporary
 * behind; leftovers are recognised by name, and the folder lock lets a cleanup keep clear of
 * writers that hold it shared.
 */
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
    // The temporary sits beside the target because rename cannot cross file systems.
    QByteArray temp = target + ".XXXXXX";
    // mkostemp creates the file 0600, so a secret is never readable by others.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(error, QStringLiteral("cannot create a file beside ") + path, errno);

    auto abandon = [&](const QString& step) {
        // Saved first, since close and unlink may overwrite errno.
        const int code = errno;
        ::close(fd);
        ::unlink(temp.constData());
        return fail(error, step, code);
    };
    if (::fchmod(fd, mode) != 0)
        return abandon(QStringLiteral("cannot set permissions"));
    qsizetype done = 0;
    while (done < bytes.size()) {
        // One call may take only part of the data: if 60 of 110 bytes are written, the next call
        // starts at 60 with 50 left.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return abandon(QStringLiteral("cannot write ") + path);
        done += n;
    }
    // Flushed before the rename, or a crash could leave the new name on incomplete content.
    if (::fsync(fd) != 0)
        return abandon(QStringLiteral("cannot write ") + path);
    // abandon() would close the descriptor a second time, so this failure cleans up by itself.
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

void removeStaleTemporaries(const QString& path) {
    const QFileInfo target(path);
    // mkostemp's six characters are ASCII letters and digits.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(target.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    const QDir folder = target.dir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (pattern.match(name).hasMatch())
            ::unlink(QFile::encodeName(folder.filePath(name)).constData());
    }
}

FolderLock::FolderLock(const QString& folder, Mode mode) {
    fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    // A shared request waits for an exclusive holder to finish; an exclusive one returns at once
    // if the folder is busy.
    const int operation = mode == Mode::Shared ? LOCK_SH : LOCK_EX | LOCK_NB;
    int rc = 0;
    while ((rc = ::flock(fd_, operation)) != 0 && errno == EINTR) {
    }
    held_ = rc == 0;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace brelwick
