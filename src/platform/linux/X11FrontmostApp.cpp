/*
 * Finds the active window through the root window's EWMH properties, tells whether an application
 * seen earlier is gone, and asks the window manager to bring it back. The window and process ids
 * that frontmost() returns are what the other two methods work from. Queries block for the
 * server's reply, while activation is only a request that the window manager may carry out later.
 */
#include "platform/linux/X11FrontmostApp.h"

#include "platform/linux/X11Connection.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace brelwick {
namespace {

// Reads one 32-bit property value; the length of 1 in the request counts four-byte units. A
// property that is absent or of another type comes back without a value, and a failed request
// without a reply, so the format and length checks turn all of these into an empty result.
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
    X11Connection* x = X11Connection::get();
    if (!x)
        return std::nullopt;
    xcb_connection_t* c = x->connection();
    const auto active = cardinal32(c, x->root(), x->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!active || *active == XCB_WINDOW_NONE)
        return std::nullopt;
    const auto pid = cardinal32(c, *active, x->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    // A window without _NET_WM_PID still counts as frontmost, with pid 0, since the window alone
    // is enough to activate it.
    return RunningApp{pid ? qint64(*pid) : 0, *active};
}

bool X11FrontmostApp::isTerminated(const RunningApp& app) const {
    // Signal 0 delivers nothing and only tests that the process exists. Only ESRCH proves it gone:
    // EPERM means it runs under another user. Pid 0 is skipped because kill() would take it for
    // the caller's own process group.
    if (app.pid > 0 && ::kill(pid_t(app.pid), 0) != 0 && errno == ESRCH)
        return true;
    X11Connection* x = X11Connection::get();
    if (!x)
        return true;
    xcb_connection_t* c = x->connection();
    // A process can outlive its window, so a living pid is not the last word: without the window
    // there is nothing left to activate, and the application counts as terminated.
    auto cookie = xcb_get_window_attributes(c, xcb_window_t(app.window));
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(c, cookie, nullptr);
    const bool gone = !reply;
    std::free(reply);
    return gone;
}

void X11FrontmostApp::activate(const RunningApp& app) {
    X11Connection* x = X11Connection::get();
    if (!x || !app.window)
        return;
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(app.window);
    event.type = x->atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2; // source: pager, so the window manager does not refuse it
    event.data.data32[1] = XCB_CURRENT_TIME;
    // The event names the target window but goes to the root with the substructure masks, because
    // that is where a window manager listens for such requests.
    xcb_send_event(x->connection(), 0, x->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(x->connection());
}

} // namespace brelwick
