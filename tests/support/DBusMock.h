#pragma once

#include "support/PrivateBus.h"

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace brelwick::test {

/// A service played by python3-dbusmock on a private bus, from one of dbusmock's templates
/// ("logind") or one of ours in tests/dbus/ ("screensaver" for screensaver.py).
class DBusMock {
public:
    DBusMock(const PrivateBus& bus, const QString& templ, QString service,
             const QJsonObject& parameters = {})
        : bus_(bus), service_(std::move(service)) {
        const QString own = qEnvironmentVariable("BRELWICK_SOURCE_DIR") +
                            QStringLiteral("/tests/dbus/") + templ + QStringLiteral(".py");
        QStringList args{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("-t"),
                         QFile::exists(own) ? own : templ};
        if (!parameters.isEmpty())
            args << QStringLiteral("-p")
                 << QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Whichever bus the template asks for, it lands on ours.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        // The distribution's interpreter: dbusmock comes from its packages.
        process_.start(QStringLiteral("/usr/bin/python3"), args);
        process_.waitForStarted(5000);
        // Setting up, not testing: the service is usable once it owns its name.
        QElapsedTimer started;
        started.start();
        while (!bus.hasOwner(service_) && process_.state() == QProcess::Running &&
               started.elapsed() < 15000)
            QThread::msleep(20);
    }
    ~DBusMock() { stop(); }
    DBusMock(const DBusMock&) = delete;
    DBusMock& operator=(const DBusMock&) = delete;

    bool running() const {
        return process_.state() == QProcess::Running && bus_.hasOwner(service_);
    }
    qint64 pid() const { return process_.processId(); }

    /// Ends the service at once (SIGKILL), as a crash would.
    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished(5000);
    }

    /// Calls a method of the service on the test's own connection.
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& args = {}) const {
        QDBusMessage msg = QDBusMessage::createMethodCall(service_, path, interface, method);
        msg.setArguments(args);
        return bus_.connection().call(msg, QDBus::Block, 5000);
    }
    /// Calls a method of dbusmock's control interface on the template's main object.
    QDBusMessage callMock(const QString& path, const QString& method) const {
        return call(path, QStringLiteral("org.freedesktop.DBus.Mock"), method);
    }

private:
    const PrivateBus& bus_;
    QString service_;
    QProcess process_;
};

} // namespace brelwick::test
