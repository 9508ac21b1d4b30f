#include "platform/linux/UPowerChanges.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace brelwick {

namespace {
const QString kService = QStringLiteral("org.freedesktop.UPower");
} // namespace

UPowerChanges::UPowerChanges(QDBusConnection bus, std::function<void()> changed,
                             QObject* parent)
    : QObject(parent), bus_(std::move(bus)), changed_(std::move(changed)),
      watcher_(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
    poll_.setInterval(kPollMs);
    poll_.setTimerType(Qt::VeryCoarseTimer);
    connect(&poll_, &QTimer::timeout, this, [this] { changed_(); });
    // Until the bus says whether the service runs, the slow look stands in.
    poll_.start();
    if (!bus_.isConnected() || !bus_.interface())
        return;
    // Every device's changes, the AC adapter's and the daemon's own OnBattery included.
    bus_.connect(kService, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("PropertiesChanged"), this, SLOT(propertiesChanged()));
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                follow(!owner.isEmpty());
                // A service that came or went may have seen a change we missed.
                changed_();
            });
    auto* asked = new QDBusPendingCallWatcher(
        bus_.interface()->asyncCall(QStringLiteral("NameHasOwner"), kService), this);
    connect(asked, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<bool> reply = *w;
        if (!reply.isError())
            follow(reply.value());
        w->deleteLater();
    });
}

void UPowerChanges::propertiesChanged() {
    changed_();
}

void UPowerChanges::follow(bool present) {
    if (present)
        poll_.stop();
    else if (!poll_.isActive())
        poll_.start();
}

} // namespace brelwick
