/*
 * Covers the outputs of a Wayland session with surfaces of its own, shows hosted Qt widgets on
 * them and sends those widgets key and pointer events. begin() binds what the chosen kind needs,
 * asks for the lock or inhibitor, makes a Surface per output and follows the first seat; end() or
 * a loss undoes this through dropAll(). Paint events in a hosted window become damage, which a
 * queued flush() draws into the surface's buffers once the compositor has configured it. Input
 * takes the opposite way, from listener to Surface to widget. updateReady() joins frames shown,
 * lock, inhibitor and keyboard focus into one flag and reports its changes.
 */
#include "platform/linux/WaylandLockCover.h"

#include "platform/linux/WaylandConnection.h"
#include "platform/linux/WaylandFrames.h"
#include "platform/linux/WaylandKeyboard.h"

#include "wayland/ext-session-lock-v1-client-protocol.h"
#include "wayland/keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h"
#include "wayland/wlr-input-inhibitor-unstable-v1-client-protocol.h"
#include "wayland/wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wayland/xdg-shell-client-protocol.h"

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <linux/input-event-codes.h>

namespace brelwick {

namespace {

Q_LOGGING_CATEGORY(lcCover, "brelwick.cover")

constexpr uint32_t kCompositorVersion = 4; // damage_buffer
constexpr uint32_t kLayerShellVersion = 3;
constexpr uint32_t kWmBaseVersion = 2;
constexpr char kNamespace[] = "brelwick-lock";
constexpr int kConnectMs = 1000;
// How long the compositor may take to answer a lock or an inhibitor before the cover counts
// as refused; and to confirm the unlock before the connection closes.
constexpr int kAnswerMs = 1000;
// Least time between two attempts to get the keyboard back, counted from the start of the last
// one.
constexpr qint64 kReclaimGapMs = 100;

} // namespace

// What one output shows. The kind decides the role: lockSurface, layer, or xdgSurface with
// toplevel; the others stay null. Listeners keep the raw address of this struct, so it lives on
// the heap and must not move while its proxies exist.
struct WaylandLockCover::Surface {
    WaylandLockCover* owner = nullptr;
    wl_output* output = nullptr;
    QByteArray name;
    wl_surface* surface = nullptr;
    ext_session_lock_surface_v1* lockSurface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zwp_keyboard_shortcuts_inhibitor_v1* shortcuts = nullptr;
    QSize size; // logical, as the compositor configured it
    // No buffer may be committed before the first configure is acknowledged; draw() waits for this
    // flag.
    bool configured = false;
    // Turns true with the first committed frame and stays so, even when reclaimKeyboard() maps the
    // surface anew.
    bool shown = false;
    // Reads as null once the widget is destroyed; the surface is then drawn black.
    QPointer<QWidget> window;
    // What must be redrawn, in logical window coordinates. It is kept until a commit succeeds, so
    // a frame that finds no free buffer loses nothing.
    QRegion damage;
    std::unique_ptr<WaylandFrames> frames;

    // Role objects go before the wl_surface they were made for, and the toplevel before its
    // xdg_surface: the protocols treat the opposite order as an error.
    ~Surface() {
        if (shortcuts)
            zwp_keyboard_shortcuts_inhibitor_v1_destroy(shortcuts);
        if (lockSurface)
            ext_session_lock_surface_v1_destroy(lockSurface);
        if (layer)
            zwlr_layer_surface_v1_destroy(layer);
        if (toplevel)
            xdg_toplevel_destroy(toplevel);
        if (xdgSurface)
            xdg_surface_destroy(xdgSurface);
        if (surface)
            wl_surface_destroy(surface);
    }
};

// C callbacks for libwayland, which hands back the data pointer given when the listener was added:
// the cover for lock, wmBase and pointer, the Surface for its role objects. The tables are static
// because the proxies keep their address. Their entries must follow the protocol's event order.
struct WaylandLockCover::Listeners {
    static void locked(void* data, ext_session_lock_v1*) {
        static_cast<WaylandLockCover*>(data)->sessionLocked();
    }
    static void finished(void* data, ext_session_lock_v1*) {
        static_cast<WaylandLockCover*>(data)->refused();
    }
    static constexpr ext_session_lock_v1_listener lock{&locked, &finished};

    static void lockConfigure(void* data, ext_session_lock_surface_v1* s, uint32_t serial,
                              uint32_t width, uint32_t height) {
        auto* surface = static_cast<Surface*>(data);
        // Acknowledged before configured() runs: that only queues a drawing, so the commit with
        // the buffer follows the acknowledgement as the protocol demands.
        ext_session_lock_surface_v1_ack_configure(s, serial);
        surface->owner->configured(*surface, serial, int(width), int(height));
    }
    static constexpr ext_session_lock_surface_v1_listener lockSurface{&lockConfigure};

    static void layerConfigure(void* data, zwlr_layer_surface_v1* s, uint32_t serial,
                               uint32_t width, uint32_t height) {
        auto* surface = static_cast<Surface*>(data);
        zwlr_layer_surface_v1_ack_configure(s, serial);
        surface->owner->configured(*surface, serial, int(width), int(height));
    }
    static void layerClosed(void* data, zwlr_layer_surface_v1*) {
        // Its output went away; the output's removal drops the surface.
        static_cast<Surface*>(data)->configured = false;
    }
    static constexpr zwlr_layer_surface_v1_listener layer{&layerConfigure, &layerClosed};

