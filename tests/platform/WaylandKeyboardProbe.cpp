// Run by wayland_keyboard_test.py in a real compositor's session (WAYLAND_DISPLAY): shows a
// window, takes the seat's keyboard and prints what each key turns into, one JSON object a
// line, until the compositor goes or the probe is ended.
#include "platform/linux/WaylandConnection.h"
#include "platform/linux/WaylandKeyboard.h"

#include "wayland/xdg-shell-client-protocol.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

namespace brelwick {
namespace {

// Compact JSON has no line breaks of its own, as they are escaped within strings, so a reader can
// split the output by lines. The flush gets each one through a pipe at once.
void say(const QJsonObject& line) {
    std::fputs(QJsonDocument(line).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A grey window the compositor gives the keyboard to, as it does every new window.
class Window {
public:
    // Without one of the three globals surface_ stays null, which is how main learns that no
    // window can be shown. Otherwise the surface gets its role and is committed without a buffer
    // to ask for a configure; the first one makes the buffer. This object is the listener's data,
    // so it must stay at its address while events are dispatched.
    explicit Window(WaylandConnection& w) : w_(w) {
        compositor_ = w.bind<wl_compositor>(&wl_compositor_interface, 4);
        shm_ = w.bind<wl_shm>(&wl_shm_interface, 1);
        base_ = w.bind<xdg_wm_base>(&xdg_wm_base_interface, 1);
        if (!compositor_ || !shm_ || !base_)
            return;
        xdg_wm_base_add_listener(base_, &baseListener, nullptr);
        surface_ = wl_compositor_create_surface(compositor_);
        xdg_ = xdg_wm_base_get_xdg_surface(base_, surface_);
        xdg_surface_add_listener(xdg_, &xdgListener, this);
        // The toplevel gets no listener, so proposed sizes and requests to close are dropped.
        toplevel_ = xdg_surface_get_toplevel(xdg_);
        xdg_toplevel_set_title(toplevel_, "keyboard probe");
        wl_surface_commit(surface_);
    }

    wl_surface* surface() const { return surface_; }

private:
    static void ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
    // Static because libwayland keeps the pointer to a listener rather than a copy of it.
    static constexpr xdg_wm_base_listener baseListener{&ping};
    // Every configure is acknowledged and then answered with the same buffer, made at the first
    // one. It is 64 x 64 whatever the compositor proposes.
    static void configure(void* data, xdg_surface* xdg, uint32_t serial) {
        auto* self = static_cast<Window*>(data);
        xdg_surface_ack_configure(xdg, serial);
        if (!self->buffer_)
            self->buffer_ = self->greyBuffer(64, 64);
        wl_surface_attach(self->surface_, self->buffer_, 0, 0);
        wl_surface_commit(self->surface_);
        // Requests made in a callback wait in the client's buffer until flushed; without this the
        // window might not appear.
        self->w_.flush();
    }
    static constexpr xdg_surface_listener xdgListener{&configure};

    // For 64 x 64 this is 256 bytes a row and 16,384 in all. If the mapping fails the buffer is
    // still made, and shows black, as a new memfd reads as zeros.
    wl_buffer* greyBuffer(int width, int height) {
        const int size = width * height * 4;
        const int fd = memfd_create("keyboard-probe", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, size) != 0)
            return nullptr;
        void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (pixels != MAP_FAILED) {
            std::memset(pixels, 0x80, size);
            munmap(pixels, size);
        }
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, size);
        wl_buffer* buffer =
            wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
        // The buffer holds on to the pool's memory, so the pool and this process's descriptor are
        // no longer needed.
        wl_shm_pool_destroy(pool);
        close(fd);
        return buffer;
    }

    // Borrowed: the connection must outlive the window, as the order of main's locals ensures.
    WaylandConnection& w_;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    xdg_wm_base* base_ = nullptr;
    wl_surface* surface_ = nullptr;
    xdg_surface* xdg_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    wl_buffer* buffer_ = nullptr;
};

// Told only key events; anything but a press counts as a release.
QString typeName(QEvent::Type type) {
    return type == QEvent::KeyPress ? QStringLiteral("press") : QStringLiteral("release");
}

} // namespace
} // namespace brelwick

// Exits with 1 when there is no compositor or no window can be made, and with 2 when the
// connection is lost later on.
int main(int argc, char** argv) {
    using namespace brelwick;
    QGuiApplication app(argc, argv);
    std::unique_ptr<WaylandConnection> w(WaylandConnection::connect({}));
    if (!w) {
        std::fputs("no compositor at WAYLAND_DISPLAY\n", stderr);
        return 1;
    }
    Window window(*w);
    if (!window.surface()) {
        std::fputs("no xdg-shell\n", stderr);
        return 1;
    }
    // Declared after the connection and the window so that it is destroyed before both; its
    // callbacks refer to the window.
    std::unique_ptr<WaylandKeyboard> keyboard;
    // The seat has a keyboard only while some device is one: here the tests' virtual ones.
    const auto follow = [&](wl_seat* seat, uint32_t capabilities) {
        const bool has = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
        // Only a change counts: capabilities sent again with the keyboard bit as it was neither
        // replace the keyboard nor print anything.
        if (has && !keyboard) {
            keyboard = std::make_unique<WaylandKeyboard>(wl_seat_get_keyboard(seat));
            // The callbacks are set before control returns to the event loop, so the first enter
            // is not missed. They refer to main's locals, not to those of this lambda, and so stay
            // valid after it returns.
            keyboard->entered = [&](wl_surface* s) {
                say({{"event", "enter"}, {"ours", s == window.surface()}});
            };
            keyboard->left = [&](wl_surface*) { say({{"event", "leave"}}); };
            keyboard->key = [&](wl_surface* s, QKeyEvent& e) {
                // The native values are unsigned 32-bit, for which QJsonValue has no constructor
                // of its own; qint64 holds them all without turning large ones negative. The
                // modifiers are Qt's flags as a number: Shift alone is 33554432.
                say({{"event", typeName(e.type())},
                     {"key", e.key()},
                     {"mods", int(e.modifiers())},
                     {"text", e.text()},
                     {"repeat", e.isAutoRepeat()},
                     {"code", qint64(e.nativeScanCode())},
                     {"sym", qint64(e.nativeVirtualKey())},
                     {"native", qint64(e.nativeModifiers())},
                     {"ours", s == window.surface()}});
            };
            say({{"event", "keyboard"}});
        } else if (!has && keyboard) {
            keyboard.reset();
            say({{"event", "no keyboard"}});
        }
        // Called from a signal as well as from main, so it sends its own requests rather than
        // count on a later flush.
        w->flush();
    };
    // Seats found while connecting are gone through by hand, as their signals came before anyone
    // listened. No events are processed between this and the connect below, so no change falls in
    // between.
    for (const WaylandConnection::Seat& s : w->seats())
        follow(s.seat, s.capabilities);
    QObject::connect(w.get(), &WaylandConnection::seatCapabilitiesChanged, follow);
    QObject::connect(w.get(), &WaylandConnection::lost, &app, [&] {
        // The keyboard goes first, while the connection object it came from still exists.
        keyboard.reset();
        app.exit(2);
    });
    w->flush();
    return app.exec();
}
