#pragma once

#include "platform/Notifications.h"

#include <QDBusConnection>
#include <QImage>

namespace brelwick {

/// org.freedesktop.Notifications on the session bus, called without waiting for answers.
class DBusNotifications final : public Notifications {
public:
    /// icon: shown as the notification's image (the eye mark).
    DBusNotifications(QDBusConnection bus, QString appName, QImage icon);
    void requestAuthorization() override {}
    void post(const QString& title, const QString& body) override;

private:
    QDBusConnection bus_;
    QString appName_;
    QImage icon_;
    bool failureSaid_ = false;
};

} // namespace brelwick
