/*
 * Works out how long a seat has been without input from the compositor's idle and resumed events.
 * offered binds the manager of one of two protocols, and watch asks it for a notification with a
 * fixed timeout. The listeners pass its events to idled and resumed, which keep the flag and clock
 * that secondsSinceLastInput reads. The callback given to watch runs from a queued call; losing
 * the connection drops both it and the notification.
 */
#include "platform/linux/WaylandIdleTime.h"

#include "platform/linux/WaylandConnection.h"
#include "wayland/ext-idle-notify-v1-client-protocol.h"
#include "wayland/idle-client-protocol.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brelwick {

struct WaylandIdleTime::Listeners {
    static void extIdled(void* data, ext_idle_notification_v1*) {
        static_cast<WaylandIdleTime*>(data)->idled();
    }
    static void extResumed(void* data, ext_idle_notification_v1*) {
        static_cast<WaylandIdleTime*>(data)->resumed();
    }
    static constexpr ext_idle_notification_v1_listener ext{&extIdled, &extResumed};

    static void kdeIdled(void* data, org_kde_kwin_idle_timeout*) {
        static_cast<WaylandIdleTime*>(data)->idled();
    }
    static void kdeResumed(void* data, org_kde_kwin_idle_timeout*) {
        static_cast<WaylandIdleTime*>(data)->resumed();
    }
    static constexpr org_kde_kwin_idle_timeout_listener kde{&kdeIdled, &kdeResumed};
};

std::unique_ptr<WaylandIdleTime> WaylandIdleTime::offered(WaylandConnection* connection) {
    if (!connection || !connection->alive() || !connection->seat())
        return nullptr;
    // Tried first, so KDE's protocol serves only where this one is not offered. wl_proxy lets one
    // member hold either manager; protocol_ says what to cast it back to.
    if (auto* notifier = connection->bind<wl_proxy>(&ext_idle_notifier_v1_interface, 1))
        return std::unique_ptr<WaylandIdleTime>(
            new WaylandIdleTime(connection, Protocol::ExtIdleNotify, notifier));
    if (auto* idle = connection->bind<wl_proxy>(&org_kde_kwin_idle_interface, 1))
        return std::unique_ptr<WaylandIdleTime>(
            new WaylandIdleTime(connection, Protocol::KdeIdle, idle));
    return nullptr;
}

WaylandIdleTime::WaylandIdleTime(WaylandConnection* connection, Protocol protocol,
                                 wl_proxy* manager)
    : w_(connection), protocol_(protocol), manager_(manager) {
    // Connected through context_, so the handler goes with this object. The manager is left for
    // the destructor.
    QObject::connect(connection, &WaylandConnection::lost, &context_, [this] {
        reached_ = {};
        dropNotification();
    });
}

WaylandIdleTime::~WaylandIdleTime() {
    // With the connection gone, so are its proxies.
    if (!w_)
        return;
    dropNotification();
    // The KDE manager has no destructor request, so only its proxy is destroyed, as for either
    // manager once the compositor has gone.
    if (protocol_ == Protocol::ExtIdleNotify && w_->alive())
        ext_idle_notifier_v1_destroy(reinterpret_cast<ext_idle_notifier_v1*>(manager_));
    else
        wl_proxy_destroy(manager_);
    w_->flush();
}

QString WaylandIdleTime::protocolName() const {
    return QString::fromLatin1(protocol_ == Protocol::ExtIdleNotify
                                   ? ext_idle_notifier_v1_interface.name
                                   : org_kde_kwin_idle_interface.name);
}

std::optional<double> WaylandIdleTime::secondsSinceLastInput() const {
    if (!w_ || !w_->alive() || !notification_)
        return std::nullopt;
    if (!idle_)
        return 0.0;
    // The idle event came seconds_ after the last input: 12 s past the event of a 300 s watch,
    // this gives 312.
    return seconds_ + double(idleSince_.elapsed()) / 1000.0;
}

// Callers make sure that w_ is still set, since it is read here whenever there is a notification.
void WaylandIdleTime::dropNotification() {
    idle_ = false;
    if (!notification_)
        return;
    // A destructor request goes only to a compositor still there.
    if (!w_->alive())
        wl_proxy_destroy(notification_);
    else if (protocol_ == Protocol::ExtIdleNotify)
        ext_idle_notification_v1_destroy(
            reinterpret_cast<ext_idle_notification_v1*>(notification_));
    else
        org_kde_kwin_idle_timeout_release(
            reinterpret_cast<org_kde_kwin_idle_timeout*>(notification_));
    notification_ = nullptr;
}

bool WaylandIdleTime::watch(double seconds, std::function<void()> reached) {
    if (!w_ || !w_->alive())
        return false;
    // A notification's time is fixed when it is made: another time is another notification.
    dropNotification();
    // Raised even when the watch is only being ended, so a call that idled has already queued
    // finds another number and does nothing.
    ++made_;
    reached_ = std::move(reached);
    seconds_ = seconds;
    wl_seat* seat = w_->seat();
    // A time of zero or less, or no callback, just ends the watch; that counts as success while
    // there is a seat.
    if (seconds <= 0 || !reached_ || !seat) {
        reached_ = {};
        w_->flush();
        return seat != nullptr;
    }
    // Rounded up so that a small positive time does not become 0: 0.0004 s asks for 1 ms. The cap
    // keeps the cast to uint32_t in range.
    const double ms = std::ceil(seconds * 1000.0);
    const uint32_t timeout = uint32_t(std::min(ms, double(std::numeric_limits<uint32_t>::max())));
    if (protocol_ == Protocol::ExtIdleNotify) {
        auto* n = ext_idle_notifier_v1_get_idle_notification(
            reinterpret_cast<ext_idle_notifier_v1*>(manager_), timeout, seat);
        ext_idle_notification_v1_add_listener(n, &Listeners::ext, this);
        notification_ = reinterpret_cast<wl_proxy*>(n);
    } else {
        auto* n = org_kde_kwin_idle_get_idle_timeout(reinterpret_cast<org_kde_kwin_idle*>(manager_),
                                                     seat, timeout);
        org_kde_kwin_idle_timeout_add_listener(n, &Listeners::kde, this);
        notification_ = reinterpret_cast<wl_proxy*>(n);
    }
    w_->flush();
    return true;
}

void WaylandIdleTime::idled() {
    idle_ = true;
    idleSince_.start();
    // Answered in a later turn, never inside the Wayland dispatch; a notification replaced
    // meanwhile says nothing of the new one.
    QMetaObject::invokeMethod(
        &context_,
        [this, made = made_] {
            // Input may have come back since the call was queued; then idle_ is false and nothing
            // is reported.
            if (made == made_ && idle_ && reached_)
                reached_();
        },
        Qt::QueuedConnection);
}

void WaylandIdleTime::resumed() {
    // The notification and the callback stay, so the next idle spell is reported through the same
    // watch.
    idle_ = false;
}

} // namespace brelwick
