#pragma once

#include <QByteArray>

namespace brelwick {

/// The desktop session the process finds at start, before Qt connects to anything.
enum class SessionKind {
    /// An X server, and no Wayland compositor around it.
    X11,
    /// A Wayland compositor that also runs an X server: we are its X client.
    XWayland,
    /// A Wayland compositor with no X server.
    Wayland,
    /// Qt draws for no desktop (offscreen and the like).
    Headless,
    /// Nothing to show a window on.
    None,
};

/// What decides the session: the environment, read once.
struct SessionEnvironment {
    QByteArray qtPlatform;     // QT_QPA_PLATFORM
    QByteArray sessionType;    // XDG_SESSION_TYPE
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray display;        // DISPLAY

    static SessionEnvironment current();
};

namespace Session {

/// The session env describes. A Qt platform the user chose wins over the rest.
SessionKind detect(const SessionEnvironment& env);

/// The Qt platform for kind when the user chose none: in a Wayland session with an X
/// server, X11 (XWayland lets us grab and raise what the compositor would not); without
/// one, Qt's Wayland platform. Empty: Qt's own choice, or the user's, stands.
QByteArray qtPlatform(SessionKind kind, const SessionEnvironment& env);

/// Sets QT_QPA_PLATFORM to qtPlatform(kind) when that is not empty. Before the QApplication.
void askQt(SessionKind kind, const SessionEnvironment& env);

} // namespace Session
} // namespace brelwick
