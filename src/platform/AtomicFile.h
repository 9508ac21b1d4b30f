#pragma once

#include <QByteArray>
#include <QString>

namespace brelwick {

/// Replaces path with bytes in one step: a temporary file in the same folder,
/// created with `mode` (never wider, not even for a moment), flushed, then
/// renamed over the old file. On failure the old file is untouched and
/// *error (when given) says which step failed and why.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, unsigned mode,
                         QString* error = nullptr);

/// Removes what writeFileAtomically(path) leaves behind when its process dies between
/// creating the temporary file and renaming it: files named path + "." + six letters or
/// digits. The caller makes sure no writer of path is at work.
void removeStaleTemporaries(const QString& path);

/// An advisory lock on a folder, held for the object's life; released by the kernel when
/// the process dies. Without the folder, nothing is held and nothing is waited for.
class FolderLock {
public:
    enum class Mode { Shared, ExclusiveIfFree };
    FolderLock(const QString& folder, Mode mode);
    ~FolderLock();
    /// False only when ExclusiveIfFree found the folder busy or cannot lock at all.
    bool held() const { return held_; }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
    bool held_ = false;
};

} // namespace brelwick
