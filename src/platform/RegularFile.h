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

    enum class Links { follow, refuse };
    /// Reads path when it is a regular file of at most cap bytes; with Links::refuse a
    /// symbolic link in its place is Damaged, whatever it points to.
    static RegularFile read(const QString& path, qint64 cap, Links links = Links::follow);
};

} // namespace brelwick
