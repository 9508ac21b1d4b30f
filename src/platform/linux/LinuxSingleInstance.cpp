#include "platform/linux/LinuxSingleInstance.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace brelwick {
namespace {
const QString kName = QStringLiteral("com.tarvenox.brelwick");
const QString kPath = QStringLiteral("/com/tarvenox/brelwick");
const QString kInterface = QStringLiteral("com.tarvenox.brelwick");
const QString kMember = QStringLiteral("open");

// RequestName's flag and answers, as the bus defines them.
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;
constexpr uint kExists = 3;

QDBusMessage busCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}
} // namespace

LinuxSingleInstance::LinuxSingleInstance(QString dir, QObject* parent)
    : LinuxSingleInstance(std::move(dir), QDBusConnection::sessionBus(), parent) {}

LinuxSingleInstance::LinuxSingleInstance(QString dir, QDBusConnection bus, QObject* parent)
    : SingleInstance(parent), dir_(std::move(dir)), bus_(std::move(bus)) {}

LinuxSingleInstance::Guard LinuxSingleInstance::lockFile() {
    QDir().mkpath(dir_);
    const QByteArray path = QFile::encodeName(dir_ + QStringLiteral("/agent.lock"));
    // The descriptor is deliberately never closed: the lock lives as long as the process.
    // O_NONBLOCK: a FIFO in its place must not hold up the start.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return Guard::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Guard::Held;
    const int code = errno;
    ::close(fd);
    return code == EWOULDBLOCK ? Guard::HeldElsewhere : Guard::Unavailable;
}

LinuxSingleInstance::Guard LinuxSingleInstance::ownName() {
    if (!bus_.isConnected())
        return Guard::Unavailable;
    QDBusMessage request = busCall(QStringLiteral("RequestName"));
    request << kName << kDoNotQueue;
    const QDBusMessage reply = bus_.call(request, QDBus::Block, kNameRequestTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return Guard::Unavailable;
    const uint answer = reply.arguments().constFirst().toUInt();
    if (answer == kPrimaryOwner || answer == kAlreadyOwner)
        return Guard::Held;
    if (answer == kExists)
        return Guard::HeldElsewhere;
    return Guard::Unavailable;
}

SingleInstance::Claim LinuxSingleInstance::claim() {
    const Guard file = lockFile();
    if (file == Guard::HeldElsewhere)
        return Claim::HeldElsewhere;
    // Asked even when the file is held: an agent that started while agent.lock was
    // unusable holds only the name.
    const Guard name = ownName();
    if (name == Guard::HeldElsewhere)
        return Claim::HeldElsewhere;
    if (file == Guard::Held || name == Guard::Held)
        return Claim::Held;
    return Claim::Unguarded;
}

bool LinuxSingleInstance::postOpen() {
    if (!bus_.isConnected() || !bus_.send(QDBusMessage::createSignal(kPath, kInterface, kMember)))
        return false;
    // send() only queues; the bus's answer to a later call means the signal reached it.
    return bus_.call(busCall(QStringLiteral("GetId")), QDBus::Block, 250).type() ==
           QDBusMessage::ReplyMessage;
}

bool LinuxSingleInstance::listen() {
    return bus_.connect(QString(), kPath, kInterface, kMember, this, SLOT(onOpenSignal()));
}

void LinuxSingleInstance::onOpenSignal() {
    Q_EMIT openRequested();
}

} // namespace brelwick
