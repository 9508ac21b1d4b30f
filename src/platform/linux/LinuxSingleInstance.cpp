#include "platform/linux/LinuxSingleInstance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace brelwick {
namespace {
const QString kPath = QStringLiteral("/com/tarvenox/brelwick");
const QString kInterface = QStringLiteral("com.tarvenox.brelwick");
const QString kMember = QStringLiteral("open");
} // namespace

LinuxSingleInstance::LinuxSingleInstance(QString dir, QObject* parent)
    : SingleInstance(parent), dir_(std::move(dir)) {}

SingleInstance::Claim LinuxSingleInstance::claim() {
    QDir().mkpath(dir_);
    const QByteArray path = QFile::encodeName(dir_ + QStringLiteral("/agent.lock"));
    // The descriptor is deliberately never closed: the lock lives as long as the process.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Claim::Unguarded;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Claim::Held;
    if (errno == EWOULDBLOCK)
        return Claim::HeldElsewhere;
    ::close(fd);
    return Claim::Unguarded;
}

void LinuxSingleInstance::postOpen() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.send(QDBusMessage::createSignal(kPath, kInterface, kMember));
    // send() only queues; make sure the bytes leave before the process exits.
    bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                            QStringLiteral("/org/freedesktop/DBus"),
                                            QStringLiteral("org.freedesktop.DBus"),
                                            QStringLiteral("GetId")),
             QDBus::Block, 250);
}

bool LinuxSingleInstance::listen() {
    return QDBusConnection::sessionBus().connect(QString(), kPath, kInterface, kMember, this,
                                                 SLOT(onOpenSignal()));
}

void LinuxSingleInstance::onOpenSignal() { Q_EMIT openRequested(); }

} // namespace brelwick
