#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QUuid>

namespace brelwick::test {

/// A dbus-daemon of the test's own, so services played by mocks never meet those of other
/// tests running at the same time. It plays the system bus as well as a session bus.
class PrivateBus {
public:
    PrivateBus() {
        const QString config = qEnvironmentVariable("BRELWICK_SOURCE_DIR") +
                               QStringLiteral("/tests/dbus/session.conf");
        // It complains about fd limits it may not raise as non-root; nothing of ours.
        daemon_.setStandardErrorFile(QProcess::nullDevice());
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        name_ = QStringLiteral("test-bus-") + QUuid::createUuid().toString(QUuid::Id128);
        if (!address_.isEmpty())
            connection_ = QDBusConnection::connectToBus(address_, name_);
    }
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(name_);
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    QString address() const { return address_; }
    /// The test's own connection to this bus.
    QDBusConnection connection() const { return connection_; }
    /// Another connection, as a second client of the bus would have.
    QDBusConnection newConnection(const QString& tag) const {
        return QDBusConnection::connectToBus(address_, name_ + QLatin1Char('-') + tag);
    }
    bool hasOwner(const QString& service) const {
        return connection_.isConnected() && connection_.interface()->isServiceRegistered(service);
    }

private:
    QProcess daemon_;
    QString address_;
    QString name_;
    QDBusConnection connection_{QString()};
};

} // namespace brelwick::test
