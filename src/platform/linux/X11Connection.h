#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QHash>

#include <xcb/xcb.h>

#include <functional>
#include <map>

typedef struct _XDisplay Display;

namespace brelwick {

/// The X connection that Qt opened, its root window, interned atoms and one native event
/// dispatcher, shared by every X11 adapter instead of each asking Qt and filtering alone.
class X11Connection final : private QAbstractNativeEventFilter {
public:
    /// Sees an event before Qt does; returns true to keep it from Qt.
    using Listener = std::function<bool(const xcb_generic_event_t* event)>;

    /// The process's one instance; null when Qt does not run on X (offscreen, Wayland).
    static X11Connection* get();
    /// Whether an X server answers at display (DISPLAY when empty). For use before Qt
    /// starts, which aborts the process when it cannot connect.
    static bool reachable(const QByteArray& display = {});

    xcb_connection_t* connection() const { return c_; }
    /// The same connection for the Xlib-only extensions.
    Display* display() const { return display_; }
    xcb_window_t root() const { return root_; }
    /// The atom of name, asked from the server once per process.
    xcb_atom_t atom(const char* name);

    /// listener sees every event whose type (without the sent flag) is type; the result
    /// identifies it for unlisten().
    int listen(quint8 type, Listener listener);
    void unlisten(int id);

private:
    X11Connection(xcb_connection_t* c, Display* display);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    xcb_connection_t* c_;
    Display* display_;
    xcb_window_t root_;
    QHash<QByteArray, xcb_atom_t> atoms_;
    struct Entry {
        quint8 type;
        Listener listener;
    };
    std::map<int, Entry> listeners_;
    int next_ = 0;
};

} // namespace brelwick
