/*
 * Wraps the X connection that Qt already holds and fans its native events out to registered
 * listeners by event type. Adapters fetch the shared instance through get(), keep the ids that
 * listen() hands back and return them to unlisten(). The instance lives until the application
 * object is destroyed, after which get() answers null or builds a new one for the next
 * application. The connection itself stays Qt's and is not closed here.
 */
#include "platform/linux/X11Connection.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace brelwick {

X11Connection* X11Connection::get() {
    // Made with the first adapter that asks and kept with the application; Qt has one
    // connection per process, so this helper has one too.
    static X11Connection* instance = nullptr;
    static QCoreApplication* owner = nullptr;
    auto* app = qGuiApp;
    if (!app)
        return nullptr;
    // The owner check ties the instance to one application object, so a pointer kept from an
    // earlier application can be told apart by calling get() again.
    if (instance && owner == app)
        return instance;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    // Nothing is stored on this path, so a later call asks Qt again.
    if (!x11 || !x11->connection())
        return nullptr;
    instance = new X11Connection(x11->connection(), x11->display());
    owner = app;
    QObject::connect(app, &QObject::destroyed, [] {
        delete instance;
        instance = nullptr;
        owner = nullptr;
    });
    return instance;
}

// Opens a short-lived connection of its own and closes it again, which needs no application
// object. xcb_connect reports failure through the error state of the object it returns, and that
// object must be disconnected too.
bool X11Connection::reachable(const QByteArray& display) {
    xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    const bool ok = c && !xcb_connection_has_error(c);
    if (c)
        xcb_disconnect(c);
    return ok;
}

X11Connection::X11Connection(xcb_connection_t* c, Display* display)
    : c_(c), display_(display), root_(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

// The first request for a name blocks for a round trip to the server, which creates the atom if it
// does not exist yet. A failed reply gives XCB_ATOM_NONE and is not cached, so the next call tries
// again.
xcb_atom_t X11Connection::atom(const char* name) {
    const QByteArray key(name);
    if (auto it = atoms_.constFind(key); it != atoms_.constEnd())
        return *it;
    const auto cookie = xcb_intern_atom(c_, 0, quint16(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c_, cookie, nullptr), &std::free);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    if (a != XCB_ATOM_NONE)
        atoms_.insert(key, a);
    return a;
}

int X11Connection::listen(quint8 type, Listener listener) {
    // Ids start at 1, which leaves 0 free for callers to mean "not listening".
    const int id = ++next_;
    listeners_.emplace(id, Entry{type, std::move(listener)});
    return id;
}

void X11Connection::unlisten(int id) {
    listeners_.erase(id);
}

bool X11Connection::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (listeners_.empty() || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client: 0xA1 becomes 0x21 (33), a client message,
    // just like one without the bit.
    const quint8 type = event->response_type & 0x7f;
    bool consumed = false;
    for (auto it = listeners_.begin(); it != listeners_.end();) {
        // A listener may unlisten itself.
        const auto current = it++;
        // The listener is called on the left of the ||, so later listeners still see an event that
        // an earlier one consumed.
        if (current->second.type == type)
            consumed = current->second.listener(event) || consumed;
    }
    return consumed;
}

} // namespace brelwick
