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

namespace {

xcb_window_t trayManager(X11Connection& x) {
    xcb_connection_t* c = x.connection();
    const xcb_atom_t selection = x.atom("_NET_SYSTEM_TRAY_S0");
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
    std::free(reply);
    return owner;
}

} // namespace

bool LinuxTrayHosts::xembedTray() {
    X11Connection* x = X11Connection::get();
    return x && trayManager(*x) != XCB_NONE;
}

std::optional<QColor> LinuxTrayHosts::foreground() const {
    X11Connection* x = X11Connection::get();
    if (!x)
        return std::nullopt;
    const xcb_window_t manager = trayManager(*x);
    if (manager == XCB_NONE)
        return std::nullopt;
    // Panels that host status notifier items keep this tray too and say their colours
    // on it: normal, error, warning, success, 16 bits a channel.
    xcb_connection_t* c = x->connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, manager, x->atom("_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL,
                         0, 12),
        nullptr);
    std::optional<QColor> colour;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 12) {
        const auto* v = static_cast<const quint32*>(xcb_get_property_value(reply));
        colour = QColor::fromRgba64(quint16(v[0]), quint16(v[1]), quint16(v[2]));
    }
    std::free(reply);
    return colour;
}

bool LinuxTrayHosts::available() const {
    return statusNotifierHost() || xembedTray();
}

} // namespace brelwick
