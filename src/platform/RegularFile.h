#pragma once

#include <QByteArray>
#include <QString>

namespace brelwick {

/// What reading a file from outside gave. Only a regular file within the size cap is
/// read; a FIFO, device, folder, socket or oversized file is Damaged without waiting.
struct RegularFile {
    enum class Status { Read, Missing, Damaged };
    Status status = Status::Missing;
    QByteArray bytes;
    /// Why it is damaged, for developer traces.
    QString reason;

    /// Reads path (following symbolic links) when it is a regular file of at most cap bytes.
    static RegularFile read(const QString& path, qint64 cap);
};

} // namespace brelwick
