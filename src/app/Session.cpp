#include "app/Session.h"

#include <QList>
#include <QtGlobal>

namespace brelwick {

SessionEnvironment SessionEnvironment::current() {
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("XDG_SESSION_TYPE"), qgetenv("WAYLAND_DISPLAY"),
            qgetenv("DISPLAY")};
}

namespace Session {

SessionKind detect(const SessionEnvironment& env) {
    const bool x = !env.display.isEmpty();
    // A list of fallbacks ("wayland;xcb") starts with the one Qt tries first; options
    // follow the name after a colon.
    const QByteArray chosen = env.qtPlatform.split(';').constFirst().split(':').constFirst();
    if (chosen.startsWith("xcb"))
        return env.waylandDisplay.isEmpty() ? SessionKind::X11 : SessionKind::XWayland;
    if (chosen.startsWith("wayland"))
        return SessionKind::Wayland;
    if (!chosen.isEmpty())
        return SessionKind::Headless;
    if (env.sessionType == "x11" && x)
        return SessionKind::X11;
    // libwayland finds "wayland-0" by itself when the session says Wayland and names none.
    const bool wayland = !env.waylandDisplay.isEmpty() || env.sessionType == "wayland";
    // A native client even beside XWayland: an X client there can hold nothing outside
    // its own windows.
    if (wayland)
        return SessionKind::Wayland;
    return x ? SessionKind::X11 : SessionKind::None;
}

QByteArray qtPlatform(SessionKind kind, const SessionEnvironment& env) {
    if (!env.qtPlatform.isEmpty())
        return {};
    switch (kind) {
    case SessionKind::XWayland:
        return "xcb";
    case SessionKind::Wayland:
        return "wayland";
    case SessionKind::X11:
    case SessionKind::Headless:
    case SessionKind::None:
        break;
    }
    return {};
}

void askQt(SessionKind kind, const SessionEnvironment& env) {
    const QByteArray platform = qtPlatform(kind, env);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    // Our windows are all drawn in memory: without this Qt's Wayland platform loads the GPU
    // driver (a software one: LLVM, some 50 MB) for nothing.
    if (kind == SessionKind::Wayland &&
        !qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"))
        qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none");
}

} // namespace Session
} // namespace brelwick