    // A client that leaves pings unanswered may be treated as hung by the compositor.
    static void ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
    static constexpr xdg_wm_base_listener wmBase{&ping};
    static void xdgConfigure(void* data, xdg_surface* s, uint32_t serial) {
        auto* surface = static_cast<Surface*>(data);
        xdg_surface_ack_configure(s, serial);
        // This event has no size of its own, so the one toplevelConfigure() stored is passed on.
        // If none came, that is the default QSize of -1 by -1, and configured() picks the output's
        // size.
        surface->owner->configured(*surface, serial, surface->size.width(), surface->size.height());
    }
    static constexpr xdg_surface_listener xdgSurface{&xdgConfigure};
    static void toplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
                                  wl_array*) {
        // The size comes with the surface's configure that follows; 0 leaves it to us.
        auto* surface = static_cast<Surface*>(data);
        if (width > 0 && height > 0)
            surface->size = {width, height};
    }
    static void toplevelClose(void*, xdg_toplevel*) {} // a lock is not closed by the desktop
    // The two null entries belong to events of later xdg_toplevel versions, not sent to an object
    // bound at kWmBaseVersion. Raising that version needs handlers here, since libwayland aborts
    // on a null one.
    static constexpr xdg_toplevel_listener toplevel{&toplevelConfigure, &toplevelClose, nullptr,
                                                    nullptr};

    static void enter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                      wl_fixed_t y) {
        static_cast<WaylandLockCover*>(data)->pointerEntered(serial, surface, wl_fixed_to_double(x),
                                                             wl_fixed_to_double(y));
    }
    static void leave(void* data, wl_pointer*, uint32_t, wl_surface*) {
        static_cast<WaylandLockCover*>(data)->pointerOver_ = nullptr;
    }
    static void motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        static_cast<WaylandLockCover*>(data)->pointerMoved(wl_fixed_to_double(x),
                                                           wl_fixed_to_double(y));
    }
    static void button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button,
                       uint32_t state) {
        static_cast<WaylandLockCover*>(data)->pointerButton(
            button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    }
    // Scrolling is ignored, but the entries must exist: libwayland aborts when an event arrives
    // for a null handler.
    static void axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
    static void frame(void*, wl_pointer*) {}
    static void axisSource(void*, wl_pointer*, uint32_t) {}
    static void axisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
    static void axisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
    // Events past the seat's version (5) are never sent.
    static constexpr wl_pointer_listener pointer{&enter,        &leave, &motion,     &button,
                                                 &axis,         &frame, &axisSource, &axisStop,
                                                 &axisDiscrete, nullptr};
};

// Picks the strongest kind the compositor's globals allow, tested from strongest to weakest. One
// that offers both session lock and layer shell gives sessionLock; layer shell without the input
// inhibitor gives overlayWithShortcutsInhibit. Without a compositor and shared memory nothing can
// be drawn, so the answer is none.
LockCover::Kind WaylandLockCover::kindOffered(const WaylandConnection& connection) {
    auto has = [&](const wl_interface& i) { return connection.global(i.name) != nullptr; };
    if (!connection.alive() || !has(wl_compositor_interface) || !has(wl_shm_interface))
        return Kind::none;
    if (has(ext_session_lock_manager_v1_interface))
        return Kind::sessionLock;
    if (has(zwlr_layer_shell_v1_interface) && has(zwlr_input_inhibit_manager_v1_interface))
        return Kind::overlayWithInhibitor;
    if (has(zwlr_layer_shell_v1_interface))
        return Kind::overlayWithShortcutsInhibit;
    if (has(xdg_wm_base_interface))
        return Kind::fullScreen;
    return Kind::none;
}

// Only stores its arguments; nothing is connected or shown until begin().
WaylandLockCover::WaylandLockCover(Kind kind, QByteArray display, QObject* parent)
    : QObject(parent), kind_(kind), display_(std::move(display)) {}

// If the cover was ready, this still calls inputReadyChanged(false), so what that callback uses
// must outlive this object.
WaylandLockCover::~WaylandLockCover() {
    end();
}

QString WaylandLockCover::detail() const {
    switch (kind_) {
    case Kind::sessionLock:
        return QStringLiteral("ext-session-lock-v1");
    case Kind::overlayWithInhibitor:
        return QStringLiteral("wlr-layer-shell, wlr-input-inhibitor");
    case Kind::overlayWithShortcutsInhibit:
        return QStringLiteral("wlr-layer-shell, keyboard-shortcuts-inhibit");
    case Kind::fullScreen:
        return QStringLiteral("xdg-shell, keyboard-shortcuts-inhibit");
    case Kind::none:
        break;
    }
    return {};
}

