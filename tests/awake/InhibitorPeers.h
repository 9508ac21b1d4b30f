#pragma once

#include "platform/linux/LinuxPowerAssertions.h"

#include "support/DBusMock.h"
#include "support/Eventually.h"
#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QTest>
#include <gmock/gmock.h>

namespace brelwick::test {

inline const QString kWhy = QStringLiteral("brelwick: 작업 유지");
inline const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");

/// One inhibitor as a service lists it: for logind what/who/why/mode, for the desktop
/// services application/reason/flags.
using Listed = QStringList;

/// logind's own ListInhibitors.
inline QList<Listed> logindList(const DBusMock& logind) {
    const QDBusMessage reply =
        logind.call(kLogindPath, QStringLiteral("org.freedesktop.login1.Manager"),
                    QStringLiteral("ListInhibitors"));
    QList<Listed> out;
    if (reply.type() != QDBusMessage::ReplyMessage)
        return out;
    const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString what, who, why, mode;
        quint32 uid = 0, pid = 0;
        arg.beginStructure();
        arg >> what >> who >> why >> mode >> uid >> pid;
        arg.endStructure();
        out.append({what, who, why, mode});
    }
    arg.endArray();
    return out;
}

/// The inhibitors one of our tests/dbus templates holds, with their cookies.
struct Cookies {
    QList<quint32> cookies;
    QList<Listed> entries;
};

inline Cookies desktopList(const DBusMock& service, const QString& path) {
    const QDBusMessage reply = service.callMock(path, QStringLiteral("ListInhibitors"));
    Cookies out;
    if (reply.type() != QDBusMessage::ReplyMessage)
        return out;
    const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        quint32 cookie = 0, flags = 0;
        QString app, reason;
        arg.beginStructure();
        arg >> cookie >> app >> reason >> flags;
        arg.endStructure();
        out.cookies.append(cookie);
        out.entries.append({app, reason, QString::number(flags)});
    }
    arg.endArray();
    return out;
}

inline const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
inline const QString kGnomePath = QStringLiteral("/org/gnome/SessionManager");
inline const QString kPowerManagementPath =
    QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");

/// A system bus and a session bus of the test's own, and the services to put on them.
class InhibitorPeers : public ::testing::Test {
protected:
    std::unique_ptr<LinuxPowerAssertions> desktop() {
        return LinuxPowerAssertions::forDesktop(system.newConnection(tag()),
                                                session.newConnection(tag()), nullptr);
    }
    std::unique_ptr<DBusMock> logind() {
        return std::make_unique<DBusMock>(system, QStringLiteral("logind"),
                                          QStringLiteral("org.freedesktop.login1"));
    }
    std::unique_ptr<DBusMock> screenSaver(const QJsonObject& parameters = {}) {
        return std::make_unique<DBusMock>(session, QStringLiteral("screensaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"),
                                          parameters);
    }
    std::unique_ptr<DBusMock> gnomeSession(const QJsonObject& parameters = {}) {
        return std::make_unique<DBusMock>(session, QStringLiteral("gnome_session"),
                                          QStringLiteral("org.gnome.SessionManager"), parameters);
    }
    std::unique_ptr<DBusMock> powerManagement(const QJsonObject& parameters = {}) {
        return std::make_unique<DBusMock>(session, QStringLiteral("power_management"),
                                          QStringLiteral("org.freedesktop.PowerManagement"),
                                          parameters);
    }

    PrivateBus system;
    PrivateBus session;

private:
    QString tag() { return QString::number(++tags_); }
    int tags_ = 0;
};

/// Waits, with the event loop running, for what a service does on its own time (closing an
/// inhibitor after a descriptor closed, taking one again after a restart).
} // namespace brelwick::test
