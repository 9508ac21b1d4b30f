// A plain xdg-shell window for the compositor tests: it shows a grey buffer and writes to
// stdout what its keyboard gets ("focus", "key CODE 1|0 KEYSYM" with the code as sent and
// the keysym its keymap and modifiers make of it), line by line, until the compositor goes
// or it is killed.
#include "wayland/xdg-shell-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// One instance lives on main()'s stack and is handed to the listeners as their data pointer, so
// the callbacks share it without locks: all of them run in main's thread, from within
// wl_display_dispatch or the roundtrip.
struct Window {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_surface* surface = nullptr;
    xkb_context* xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // Both stay null until a keymap has compiled. Until then key() prints "-" for the keysym and
    // modifiers() drops what it gets.
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    // The size used when the compositor leaves the choice to the client by configuring 0 x 0.
    int width = 640;
    int height = 480;
    // Set at the first configure. From then on the size is fixed, since the one buffer has been
    // drawn for it.
    bool shown = false;
};

// Flushed per line because stdout is block-buffered on a pipe, where a reader would otherwise see
// nothing until the buffer fills.
void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Runs once for each global during main's roundtrip and binds those the window needs. Interfaces
// it doesn't know are passed over; main checks afterwards that none is missing.
void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
    auto* w = static_cast<Window*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        w->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        w->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        w->wm =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !w->seat)
        w->seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5));
}

// Empty, but it must exist: libwayland aborts when an event meets a null entry in its listener.
void globalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener{global, globalRemove};

// A client that leaves pings unanswered may be treated as hung by the compositor.
void ping(void*, xdg_wm_base* wm, uint32_t serial) {
    xdg_wm_base_pong(wm, serial);
}

const xdg_wm_base_listener wmListener{ping};

wl_buffer* greyBuffer(Window& w) {
    // XRGB8888 takes four bytes a pixel: at 640 x 480 a row is 2560 bytes and the buffer
    // 1,228,800.
    const int stride = w.width * 4;
    const int size = stride * w.height;
    const int fd = memfd_create("key-window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0)
        return nullptr;
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    // The same byte in every channel gives a mid grey, so byte order does not matter; the X byte
    // is ignored.
    std::memset(pixels, 0x80, size);
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(w.shm, fd, size);
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, w.width, w.height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when it
    // queued the request, so both can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

// Ends a configure sequence. The acknowledgement has to come before the commit that answers it,
// and xdg-shell allows no buffer on the surface before the first configure. Later configures are
// acknowledged without drawing again.
void surfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    auto* w = static_cast<Window*>(data);
    xdg_surface_ack_configure(surface, serial);
    if (w->shown)
        return;
    w->shown = true;
    wl_surface_attach(w->surface, greyBuffer(*w), 0, 0);
    wl_surface_commit(w->surface);
    say("shown");
}

const xdg_surface_listener surfaceListener{surfaceConfigure};

// Comes before the xdg_surface configure of the same sequence, so a size stored here is the one
// surfaceConfigure() draws: 800 x 600 replaces the default, 0 x 0 leaves it.
void toplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    auto* w = static_cast<Window*>(data);
    if (width > 0 && height > 0 && !w->shown) {
        w->width = width;
        w->height = height;
    }
}

// A request to close is ignored; the window lasts as long as the connection.
void toplevelClose(void*, xdg_toplevel*) {}

// This event and the next belong to later versions of xdg_wm_base than the 1 bound here; the
// functions only fill the listener's table.
void toplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}

void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener toplevelListener{toplevelConfigure, toplevelClose, toplevelBounds,
                                             toplevelCapabilities};