// Waits for the compositor and returns true when it did not refuse. That does not mean the cover
// is ready yet: frames, the lock's confirmation or keyboard focus may come later, and
// inputReadyChanged tells of it. A second call while active changes nothing.
bool WaylandLockCover::begin() {
    if (active_)
        return true;
    if (kind_ == Kind::none)
        return false;
    connection_.reset(WaylandConnection::connect(display_, kConnectMs));
    if (!connection_)
        return false;
    WaylandConnection& c = *connection_;
    // State of an earlier run is cleared, since begin() may be called again after end() or a loss.
    failed_ = false;
    locked_ = false;
    keyboardOnUs_ = false;
    compositor_ = c.bind<wl_compositor>(&wl_compositor_interface, kCompositorVersion);
    shm_ = c.bind<wl_shm>(&wl_shm_interface, 1);
    // Optional: when this stays null, no surface gets a shortcuts inhibitor and begin() goes on.
    shortcutsManager_ = c.bind<zwp_keyboard_shortcuts_inhibit_manager_v1>(
        &zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1);
    bool roles = false;
    switch (kind_) {
    case Kind::sessionLock:
        lockManager_ =
            c.bind<ext_session_lock_manager_v1>(&ext_session_lock_manager_v1_interface, 1);
        roles = lockManager_;
        break;
    case Kind::overlayWithInhibitor:
        inhibitManager_ =
            c.bind<zwlr_input_inhibit_manager_v1>(&zwlr_input_inhibit_manager_v1_interface, 1);
        [[fallthrough]];
    case Kind::overlayWithShortcutsInhibit:
        layerShell_ =
            c.bind<zwlr_layer_shell_v1>(&zwlr_layer_shell_v1_interface, kLayerShellVersion);
        // Both overlay kinds arrive here. The layer shell is enough for one of them; the other
        // also needs the inhibitor manager bound just above.
        roles = layerShell_ && (kind_ != Kind::overlayWithInhibitor || inhibitManager_);
        break;
    case Kind::fullScreen:
        wmBase_ = c.bind<xdg_wm_base>(&xdg_wm_base_interface, kWmBaseVersion);
        if (wmBase_)
            xdg_wm_base_add_listener(wmBase_, &Listeners::wmBase, this);
        roles = wmBase_;
        break;
    case Kind::none:
        break;
    }
    if (!compositor_ || !shm_ || !roles) {
        // Releases whatever was bound before the missing piece was noticed.
        dropAll();
        return false;
    }
    // Input is kept from everyone else first, before anything shows.
    if (kind_ == Kind::sessionLock) {
        lock_ = ext_session_lock_manager_v1_lock(lockManager_);
        ext_session_lock_v1_add_listener(lock_, &Listeners::lock, this);
    } else if (kind_ == Kind::overlayWithInhibitor) {
        // Refused with a protocol error while another client holds it: that ends this
        // connection alone.
        inhibitor_ = zwlr_input_inhibit_manager_v1_get_inhibitor(inhibitManager_);
    }
    // Set before outputs and seats are walked, because addOutput() and followSeat() return at once
    // while it is false.
    active_ = true;
    // No seat is known yet, so these surfaces start without a shortcuts inhibitor; followSeat()
    // gives them one when it takes the seat.
    for (const WaylandConnection::Output& o : c.outputs())
        addOutput(o.output);
    for (const WaylandConnection::Seat& s : c.seats())
        followSeat(s.seat, s.capabilities);
    connect(&c, &WaylandConnection::outputAdded, this, &WaylandLockCover::addOutput);
    connect(&c, &WaylandConnection::outputRemoved, this, &WaylandLockCover::removeOutput);
    connect(&c, &WaylandConnection::seatCapabilitiesChanged, this, &WaylandLockCover::followSeat);
    // On the application rather than on one window, so that paints of any child widget of a hosted
    // window are seen.
    qApp->installEventFilter(this);
    // The first answer to all of the above: a protocol error ends the connection and fails the
    // roundtrip, while a refused session lock comes as a finished event and sets failed_ through
    // refused().
    if (!c.roundtrip(kAnswerMs) || failed_) {
        qCInfo(lcCover) << "the compositor refused the cover";
        dropAll();
        return false;
    }
    // Only now: a connection ended during that answer is a refusal, not a cover taken away
    // (reported as lost, it began again at once, inside this very call).
    connect(&c, &WaylandConnection::lost, this, &WaylandLockCover::connectionLost);
    return true;
}

// Does nothing when there is nothing to end, so it may be called again or without begin().
void WaylandLockCover::end() {
    if (!active_ && !connection_)
        return;
    active_ = false;
    // The protocol allows the unlocking destroy only after the locked event, which is what locked_
    // records.
    if (lock_) {
        // Only our own unlock ends a session lock; leaving without it keeps the session
        // locked for good.
        if (locked_)
            ext_session_lock_v1_unlock_and_destroy(lock_);
        else
            ext_session_lock_v1_destroy(lock_);
        // Nulled so that dropAll(), which destroys any lock it still finds, does not destroy this
        // one again.
        lock_ = nullptr;
    }
    dropAll();
}

