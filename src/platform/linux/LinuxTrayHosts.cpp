#include "platform/linux/LinuxTrayHosts.h"

#include "platform/linux/X11Connection.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include <cstdlib>

namespace brelwick {

namespace {
// A watcher that does not answer must not hold the agent's start.
constexpr int kAskMs = 250;
} // namespace

bool LinuxTrayHosts::statusNotifierHost() {
    static const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcher))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kAskMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
}

bool LinuxTrayHosts::xembedTray() {
    X11Connection* x = X11Connection::get();
    if (!x)
        return false;
    xcb_connection_t* c = x->connection();
    const xcb_atom_t selection = x->atom("_NET_SYSTEM_TRAY_S0");
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

bool LinuxTrayHosts::available() const {
    return statusNotifierHost() || xembedTray();
}

} // namespace brelwick
