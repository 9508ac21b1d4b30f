/*
 * Keeps one client connection to the Wayland compositor, lists the globals it announces, and binds
 * seats and outputs itself while others bind what they need. Startup blocks in round trips with a
 * time limit; after that the socket notifier and the event loop's aboutToBlock drive reading,
 * dispatching and flushing. Events reach the object through the static functions in Listeners,
 * which get it as their data pointer. Every connection error ends in fail(), after which binding,
 * round trips and flushing do nothing.
 */
#include "platform/linux/WaylandConnection.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>

namespace brelwick {

Q_LOGGING_CATEGORY(lcWayland, "brelwick.wayland")

struct WaylandConnection::Listeners {
    static void global(void* data, wl_registry*, uint32_t name, const char* interface,
                       uint32_t version) {
        static_cast<WaylandConnection*>(data)->addGlobal(name, interface, version);
    }
    static void globalRemove(void* data, wl_registry*, uint32_t name) {
        static_cast<WaylandConnection*>(data)->removeGlobal(name);
    }
    static constexpr wl_registry_listener registry{&global, &globalRemove};

    static void seatCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
        auto* self = static_cast<WaylandConnection*>(data);
        // Stored before the signal goes out, so a slot that reads the seat list sees the new
        // capabilities.
        for (Seat& s : self->seats_)
            if (s.seat == seat)
                s.capabilities = capabilities;
        emit self->seatCapabilitiesChanged(seat, capabilities);
    }
    // libwayland aborts when an event meets a null listener entry, so events of no interest still
    // need an empty handler.
    static void seatName(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener seat{&seatCapabilities, &seatName};

    static void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t,
                               const char*, const char*, int32_t) {}
    static void outputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
    static void outputDone(void*, wl_output*) {}
    static void outputScale(void*, wl_output*, int32_t) {}
    // Compositors send this only from wl_output version 4 on; below that the connector stays
    // empty.
    static void outputName(void* data, wl_output* output, const char* name) {
        for (Output& o : static_cast<WaylandConnection*>(data)->outputs_)
            if (o.output == output)
                o.connector = name;
    }
    static void outputDescription(void*, wl_output*, const char*) {}
    static constexpr wl_output_listener output{&outputGeometry, &outputMode, &outputDone,
                                               &outputScale,    &outputName, &outputDescription};

    // The data is a flag on roundtrip()'s stack, which is why the callback is destroyed before
    // that function returns.
    static void synced(void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }
    static constexpr wl_callback_listener sync{&synced};
};

WaylandConnection* WaylandConnection::get() {
    // One per application, kept with it; a compositor that did not answer is not asked
    // again by every service.
    static QPointer<WaylandConnection> instance;
    static QPointer<QCoreApplication> triedFor;
    auto* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    // A connection belongs to the application it was made for; a new application object gets its
    // own attempt.
    if (instance && instance->parent() == app)
        return instance;
    if (triedFor == app)
        return nullptr;
    triedFor = app;
    // The limit holds for each of the two round trips in start(), so a silent compositor can cost
    // about 2000 ms here.
    instance = connect({}, 1000, app);
    return instance;
}

WaylandConnection* WaylandConnection::connect(const QByteArray& display, int timeoutMs,
                                              QObject* parent) {
    // A null name lets libwayland choose the display from the environment.
    wl_display* d = wl_display_connect(display.isEmpty() ? nullptr : display.constData());
    if (!d)
        return nullptr;
    auto* c = new WaylandConnection(d, parent);
    if (!c->start(timeoutMs)) {
        delete c;
        return nullptr;
    }
    return c;
}

WaylandConnection::WaylandConnection(wl_display* display, QObject* parent)
    : QObject(parent), display_(display) {}

WaylandConnection::~WaylandConnection() {
    // Proxies are freed on our side whether or not the compositor is still there.
    for (const Seat& s : seats_)
        wl_seat_destroy(s.seat);
    for (const Output& o : outputs_)
        wl_output_destroy(o.output);
    if (registry_)
        wl_registry_destroy(registry_);
    // The notifier has no parent, so it is deleted by hand, and before the disconnect closes the
    // descriptor it watches.
    delete notifier_;
    wl_display_disconnect(display_);
}

bool WaylandConnection::start(int timeoutMs) {
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &Listeners::registry, this);
    // The second answer carries what the seats and outputs bound in the first say of
    // themselves.
    if (!roundtrip(timeoutMs) || !roundtrip(timeoutMs))
        return false;
    notifier_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, &WaylandConnection::readable);
    // Requests made anywhere in a turn of the loop leave before it sleeps.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                         &WaylandConnection::dispatchPending);
    return true;
}

// The first announced match wins. The pointer leads into the list of globals, so don't hold it
// once that list may change.
const WaylandConnection::Global* WaylandConnection::global(const char* interface) const {
    for (const Global& g : globals_)
        if (g.interface == interface)
            return &g;
    return nullptr;
}

void* WaylandConnection::bind(const wl_interface* interface, uint32_t maxVersion) {
    const Global* g = global(interface->name);
    return g ? bind(*g, interface, maxVersion) : nullptr;
}