// The one teardown for end(), a failed begin() and a lost connection. It goes from dependants to
// what they came from: surfaces and input devices, then the globals, then the connection. hosted_
// is left alone, so a later begin() puts the same windows back on their outputs.
void WaylandLockCover::dropAll() {
    // Turned off first: the roundtrip further down still dispatches events, and addOutput(),
    // followSeat() and connectionLost() return early on it.
    active_ = false;
    // Null when this object outlives the QApplication.
    if (qApp)
        qApp->removeEventFilter(this);
    surfaces_.clear();
    keyboard_.reset();
    if (pointer_)
        wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
    pointerOver_ = nullptr;
    if (cursorSurface_)
        wl_surface_destroy(cursorSurface_);
    cursorSurface_ = nullptr;
    if (cursorTheme_)
        wl_cursor_theme_destroy(cursorTheme_);
    cursorTheme_ = nullptr;
    if (inhibitor_)
        zwlr_input_inhibitor_v1_destroy(inhibitor_);
    inhibitor_ = nullptr;
    // Set here only after a failed begin() or a lost connection, as end() deals with it
    // beforehand.
    if (lock_)
        ext_session_lock_v1_destroy(lock_);
    lock_ = nullptr;
    if (inhibitManager_)
        zwlr_input_inhibit_manager_v1_destroy(inhibitManager_);
    inhibitManager_ = nullptr;
    if (lockManager_)
        ext_session_lock_manager_v1_destroy(lockManager_);
    lockManager_ = nullptr;
    if (layerShell_)
        zwlr_layer_shell_v1_destroy(layerShell_);
    layerShell_ = nullptr;
    if (wmBase_)
        xdg_wm_base_destroy(wmBase_);
    wmBase_ = nullptr;
    if (shortcutsManager_)
        zwp_keyboard_shortcuts_inhibit_manager_v1_destroy(shortcutsManager_);
    shortcutsManager_ = nullptr;
    if (shm_)
        wl_shm_destroy(shm_);
    shm_ = nullptr;
    if (compositor_)
        wl_compositor_destroy(compositor_);
    compositor_ = nullptr;
    // Not destroyed here: the seat came from the connection, which this object only borrowed it
    // from.
    seat_ = nullptr;
    if (connection_) {
        // The unlock must reach the compositor before the connection closes.
        if (connection_->alive())
            connection_->roundtrip(kAnswerMs);
        // Cut off before the reset, so nothing the connection emits while closing comes back into
        // this object.
        connection_->disconnect(this);
        connection_.reset();
    }
    locked_ = false;
    keyboardOnUs_ = false;
    // Comes last, with all state cleared: a cover that was ready is reported as no longer so.
    updateReady();
}