// Compiles the text the compositor shares through fd. The receiver owns the descriptor, so it is
// closed whatever the format and whether or not the mapping worked.
void keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* w = static_cast<Window*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            // The old pair goes before the new text is compiled, so a text that fails to compile
            // leaves no keymap at all. On the first call both are null, which the unref functions
            // accept.
            xkb_state_unref(w->state);
            xkb_keymap_unref(w->keymap);
            w->keymap =
                xkb_keymap_new_from_string(w->xkb, static_cast<const char*>(text),
                                           XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            w->state = w->keymap ? xkb_state_new(w->keymap) : nullptr;
            munmap(text, size);
        }
    }
    close(fd);
}

void enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {
    say("focus");
}

void leave(void*, wl_keyboard*, uint32_t, wl_surface*) {
    say("unfocus");
}

// Prints the evdev code as sent but looks the keysym up at code + 8: KEY_A is 30 and is looked up
// as 38, giving "key 30 1 a", or "A" with Shift held. The key itself does not change the xkb
// state; only modifiers() does.
void key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t code, uint32_t state) {
    auto* w = static_cast<Window*>(data);
    char name[64] = "-";
    // Evdev codes are X key codes less 8.
    if (w->state)
        xkb_keysym_get_name(xkb_state_key_get_one_sym(w->state, code + 8), name, sizeof name);
    std::printf("key %u %u %s\n", code, state, name);
    std::fflush(stdout);
}

// The compositor has already worked out the masks, so they are set as they come. Its group goes in
// as the locked layout, with the depressed and latched layouts at 0.
void modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
               uint32_t locked, uint32_t group) {
    auto* w = static_cast<Window*>(data);
    if (w->state)
        xkb_state_update_mask(w->state, depressed, latched, locked, 0, 0, group);
}

// Repeating is left to clients in Wayland, and this one does none: each "key" line is an event
// that was sent.
void repeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener keyboardListener{keymap, enter, leave, key, modifiers, repeatInfo};

// A seat without devices gains its keyboard with the first virtual one; a keyboard asked for
// before that would never hear anything.
void capabilities(void* data, wl_seat* seat, uint32_t caps) {
    auto* w = static_cast<Window*>(data);
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !w->keyboard) {
        // The listener is added before control returns to the dispatch loop, so the keymap and
        // focus events that answer this request find it in place.
        w->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(w->keyboard, &keyboardListener, w);
        say("keyboard");
    } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && w->keyboard) {
        wl_keyboard_release(w->keyboard);
        // Cleared so that the next keyboard capability asks for a new keyboard.
        w->keyboard = nullptr;
    }
}

void seatName(void*, wl_seat*, const char*) {}

const wl_seat_listener seatListener{capabilities, seatName};

} // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "no compositor at WAYLAND_DISPLAY\n");
        return 1;
    }
    Window w;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &w);
    // The globals are announced ahead of the roundtrip's own reply, so all those present are known
    // when it returns.
    wl_display_roundtrip(display);
    if (!w.compositor || !w.shm || !w.wm || !w.seat) {
        std::fprintf(stderr, "the compositor lacks wl_compositor, wl_shm, xdg_wm_base or a seat\n");
        return 1;
    }
    // Both listeners have to be in place before the next dispatch: the seat's capabilities answer
    // the bind made in global(), and an event without a listener is dropped.
    xdg_wm_base_add_listener(w.wm, &wmListener, &w);
    wl_seat_add_listener(w.seat, &seatListener, &w);
    w.surface = wl_compositor_create_surface(w.compositor);
    xdg_surface* surface = xdg_wm_base_get_xdg_surface(w.wm, w.surface);
    xdg_surface_add_listener(surface, &surfaceListener, &w);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
    xdg_toplevel_add_listener(toplevel, &toplevelListener, &w);
    xdg_toplevel_set_title(toplevel, "key window");
    // This commit carries no buffer. It asks for the first configure, and surfaceConfigure() then
    // draws the window.
    wl_surface_commit(w.surface);
    // Dispatch also sends the queued requests. It returns -1 once the connection is gone, the
    // expected end, hence the exit code 0.
    while (wl_display_dispatch(display) != -1) {
    }
    return 0;
}
