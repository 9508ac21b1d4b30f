#include "platform/linux/X11FrontmostApp.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QHash>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace brelwick {
namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, quint16(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// Atoms live as long as the server; the lock asks for these at every raise.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    static xcb_connection_t* known = nullptr;
    static QHash<QByteArray, xcb_atom_t> atoms;
    if (known != c) {
        atoms.clear();
        known = c;
    }
    const QByteArray key(name);
    auto it = atoms.constFind(key);
    if (it != atoms.constEnd())
        return *it;
    const xcb_atom_t a = internAtom(c, name);
    if (a != XCB_ATOM_NONE)
        atoms.insert(key, a);
    return a;
}

std::optional<quint32> cardinal32(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                  xcb_atom_t type) {
    auto cookie = xcb_get_property(c, 0, w, property, type, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    std::optional<quint32> value;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const quint32*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

} // namespace

std::optional<RunningApp> X11FrontmostApp::frontmost() const {
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    const auto active = cardinal32(c, rootOf(c), atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!active || *active == XCB_WINDOW_NONE)
        return std::nullopt;
    const auto pid = cardinal32(c, *active, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
    return RunningApp{pid ? qint64(*pid) : 0, *active};
}

bool X11FrontmostApp::isTerminated(const RunningApp& app) const {
    if (app.pid > 0 && ::kill(pid_t(app.pid), 0) != 0 && errno == ESRCH)
        return true;
    xcb_connection_t* c = connection();
    if (!c)
        return true;
    auto cookie = xcb_get_window_attributes(c, xcb_window_t(app.window));
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(c, cookie, nullptr);
    const bool gone = !reply;
    std::free(reply);
    return gone;
}

void X11FrontmostApp::activate(const RunningApp& app) {
    xcb_connection_t* c = connection();
    if (!c || !app.window)
        return;
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(app.window);
    event.type = atom(c, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2; // source: pager, so the window manager does not refuse it
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, rootOf(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

} // namespace brelwick