// Gives one output its surface and role, both at begin() and when an output appears later.
void WaylandLockCover::addOutput(wl_output* output) {
    if (!active_)
        return;
    auto s = std::make_unique<Surface>();
    s->owner = this;
    s->output = output;
    // The connector name may still be empty at this point; configured() looks it up again.
    for (const WaylandConnection::Output& o : connection_->outputs())
        if (o.output == output)
            s->name = o.connector;
    s->surface = wl_compositor_create_surface(compositor_);
    // The other half of draw()'s early return: when buffers are free again, surfaces that still
    // hold damage are flushed. Several calls in this loop make one flush.
    s->frames = std::make_unique<WaylandFrames>(shm_, [this] {
        for (auto& other : surfaces_)
            if (!other->damage.isEmpty())
                scheduleFlush();
    });
    switch (kind_) {
    case Kind::sessionLock:
        // No commit here, unlike the other roles: a lock surface is sent its configure without
        // one, and committing before acknowledging it is a protocol error.
        s->lockSurface = ext_session_lock_v1_get_lock_surface(lock_, s->surface, output);
        ext_session_lock_surface_v1_add_listener(s->lockSurface, &Listeners::lockSurface, s.get());
        break;
    case Kind::overlayWithInhibitor:
    case Kind::overlayWithShortcutsInhibit:
        s->layer = zwlr_layer_shell_v1_get_layer_surface(
            layerShell_, s->surface, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kNamespace);
        zwlr_layer_surface_v1_add_listener(s->layer, &Listeners::layer, s.get());
        // With no size set, anchoring to all four edges makes the compositor stretch the surface
        // over the output and report the size in its configure.
        zwlr_layer_surface_v1_set_anchor(
            s->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                          ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        // Over any panel's reserved edge, not beside it.
        zwlr_layer_surface_v1_set_exclusive_zone(s->layer, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(
            s->layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
        // An empty first commit asks for the configure; a buffer may be attached only after that.
        wl_surface_commit(s->surface);
        break;
    case Kind::fullScreen:
        mapFullScreen(*s);
        break;
    case Kind::none:
        break;
    }
    // Without a seat so far this is skipped, and followSeat() adds the inhibitor later.
    if (shortcutsManager_ && seat_)
        s->shortcuts = zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(
            shortcutsManager_, s->surface, seat_);
    // Stored before the search below, because surfaceFor() looks only among surfaces_.
    surfaces_.push_back(std::move(s));
    // A window already hosted for this output's screen comes to its surface.
    for (const Hosted& h : hosted_)
        if (h.window && surfaceFor(h.screen) == surfaces_.back().get())
            surfaces_.back()->window = h.window;
    // The new surface has shown nothing yet, so a ready cover turns unready: with two outputs
    // shown and a third plugged in, it stays so until the third has its frame.
    updateReady();
}

// Used by addOutput() and again by reclaimKeyboard(). The wl_surface must have no buffer attached,
// as xdg-shell refuses one that has. The commit asks for the configure that starts the drawing.
void WaylandLockCover::mapFullScreen(Surface& s) {
    s.xdgSurface = xdg_wm_base_get_xdg_surface(wmBase_, s.surface);
    xdg_surface_add_listener(s.xdgSurface, &Listeners::xdgSurface, &s);
    s.toplevel = xdg_surface_get_toplevel(s.xdgSurface);
    xdg_toplevel_add_listener(s.toplevel, &Listeners::toplevel, &s);
    xdg_toplevel_set_app_id(s.toplevel, "brelwick");
    xdg_toplevel_set_fullscreen(s.toplevel, s.output);
    wl_surface_commit(s.surface);
}

void WaylandLockCover::removeOutput(wl_output* output) {
    auto it = std::find_if(surfaces_.begin(), surfaces_.end(),
                           [&](const auto& s) { return s->output == output; });
    if (it == surfaces_.end())
        return;
    // A raw pointer into surfaces_, so it is cleared before its target is erased.
    if (pointerOver_ == it->get())
        pointerOver_ = nullptr;
    // The window stays in hosted_, so it comes back if its screen's output does.
    surfaces_.erase(it);
    // Can go either way: true if only this output lacked its frame, false if it was the last one.
    updateReady();
}

// Follows the first seat it is given and ignores others. It runs at begin() and at each capability
// change, comparing what the seat has now with the devices held, so repeated calls with the same
// capabilities create nothing twice.
void WaylandLockCover::followSeat(wl_seat* seat, uint32_t capabilities) {
    if (!active_ || (seat_ && seat != seat_))
        return;
    if (!seat_) {
        seat_ = seat;
        if (shortcutsManager_)
            for (auto& s : surfaces_)
                if (!s->shortcuts)
                    s->shortcuts = zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(
                        shortcutsManager_, s->surface, seat_);
    }
    const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (hasKeyboard && !keyboard_) {
        keyboard_ = std::make_unique<WaylandKeyboard>(wl_seat_get_keyboard(seat));
        keyboard_->entered = [this](wl_surface* surface) { keyboardEntered(surface); };
        keyboard_->left = [this](wl_surface*) {
            keyboardOnUs_ = false;
            updateReady();
            // Plasma and GNOME hand the keyboard to any window mapped after ours, exclusive
            // overlay or not; once this turn's events are read (focus may only be moving
            // between our outputs), ours asks for it back.
            // A client that maps window after window gets an answer a few times a second,
            // not a fight as fast as both can go.
            if ((kind_ == Kind::overlayWithShortcutsInhibit || kind_ == Kind::fullScreen) &&
                !reclaimQueued_) {
                // One timer at a time, however often focus leaves before it fires.
                reclaimQueued_ = true;
                // If the last attempt was 30 ms ago, the timer waits 70 ms; if it was 250 ms ago,
                // or there was none, it waits 0 ms, which still means a later turn of the event
                // loop. By then reclaimKeyboard() sees whether another of our surfaces got the
                // focus.
                const qint64 since =
                    sinceReclaim_.isValid() ? sinceReclaim_.elapsed() : kReclaimGapMs;
                QTimer::singleShot(int(std::max<qint64>(0, kReclaimGapMs - since)), this, [this] {
                    reclaimQueued_ = false;
                    reclaimKeyboard();
                });
            }
        };
        keyboard_->key = [this](wl_surface*, QKeyEvent& event) {
            // A key with no hosted window to take it is dropped.
            if (QWidget* target = keyTarget())
                QCoreApplication::sendEvent(target, &event);
        };
    } else if (!hasKeyboard && keyboard_) {
        keyboard_.reset();
        // A keyboard that is gone cannot have its focus here, and the kinds that depend on it must
        // turn unready.
        keyboardOnUs_ = false;
    }
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (hasPointer && !pointer_) {
        pointer_ = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(pointer_, &Listeners::pointer, this);
    } else if (!hasPointer && pointer_) {
        wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
        pointerOver_ = nullptr;
    }
    updateReady();
}

// Null for a surface that is not one of the covers.
WaylandLockCover::Surface* WaylandLockCover::surfaceOf(wl_surface* surface) const {
    for (const auto& s : surfaces_)
        if (s->surface == surface)
            return s.get();
    return nullptr;
}

// Matches Qt's screen to a surface by connector name. The fallback by position is used only if no
// surface has a name: then the second screen gets surfaces_[1]. With even one name known, an
// unmatched screen gives null rather than a guess.
WaylandLockCover::Surface* WaylandLockCover::surfaceFor(QScreen* screen) const {
    if (!screen || surfaces_.empty())
        return nullptr;
    const QByteArray name = screen->name().toUtf8();
    for (const auto& s : surfaces_)
        if (!name.isEmpty() && s->name == name)
            return s.get();
    // Without names, the outputs in the order both sides learnt of them.
    const qsizetype index = QGuiApplication::screens().indexOf(screen);
    if (index >= 0 && size_t(index) < surfaces_.size() &&
        std::none_of(surfaces_.begin(), surfaces_.end(),
                     [](const auto& s) { return !s->name.isEmpty(); }))
        return surfaces_[size_t(index)].get();
    return nullptr;
}

// Shows window on the surface of screen's output. If that surface does not exist yet, the window
// is remembered and addOutput() or configured() attaches it later; until then it takes the
// screen's size.
void WaylandLockCover::host(QWidget* window, QScreen* screen) {
    if (!window)
        return;
    // Removes an earlier entry first, so a window is hosted once and can be moved to another
    // screen by hosting it again.
    unhost(window);
    hosted_.push_back({window, screen});
    // Must be set before show(): Qt then lays out and paints the window as visible without mapping
    // a window of its own on the desktop.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    Surface* s = surfaceFor(screen);
    if (s) {
        s->window = window;
        placeWindow(*s);
    } else if (screen) {
        window->resize(screen->geometry().size());
    }
    window->show();
    if (s)
        scheduleFlush();
}

void WaylandLockCover::unhost(QWidget* window) {
    // Entries whose window has been destroyed are swept out along the way.
    hosted_.erase(std::remove_if(hosted_.begin(), hosted_.end(),
                                 [&](const Hosted& h) { return !h.window || h.window == window; }),
                  hosted_.end());
    for (auto& s : surfaces_)
        if (s->window == window) {
            s->window = nullptr;
            // The whole surface is damaged so that the next frame replaces the window's last
            // picture with black.
            s->damage = QRect(QPoint(), s->size);
        }
    if (pressedOn_ && window && window->isAncestorOf(pressedOn_))
        pressedOn_ = nullptr;
    scheduleFlush();
}

void WaylandLockCover::placeWindow(Surface& s) {
    if (!s.window)
        return;
    // Before the first configure the compositor's size is unknown, so the window keeps its own;
    // configured() calls this again with the real one.
    if (s.configured && s.window->size() != s.size)
        s.window->resize(s.size);
    s.damage = QRect(QPoint(), s.size);
}

// Common end of the three configure events, whose serial the listener has already acknowledged. It
// finds the window, settles the size and queues a full drawing; later configures take the same
// path.
void WaylandLockCover::configured(Surface& s, uint32_t, int width, int height) {
    if (s.name.isEmpty()) {
        // An output added while locked is named only after its surface was made, and before
        // this first configure: a window hosted for its screen can find it now.
        for (const WaylandConnection::Output& o : connection_->outputs())
            if (o.output == s.output)
                s.name = o.connector;
        for (const Hosted& h : hosted_)
            if (!s.window && h.window && surfaceFor(h.screen) == &s)
                s.window = h.window;
    }
    if (width <= 0 || height <= 0) {
        // Ours to choose: the output's size, as Qt knows it.
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->name().toUtf8() == s.name || s.name.isEmpty()) {
                // A surface still without a name takes the first screen's size, since any screen
                // passes the test above.
                width = screen->geometry().width();
                height = screen->geometry().height();
                break;
            }
    }
    // With no usable size from either side the surface is left as it was, and draw() skips it if
    // it was never configured.
    if (width <= 0 || height <= 0)
        return;
    s.size = {width, height};
    s.configured = true;
    placeWindow(s);
    // placeWindow() does nothing without a window, but the surface needs its black frame too, or
    // the cover would never be ready.
    s.damage = QRect(QPoint(), s.size);
    // A window hosted in this same turn draws the first frame; else it is black.
    scheduleFlush();
}

// Only watches: it returns false in every case, so the widgets still get their paint events.
bool WaylandLockCover::eventFilter(QObject* watched, QEvent* event) {
    // render() in draw() sends paint events itself. Without the rendering_ check each frame would
    // damage the surface again and drawing would never stop.
    if (event->type() != QEvent::Paint || rendering_ || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* window = widget->window();
    for (auto& s : surfaces_)
        if (s->window == window) {
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            // The event's region is in the widget's own coordinates. A child at (10, 20) that
            // repaints 5 by 5 pixels at its corner damages (10, 20) to that size in the window.
            s->damage += region.translated(widget->mapTo(window, QPoint()));
            scheduleFlush();
            break;
        }
    return false;
}

// Gathers any number of requests in one turn into a single flush().
void WaylandLockCover::scheduleFlush() {
    if (flushQueued_ || !active_)
        return;
    flushQueued_ = true;
    // After Qt's own repaint of this turn, which told us what changed.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before flush(), so damage arising while it draws can queue the next one.
            flushQueued_ = false;
            flush();
        },
        Qt::QueuedConnection);
}

void WaylandLockCover::flush() {
    for (auto& s : surfaces_)
        if (!s->damage.isEmpty())
            draw(*s);
}

// Draws the damaged part into a buffer and commits it. With no free buffer the damage stays and
// WaylandFrames' callback tries again.
void WaylandLockCover::draw(Surface& s) {
    if (!s.configured || !active_)
        return;
    QWidget* window = s.window;
    // Buffer scales here are whole numbers, so a fractional ratio is rounded up: 1.25 gives 2,
    // while 1.0 stays 1. A surface with no window uses 1.
    const int scale = window ? std::max(1, int(std::ceil(window->devicePixelRatioF()))) : 1;
    const bool drawn = s.frames->commit(
        s.surface, s.size, scale, s.damage,
        [this, window](QImage& image, const QRegion& region, bool blank) {
            if (window) {
                rendering_ = true;
                // render() moves the region's top left corner to the offset it is given; passing
                // r.topLeft() leaves each piece where it belongs in the window.
                for (const QRect& r : region)
                    window->render(&image, r.topLeft(), QRegion(r),
                                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
                rendering_ = false;
            } else if (!blank) {
                // Nothing hosted here (yet): black, as a lock's empty screen.
                QPainter painter(&image);
                for (const QRect& r : region)
                    painter.fillRect(r, Qt::black);
            }
        });
    if (!drawn)
        return; // drawn when the compositor gives a buffer back
    s.damage = {};
    if (!s.shown)
        shown(s);
}

void WaylandLockCover::shown(Surface& s) {
    s.shown = true;
    qCDebug(lcCover) << "output" << s.name << "shows its first frame";
    updateReady();
}

// The compositor's word that the session is locked. Readiness waits for it, and end() needs it to
// choose the unlocking request.
void WaylandLockCover::sessionLocked() {
    locked_ = true;
    updateReady();
}

void WaylandLockCover::refused() {
    // The session lock ended by the compositor: refused at the start, or taken away.
    failed_ = true;
    if (lock_) {
        ext_session_lock_v1_destroy(lock_);
        lock_ = nullptr;
    }
    locked_ = false;
    // Queued because this runs inside the connection's own dispatching, and connectionLost()
    // destroys that connection. If begin() has already dropped everything by then, the call
    // reports nothing.
    if (active_)
        QMetaObject::invokeMethod(this, &WaylandLockCover::connectionLost, Qt::QueuedConnection);
}

void WaylandLockCover::connectionLost() {
    failed_ = true;
    if (!active_)
        return;
    qCInfo(lcCover) << "the compositor ended the cover";
    // Everything is gone before lost() is called, so the callback may start with a fresh begin().
    dropAll();
    if (lost)
        lost();
}

void WaylandLockCover::keyboardEntered(wl_surface* surface) {
    Surface* s = surfaceOf(surface);
    keyboardOnUs_ = s != nullptr;
    // The window is not mapped by Qt's platform side, so Qt must be told that it is active;
    // focusWidget() then answers for it.
    if (s && s->window)
        QApplication::setActiveWindow(s->window);
    updateReady();
}

// Asks for the keyboard on the surface whose window should get the keys, or on the first one if
// there is none. It does nothing if the focus has returned in the meantime.
void WaylandLockCover::reclaimKeyboard() {
    if (!active_ || keyboardOnUs_ || surfaces_.empty())
        return;
    sinceReclaim_.restart();
    Surface* s = surfaces_.front().get();
    if (QWidget* target = keyTarget())
        for (const auto& other : surfaces_)
            if (other->window == target->window())
                s = other.get();
    if (s->layer) {
        // The compositor activates a layer surface when it turns exclusive again.
        zwlr_layer_surface_v1_set_keyboard_interactivity(
            s->layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
        // Each state needs its own commit: surface state is applied at commit, so NONE and
        // EXCLUSIVE in one commit would leave no change for the compositor to see.
        wl_surface_commit(s->surface);
        zwlr_layer_surface_v1_set_keyboard_interactivity(
            s->layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
        wl_surface_commit(s->surface);
    } else if (s->toplevel) {
        // A plain window has no say in focus but is given it when it maps: mapped anew, on
        // top and focused again, drawn at its configure.
        xdg_toplevel_destroy(s->toplevel);
        s->toplevel = nullptr;
        // The toplevel is already gone by now, as xdg-shell requires before its xdg_surface is
        // destroyed.
        xdg_surface_destroy(s->xdgSurface);
        s->xdgSurface = nullptr;
        // Committing a null buffer unmaps the surface and leaves it without content, which the new
        // xdg_surface in mapFullScreen() depends on.
        wl_surface_attach(s->surface, nullptr, 0, 0);
        wl_surface_commit(s->surface);
        // Keeps draw() from committing a buffer before the new role has had its configure.
        s->configured = false;
        mapFullScreen(*s);
    }
}

// Chooses who gets a key: Qt's focus widget if it is in a hosted window, else the window on the
// surface with keyboard focus, else the first hosted window still alive. Focus in a window that is
// not hosted is passed over, so keys do not end up there.
QWidget* WaylandLockCover::keyTarget() const {
    QWidget* focus = QApplication::focusWidget();
    for (const Hosted& h : hosted_)
        if (h.window && focus && (h.window == focus || h.window->isAncestorOf(focus)))
            return focus;
    if (keyboard_)
        if (Surface* s = surfaceOf(keyboard_->focus()); s && s->window)
            return s->window->focusWidget() ? s->window->focusWidget() : s->window.data();
    for (const Hosted& h : hosted_)
        if (h.window)
            return h.window;
    return nullptr;
}

// Runs at each entry because Wayland leaves the cursor image undefined until the client sets it,
// and set_cursor needs the serial of that entry.
void WaylandLockCover::pointerEntered(uint32_t serial, wl_surface* surface, double x, double y) {
    pointerOver_ = surfaceOf(surface);
    pointerAt_ = {x, y};
    if (!pointer_)
        return;
    // Loaded on first entry and kept until dropAll(). A null name means the default theme; an
    // XCURSOR_SIZE that is unset, not a number or not positive gives 24.
    if (!cursorTheme_) {
        const QByteArray theme = qgetenv("XCURSOR_THEME");
        bool ok = false;
        int size = qEnvironmentVariableIntValue("XCURSOR_SIZE", &ok);
        cursorTheme_ = wl_cursor_theme_load(theme.isEmpty() ? nullptr : theme.constData(),
                                            ok && size > 0 ? size : 24, shm_);
        cursorSurface_ = wl_compositor_create_surface(compositor_);
    }
    wl_cursor* cursor =
        cursorTheme_ ? wl_cursor_theme_get_cursor(cursorTheme_, "left_ptr") : nullptr;
    if (!cursor && cursorTheme_)
        cursor = wl_cursor_theme_get_cursor(cursorTheme_, "default");
    if (!cursor || cursor->image_count == 0) {
        // A null surface hides the cursor, which is what happens if the theme offers neither name.
        wl_pointer_set_cursor(pointer_, serial, nullptr, 0, 0);
        return;
    }
    // Only the first image is used, so an animated cursor stands still.
    wl_cursor_image* image = cursor->images[0];
    // The buffer belongs to the cursor theme and must not be destroyed here.
    wl_surface_attach(cursorSurface_, wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage(cursorSurface_, 0, 0, int32_t(image->width), int32_t(image->height));
    wl_surface_commit(cursorSurface_);
    wl_pointer_set_cursor(pointer_, serial, cursorSurface_, int32_t(image->hotspot_x),
                          int32_t(image->hotspot_y));
}

void WaylandLockCover::pointerMoved(double x, double y) {
    pointerAt_ = {x, y};
    if (!pointerOver_ || !pointerOver_->window)
        return;
    QWidget* window = pointerOver_->window;
    // While a button is held, moves keep going to the widget that was pressed even when the
    // pointer is over another, as a drag in Qt expects.
    QWidget* target = pressedOn_ ? pressedOn_.data() : window->childAt(pointerAt_.toPoint());
    if (!target)
        target = window;
    // The surface's coordinates serve as both window and global position; only the local one is
    // mapped to the target.
    QMouseEvent move(QEvent::MouseMove, target->mapFrom(window, pointerAt_), pointerAt_, pointerAt_,
                     Qt::NoButton, buttons_, QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(target, &move);
}

void WaylandLockCover::pointerButton(uint32_t code, bool pressed) {
    Qt::MouseButton button = Qt::NoButton;
    switch (code) {
    case BTN_LEFT:
        button = Qt::LeftButton;
        break;
    case BTN_RIGHT:
        button = Qt::RightButton;
        break;
    case BTN_MIDDLE:
        button = Qt::MiddleButton;
        break;
    // Other buttons are ignored and do not enter buttons_ either.
    default:
        return;
    }
    // Updated before the event is built, since Qt counts a pressed button in buttons() and a
    // released one not: with left held, pressing right gives both, and releasing left then gives
    // right alone.
    buttons_.setFlag(button, pressed);
    if (!pointerOver_ || !pointerOver_->window)
        return;
    QWidget* window = pointerOver_->window;
    QWidget* target = nullptr;
    if (pressed) {
        target = window->childAt(pointerAt_.toPoint());
        if (!target)
            target = window;
        pressedOn_ = target;
    } else {
        // The release goes to the widget that got the press, wherever the pointer is now.
        target = pressedOn_ ? pressedOn_.data() : window;
        // With several buttons down, the widget keeps the pointer until the last one is up.
        if (!buttons_)
            pressedOn_ = nullptr;
    }
    QMouseEvent e(pressed ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                  target->mapFrom(window, pointerAt_), pointerAt_, pointerAt_, button, buttons_,
                  QGuiApplication::keyboardModifiers());
    // Sent last: a handler may unhost the window or end the cover, and nothing here is used after
    // it.
    QCoreApplication::sendEvent(target, &e);
}

// Works out readiness from scratch, so it can be called after any change of state. The test for an
// empty list is needed because all_of() is true for no surfaces.
void WaylandLockCover::updateReady() {
    bool ready =
        active_ && !surfaces_.empty() &&
        std::all_of(surfaces_.begin(), surfaces_.end(), [](const auto& s) { return s->shown; });
    switch (kind_) {
    case Kind::sessionLock:
        ready = ready && locked_;
        break;
    case Kind::overlayWithInhibitor:
        ready = ready && inhibitor_;
        break;
    case Kind::overlayWithShortcutsInhibit:
    case Kind::fullScreen:
        // These kinds cannot keep keys from other clients by themselves, so they count as ready
        // only while the keyboard focus is on one of our surfaces.
        ready = ready && keyboardOnUs_;
        break;
    case Kind::none:
        ready = false;
        break;
    }
    if (ready == inputReady_)
        return;
    // Stored before the callback, so a call that comes back here from inside it sees the new value
    // and does not report it twice.
    inputReady_ = ready;
    if (inputReadyChanged)
        inputReadyChanged(ready);
}

} // namespace brelwick
