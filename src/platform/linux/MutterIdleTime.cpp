/*
 * Reads the idle time from Mutter over D-Bus and keeps at most one idle watch there. watch() sends
 * the request and returns; the answer later puts the watch's id in id_, and watchFired() runs the
 * callback only for that id. Each call to watch() raises asked_, by which a late answer is
 * recognised as belonging to a replaced request.
 */
#include "platform/linux/MutterIdleTime.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace brelwick {

Q_LOGGING_CATEGORY(lcMutterIdle, "brelwick.idle.mutter")

namespace {

const QString path = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
const QString interface = QStringLiteral("org.gnome.Mutter.IdleMonitor");
// A monitor that hangs must not hold the event loop.
constexpr int kTimeoutMs = 250;

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(MutterIdleTime::service, path, interface, method);
}

} // namespace

const QString MutterIdleTime::service = QStringLiteral("org.gnome.Mutter.IdleMonitor");

bool MutterIdleTime::offered(const QDBusConnection& bus) {
    // A failed query to the bus yields false here, the same as an absent monitor.
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(service).value();
}

MutterIdleTime::MutterIdleTime(const QDBusConnection& bus) : bus_(bus) {
    // The signal is followed from the start, for the object's whole life; the single watches are
    // told apart by id in watchFired().
    bus_.connect(service, path, interface, QStringLiteral("WatchFired"), this,
                 SLOT(watchFired(uint)));
}

MutterIdleTime::~MutterIdleTime() {
    bus_.disconnect(service, path, interface, QStringLiteral("WatchFired"), this,
                    SLOT(watchFired(uint)));
    removeWatch(id_);
}

std::optional<double> MutterIdleTime::secondsSinceLastInput() const {
    const QDBusMessage reply =
        bus_.call(call(QStringLiteral("GetIdletime")), QDBus::Block, kTimeoutMs);
    // An error or a timeout becomes "unknown", never zero, which would read as input just now.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    bool ok = false;
    const qulonglong ms = reply.arguments().constFirst().toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return double(ms) / 1000.0;
}

// Zero stands for no watch, so callers may pass id_ unchecked. The reply is not waited for or
// looked at.
void MutterIdleTime::removeWatch(uint id) {
    if (id == 0)
        return;
    QDBusMessage remove = call(QStringLiteral("RemoveWatch"));
    remove << id;
    bus_.asyncCall(remove, kTimeoutMs);
}

bool MutterIdleTime::watch(double seconds, std::function<void()> reached) {
    if (!bus_.isConnected())
        return false;
    removeWatch(id_);
    id_ = 0;
    // Raised even when the call only cancels, so that an id still on its way for the earlier
    // request is removed on arrival.
    const quint64 asked = ++asked_;
    reached_ = std::move(reached);
    if (seconds <= 0 || !reached_) {
        reached_ = {};
        return true;
    }
    QDBusMessage add = call(QStringLiteral("AddIdleWatch"));
    // Rounded up to whole milliseconds so that the watch does not fire early: 1.2345 s becomes
    // 1235 ms.
    add << qulonglong(std::max(1.0, std::ceil(seconds * 1000.0)));
    // The monitor answers later; the event loop goes on meanwhile.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(add, kTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, asked](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (reply.isError()) {
                    qCWarning(lcMutterIdle, "AddIdleWatch: %s",
                              qPrintable(reply.error().message()));
                    return;
                }
                // If watch() ran twice before the first answer, asked is 1 for the first and
                // asked_ is 2: the first id is removed at the monitor, the second kept.
                if (asked == asked_)
                    id_ = reply.value();
                else
                    removeWatch(reply.value());
            });
    // True means the request was sent. A refusal comes later and is only logged, with id_ left at
    // 0.
    return true;
}

void MutterIdleTime::watchFired(uint id) {
    if (id != 0 && id == id_ && reached_)
        reached_();
}

} // namespace brelwick
