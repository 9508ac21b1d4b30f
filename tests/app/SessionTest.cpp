/*
 * Runs Session::detect over made-up environments, then passes the kind it found, with the same
 * environment, to Session::qtPlatform. The rows fix an order of precedence: a Qt platform named by
 * the user decides first, then the session type, then the sockets. An empty platform in the result
 * means that none is asked for.
 */
#include "app/Session.h"

#include <gtest/gtest.h>

using namespace brelwick;

namespace {

// Gives failures a readable word. With no default label, compilers that warn about unhandled
// enumerators point here when a kind is added.
const char* name(SessionKind kind) {
    switch (kind) {
    case SessionKind::X11:
        return "X11";
    case SessionKind::XWayland:
        return "XWayland";
    case SessionKind::Wayland:
        return "Wayland";
    case SessionKind::Headless:
        return "Headless";
    case SessionKind::None:
        return "None";
    }
    // Reached for a value outside the labels above, so that the function still returns something.
    return "?";
}

} // namespace

// The environment of a session, and what the process makes of it: the session, and the Qt
// platform asked for when the user named none.
TEST(Session, FoundFromTheEnvironment) {
    // With wayland-1 and :0 both set, the type x11 gives X11; with a similar pair and no type the
    // answer is Wayland. The type x11 without DISPLAY gives None, whereas the type wayland needs
    // no socket name.
    const struct {
        const char* what;
        SessionEnvironment env; // QT_QPA_PLATFORM, XDG_SESSION_TYPE, WAYLAND_DISPLAY, DISPLAY
        SessionKind kind;
        QByteArray qtPlatform;
    } cases[] = {
        {"an X session", {"", "x11", "", ":0"}, SessionKind::X11, ""},
        {"an X server, no session type", {"", "", "", ":0"}, SessionKind::X11, ""},
        {"a Wayland compositor nested in an X session", {"", "x11", "wayland-1", ":0"},
         SessionKind::X11, ""},
        // Beside XWayland too: an X client there holds nothing outside its own windows.
        {"Wayland with XWayland", {"", "wayland", "wayland-0", ":0"}, SessionKind::Wayland,
         "wayland"},
        {"XWayland, no session type", {"", "", "wayland-0", ":1"}, SessionKind::Wayland,
         "wayland"},
        {"Wayland that names no socket, with XWayland", {"", "wayland", "", ":0"},
         SessionKind::Wayland, "wayland"},
        {"Wayland only", {"", "wayland", "wayland-0", ""}, SessionKind::Wayland, "wayland"},
        {"a compositor's socket only", {"", "", "/run/user/1000/wayland-1", ""},
         SessionKind::Wayland, "wayland"},
        {"a Wayland session that names no socket", {"", "wayland", "", ""},
         SessionKind::Wayland, "wayland"},
        {"a text console", {"", "tty", "", ""}, SessionKind::None, ""},
        {"nothing at all", {"", "", "", ""}, SessionKind::None, ""},
        {"an X session without DISPLAY", {"", "x11", "", ""}, SessionKind::None, ""},
        // The user's choice of Qt platform wins, and is left as it is.
        {"xcb chosen under Wayland", {"xcb", "wayland", "wayland-0", ":0"},
         SessionKind::XWayland, ""},
        {"xcb chosen on X", {"xcb", "x11", "", ":0"}, SessionKind::X11, ""},
        {"wayland chosen beside XWayland", {"wayland", "wayland", "wayland-0", ":0"},
         SessionKind::Wayland, ""},
        {"a fallback list, wayland first", {"wayland;xcb", "", "wayland-0", ":0"},
         SessionKind::Wayland, ""},
        {"wayland-egl", {"wayland-egl", "", "wayland-0", ""}, SessionKind::Wayland, ""},
        {"offscreen on an X server", {"offscreen", "x11", "", ":0"}, SessionKind::Headless, ""},
        {"offscreen with options beside Wayland",
         {"offscreen:configfile=/tmp/s.json", "wayland", "wayland-0", ""},
         SessionKind::Headless, ""},
        {"minimal", {"minimal", "", "", ""}, SessionKind::Headless, ""},
    };
    for (const auto& c : cases) {
        const SessionKind kind = Session::detect(c.env);
        // Compares the characters, not the pointers.
        EXPECT_STREQ(name(kind), name(c.kind)) << c.what;
        // Uses the kind just detected rather than the expected one, so a wrong detection may fail
        // both checks of a row.
        EXPECT_EQ(Session::qtPlatform(kind, c.env), c.qtPlatform) << c.what;
    }
}