void* WaylandConnection::bind(const Global& global, const wl_interface* interface,
                              uint32_t maxVersion) {
    if (!alive_ || global.interface != interface->name)
        return nullptr;
    // Asking for more than the compositor offers is a protocol error, and more than our library
    // knows would bring events it can't decode. With 9 offered, a caller's limit of 5 and a
    // library at 8, version 5 is bound.
    const uint32_t version =
        std::min({global.version, maxVersion, uint32_t(std::max(interface->version, 1))});
    return wl_registry_bind(registry_, global.name, interface, version);
}

// Returns true once the compositor has answered a sync request, which it does after handling
// everything sent before it. A timeout returns false but leaves the connection usable.
bool WaylandConnection::roundtrip(int timeoutMs) {
    if (!alive_)
        return false;
    bool done = false;
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &Listeners::sync, &done);
    // One deadline covers the whole call, so unrelated events don't extend it: with 1000 ms given
    // and 300 gone, the next poll waits at most 700.
    const QDeadlineTimer deadline(timeoutMs);
    while (alive_) {
        if (wl_display_dispatch_pending(display_) < 0) {
            fail();
            break;
        }
        if (done)
            break;
        // Refused while events are still queued; going round again dispatches them first.
        if (wl_display_prepare_read(display_) != 0)
            continue;
        // EAGAIN only means the socket's buffer is full; the rest stays queued for a later flush.
        if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display_);
            fail();
            break;
        }
        pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
        const int ready = ::poll(&fd, 1, int(deadline.remainingTime()));
        if (ready <= 0) {
            // A prepared read must end in either a read or a cancel, or other threads reading this
            // display would wait on it.
            wl_display_cancel_read(display_);
            if (ready < 0 && errno == EINTR)
                continue;
            break;
        }
        // This only queues the events; the dispatch at the top of the next turn runs their
        // handlers and may set the flag.
        if (wl_display_read_events(display_) < 0)
            fail();
    }
    // An answer still on its way goes to a proxy that no longer exists, which libwayland
    // drops.
    wl_callback_destroy(callback);
    return done;
}

void WaylandConnection::flush() {
    if (alive_ && wl_display_flush(display_) < 0 && errno != EAGAIN)
        fail();
}

void WaylandConnection::readable() {
    if (!alive_)
        return;
    // If the read can't be prepared, events are already queued; they are dispatched below, and the
    // notifier fires again for what is still in the socket.
    if (wl_display_prepare_read(display_) == 0 && wl_display_read_events(display_) < 0) {
        fail();
        return;
    }
    dispatchPending();
}

// Also runs just before the loop sleeps, so it handles events another read has queued and sends
// waiting requests.
void WaylandConnection::dispatchPending() {
    if (!alive_)
        return;
    if (wl_display_dispatch_pending(display_) < 0) {
        fail();
        return;
    }
    flush();
}

void WaylandConnection::fail() {
    if (!alive_)
        return;
    // Cleared before the signal, so slots that call back in find a dead connection, and a second
    // failure isn't reported again.
    alive_ = false;
    // A closed socket stays readable and would wake the loop endlessly. During start() there is no
    // notifier yet.
    if (notifier_)
        notifier_->setEnabled(false);
    const int error = wl_display_get_error(display_);
    qCWarning(lcWayland, "Wayland connection lost: %s", std::strerror(error ? error : EPIPE));
    emit lost();
}

// Globals announced during start() are signalled before connect() has returned the object, so its
// users find those through global().
void WaylandConnection::addGlobal(uint32_t name, const char* interface, uint32_t version) {
    globals_.push_back({name, QByteArray(interface), version});
    const Global& g = globals_.back();
    if (g.interface == wl_seat_interface.name) {
        auto* seat = static_cast<wl_seat*>(bind(g, &wl_seat_interface, kSeatVersion));
        wl_seat_add_listener(seat, &Listeners::seat, this);
        seats_.push_back({name, seat, 0});
    } else if (g.interface == wl_output_interface.name) {
        auto* output = static_cast<wl_output*>(bind(g, &wl_output_interface, kOutputVersion));
        wl_output_add_listener(output, &Listeners::output, this);
        outputs_.push_back({name, output, {}});
        // The connector is still empty here; the name arrives in a later event.
        emit outputAdded(output);
    }
    emit globalAdded(globals_.back());
}

void WaylandConnection::removeGlobal(uint32_t name) {
    const auto it = std::find_if(globals_.begin(), globals_.end(),
                                 [name](const Global& g) { return g.name == name; });
    if (it == globals_.end())
        return;
    // Copied because the entry is erased now, while the last signal still needs its name and
    // interface.
    const Global gone = *it;
    globals_.erase(it);
    if (auto s = std::find_if(seats_.begin(), seats_.end(),
                              [name](const Seat& s) { return s.name == name; });
        s != seats_.end()) {
        // The release request tells the compositor we are done with the seat; versions without it
        // can only free the proxy on our side.
        if (wl_seat_get_version(s->seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
            wl_seat_release(s->seat);
        else
            wl_seat_destroy(s->seat);
        seats_.erase(s);
    }
    if (auto o = std::find_if(outputs_.begin(), outputs_.end(),
                              [name](const Output& o) { return o.name == name; });
        o != outputs_.end()) {
        wl_output* output = o->output;
        outputs_.erase(o);
        // The output has left the list, but its proxy lives until the slots return, so they can
        // still match the pointer to drop what they keep for it.
        emit outputRemoved(output);
        if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(output);
        else
            wl_output_destroy(output);
    }
    emit globalRemoved(gone.name, gone.interface);
}

} // namespace brelwick
