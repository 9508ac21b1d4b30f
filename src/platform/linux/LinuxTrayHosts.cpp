/*
 * Tells whether the desktop can show a tray icon, and in which colour, by asking two places: the
 * status notifier watcher on the session bus and the owner of the X tray selection. The queries
 * keep nothing and ask afresh on every call. watch() subscribes to bus signals and, through
 * watchX(), to X events; both end in hostsChanged(), which folds a burst into one callback.
 * followManager() keeps manager_ pointing at the current tray window, so that its colour changes
 * are noticed after a panel is replaced.
 */
#include "platform/linux/LinuxTrayHosts.h"

#include "platform/linux/X11Connection.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace brelwick {

namespace {
// A watcher that does not answer must not hold the agent's start.
constexpr int kAskMs = 250;
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
} // namespace

bool LinuxTrayHosts::statusNotifierHost() {
    static const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no watcher on the bus the answer is known here, and the property call below, which may
    // block for kAskMs, is not made.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcher))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Get takes an interface and a property name; the watcher's interface is spelled like its
    // service, so one string does for both.
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kAskMs);
    // The value arrives wrapped in a D-Bus variant and is unwrapped before it is read. An error, a
    // timeout or an empty reply counts as no host.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
}

namespace {

xcb_window_t trayManager(X11Connection& x) {
    xcb_connection_t* c = x.connection();
    const xcb_atom_t selection = x.atom("_NET_SYSTEM_TRAY_S0");
    // This waits for the X server's answer. A failed request gives a null reply, which is read as
    // no owner; the reply is ours to free.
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
    // The length is in bytes: 12 bytes are three 32-bit values, the red, green and blue of the
    // normal foreground. The request allows all four colours, but a shorter property with just the
    // first is enough.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 12) {
        const auto* v = static_cast<const quint32*>(xcb_get_property_value(reply));
        // Each channel sits in the low 16 bits of its value, so 65535, 0, 0 becomes full red;
        // alpha is left at its opaque default.
        colour = QColor::fromRgba64(quint16(v[0]), quint16(v[1]), quint16(v[2]));
    }
    std::free(reply);
    return colour;
}

bool LinuxTrayHosts::available() const {
    return statusNotifierHost() || xembedTray();
}

LinuxTrayHosts::LinuxTrayHosts() = default;

LinuxTrayHosts::~LinuxTrayHosts() {
    // The listeners capture this, so they have to go before the object does. x_ is used only while
    // X11Connection::get() still returns the same connection; otherwise the pointer is left alone.
    if (!x_ || X11Connection::get() != x_)
        return;
    x_->unlisten(selectionListener_);
    x_->unlisten(propertyListener_);
}

void LinuxTrayHosts::watch(std::function<void()> changed) {
    // A later call only swaps the callback. The subscriptions below are made once, with watcher_
    // as the mark that they exist.
    changed_ = std::move(changed);
    if (watcher_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    watcher_ = new QDBusServiceWatcher(kWatcher, bus, QDBusServiceWatcher::WatchForOwnerChange,
                                       this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &LinuxTrayHosts::hostsChanged);
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus.connect(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                    QString::fromLatin1(signal), this, SLOT(hostsChanged()));
    watchX();
}

void LinuxTrayHosts::hostsChanged() {
    // A panel starting says several things at once: one answer per event-loop turn.
    if (queued_ || !changed_)
        return;
    queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the callback runs, so that a change reported during it queues another
            // turn instead of being dropped. Three signals before this runs give one call.
            queued_ = false;
            if (changed_)
                changed_();
        },
        Qt::QueuedConnection);
}

void LinuxTrayHosts::watchX() {
    x_ = X11Connection::get();
    if (!x_)
        return;
    xcb_connection_t* c = x_->connection();
    // This data belongs to the connection's cache in xcb and must not be freed, unlike the replies
    // elsewhere here.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return;
    // XFixes requires a client to negotiate the version before its other requests. The reply is
    // waited for and freed, its content unused.
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    const xcb_atom_t selection = x_->atom("_NET_SYSTEM_TRAY_S0");
    xcb_xfixes_select_selection_input(c, x_->root(), selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // The server assigns extension event numbers at run time, so the type is the extension's first
    // event plus the offset of the notification.
    selectionListener_ = x_->listen(
        quint8(ext->first_event + XCB_XFIXES_SELECTION_NOTIFY),
        [this, selection](const xcb_generic_event_t* event) {
            const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
            if (notify->selection != selection)
                return false;
            // A new owner means a new window, on which property changes have not been selected
            // yet; this comes before the news is passed on.
            followManager();
            hostsChanged();
            return false;
        });
    const xcb_atom_t colours = x_->atom("_NET_SYSTEM_TRAY_COLORS");
    propertyListener_ = x_->listen(XCB_PROPERTY_NOTIFY, [this, colours](const xcb_generic_event_t* e) {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        // manager_ is read at each event, not captured, so this one listener serves whichever
        // window followManager() found last.
        if (manager_ != XCB_NONE && notify->window == manager_ && notify->atom == colours)
            hostsChanged();
        return false;
    });
    // Done after selecting for owner changes: a tray that appears between the two steps is still
    // reported by an event.
    followManager();
}

void LinuxTrayHosts::followManager() {
    xcb_connection_t* c = x_->connection();
    manager_ = trayManager(*x_);
    if (manager_ == XCB_NONE) {
        xcb_flush(c);
        return;
    }
    // Qt's tray code selects on the same window for the same connection: add, keep its own.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, manager_), nullptr);
    // The window may vanish between the two requests, which leaves no reply. Nothing is selected
    // then, and the next owner change comes through here again.
    if (attributes) {
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, manager_, XCB_CW_EVENT_MASK, &mask);
        std::free(attributes);
    }
    // Changing attributes has no reply to wait for, so without a flush the request could stay in
    // the output buffer.
    xcb_flush(c);
}

} // namespace brelwick
