/*
 * Gives clients a seat with one keyboard and passes injected keys to whichever surface has the
 * focus. The keymap, modifier state, held keys, keyboard resources and focus all live in the
 * server struct. The focus is worked out from the lock's state: seat_update_focus picks a surface,
 * set_focus sends leave and enter, and seat_key then sends only to the client that owns it.
 * seat_init must succeed before keys are sent or looked up, and seat_finish frees what it made.
 */
#include "lockd.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-server-protocol.h>

// Evdev key codes are X key codes less 8.
enum { EVDEV_OFFSET = 8 };

// Only keyboards are on a list, so only they are created with this destructor.
static void resource_gone(struct wl_resource* resource) {
    wl_list_remove(wl_resource_get_link(resource));
}

// Shared by the seat, keyboard, pointer and touch request tables.
static void release(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    wl_resource_destroy(resource);
}

static const struct wl_keyboard_interface keyboard_impl = {
    .release = release,
};

// The layout is sent as one effective number, not as depressed, latched and locked parts. The
// serial is that of the enter or key event the modifiers go with.
static void send_modifiers(struct server* server, struct wl_resource* keyboard, uint32_t serial) {
    struct xkb_state* state = server->xkb_state;
    wl_keyboard_send_modifiers(keyboard, serial,
                               xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                               xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                               xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                               xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
}

// Needs a focus, which callers make sure of with focused_client. The held keys go with the enter,
// and the protocol wants the modifiers right after it.
static void send_enter(struct server* server, struct wl_resource* keyboard) {
    const uint32_t serial = wl_display_next_serial(server->display);
    wl_keyboard_send_enter(keyboard, serial, server->focus->resource, &server->pressed);
    send_modifiers(server, keyboard, serial);
}

// A surface's resource has meaning only to the client that made it, so other clients' keyboards
// get no events about it. False when nothing has the focus.
static bool focused_client(struct server* server, struct wl_resource* keyboard) {
    return server->focus &&
           wl_resource_get_client(keyboard) == wl_resource_get_client(server->focus->resource);
}

// The keymap goes out first, since the client needs it to read any key. If the client's surface
// already has the focus, the new keyboard gets its enter here, because set_focus does nothing
// until the focus changes.
static void seat_get_keyboard(struct wl_client* client, struct wl_resource* resource, uint32_t id) {
    struct server* server = wl_resource_get_user_data(resource);
    struct wl_resource* keyboard =
        wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(resource), id);
    if (!keyboard) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(keyboard, &keyboard_impl, server, resource_gone);
    wl_list_insert(&server->keyboards, wl_resource_get_link(keyboard));
    wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, server->keymap_fd,
                            server->keymap_size);
    // 25 repeats a second after a delay of 600 ms.
    if (wl_resource_get_version(keyboard) >= WL_KEYBOARD_REPEAT_INFO_SINCE_VERSION)
        wl_keyboard_send_repeat_info(keyboard, 25, 600);
    if (focused_client(server, keyboard))
        send_enter(server, keyboard);
}

static void inert_set_cursor(struct wl_client* client, struct wl_resource* resource,
                             uint32_t serial, struct wl_resource* surface, int32_t x, int32_t y) {
    (void)client, (void)resource, (void)serial, (void)surface, (void)x, (void)y;
}

static const struct wl_pointer_interface pointer_impl = {
    .set_cursor = inert_set_cursor,
    .release = release,
};

static const struct wl_touch_interface touch_impl = {
    .release = release,
};

// The seat has no pointer or touch, but a client may ask before it hears so.
static void seat_get_pointer(struct wl_client* client, struct wl_resource* resource, uint32_t id) {
    struct wl_resource* pointer =
        wl_resource_create(client, &wl_pointer_interface, wl_resource_get_version(resource), id);
    if (!pointer) {
        wl_client_post_no_memory(client);
        return;
    }
    // No user data and no destructor: nothing is ever sent to it and it is on no list.
    wl_resource_set_implementation(pointer, &pointer_impl, NULL, NULL);
}

static void seat_get_touch(struct wl_client* client, struct wl_resource* resource, uint32_t id) {
    struct wl_resource* touch =
        wl_resource_create(client, &wl_touch_interface, wl_resource_get_version(resource), id);
    if (!touch) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(touch, &touch_impl, NULL, NULL);
}

static const struct wl_seat_interface seat_impl = {
    .get_pointer = seat_get_pointer,
    .get_keyboard = seat_get_keyboard,
    .get_touch = seat_get_touch,
    .release = release,
};

static void seat_bind(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    struct wl_resource* resource = wl_resource_create(client, &wl_seat_interface, (int)version, id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(resource, &seat_impl, data, NULL);
    wl_seat_send_capabilities(resource, WL_SEAT_CAPABILITY_KEYBOARD);
    if (version >= WL_SEAT_NAME_SINCE_VERSION)
        wl_seat_send_name(resource, "seat0");
}

// Returns false on the first failure, and seat_finish can then clean up what was made. The server
// must come in zeroed, because keymap is tested even when no context could be made.
bool seat_init(struct server* server) {
    wl_list_init(&server->keyboards);
    wl_array_init(&server->pressed);
    // Set before anything can fail, so that seat_finish does not close descriptor 0.
    server->keymap_fd = -1;
    server->xkb = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    // Named in full, so that the test's environment cannot change the layout.
    const struct xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    if (server->xkb)
        server->keymap = xkb_keymap_new_from_names(server->xkb, &names, 0);
    if (!server->keymap)
        return false;
    server->xkb_state = xkb_state_new(server->keymap);
    char* text = xkb_keymap_get_as_string(server->keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!server->xkb_state || !text)
        return false;
    // Counts the closing NUL, because clients parse the mapping as a C string.
    server->keymap_size = (uint32_t)strlen(text) + 1;
    // Sealing has to be allowed when the file is created, and the seals go on only after the text
    // is in, since they block writing. A short write counts as failure.
    server->keymap_fd = memfd_create("lockd-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    bool written = server->keymap_fd >= 0 && write(server->keymap_fd, text, server->keymap_size) ==
                                                 (ssize_t)server->keymap_size;
    free(text);
    if (!written)
        return false;
    // Every client maps the same file: none may change it under the others.
    fcntl(server->keymap_fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    // Comes last, so no client can bind the seat before there is a keymap to send.
    wl_global_create(server->display, &wl_seat_interface, 5, server, seat_bind);
    return true;
}

void seat_finish(struct server* server) {
    wl_array_release(&server->pressed);
    if (server->keymap_fd >= 0)
        close(server->keymap_fd);
    // The unref functions accept NULL, so a seat_init that stopped half way is fine here.
    xkb_state_unref(server->xkb_state);
    xkb_keymap_unref(server->keymap);
    xkb_context_unref(server->xkb);
}

// Does nothing if the focus stays the same, so callers need not check for a change.
static void set_focus(struct server* server, struct surface* surface) {
    if (server->focus == surface)
        return;
    struct wl_resource* keyboard;
    // The leave has to go out while focus still holds the old surface: both focused_client and the
    // event read it.
    if (server->focus) {
        const uint32_t serial = wl_display_next_serial(server->display);
        wl_resource_for_each(keyboard, &server->keyboards) {
            if (focused_client(server, keyboard))
                wl_keyboard_send_leave(keyboard, serial, server->focus->resource);
        }
    }
    server->focus = surface;
    if (surface) {
        wl_resource_for_each(keyboard, &server->keyboards) {
            if (focused_client(server, keyboard))
                send_enter(server, keyboard);
        }
    }
}

// Works from the current state alone, so it can be called after any change to the lock, its
// surfaces or the outputs. With no lock object while locked, nobody gets the keys.
void seat_update_focus(struct server* server) {
    // While locked the keys go to the ruling lock's first mapped surface and nowhere else;
    // unlocked there is no shell here to give them to.
    struct surface* target = NULL;
    if (server->locked && server->lock) {
        struct lock_surface* lock_surface;
        wl_list_for_each(lock_surface, &server->lock->surfaces, link) {
            // A surface on a removed output is passed over, so the keys move on to the next one
            // that is mapped.
            if (lock_surface->mapped && lock_surface->surface && !lock_surface->output->removed) {
                target = lock_surface->surface;
                break;
            }
        }
    }
    set_focus(server, target);
}

// The lock surface must already have let go of this surface or be unmapped; otherwise the update
// would choose it again.
void seat_surface_gone(struct server* server, struct surface* surface) {
    if (server->focus == surface) {
        // No leave for a surface that is gone.
        server->focus = NULL;
        seat_update_focus(server);
    }
}

// Sends one key press or release to the focused client. Without a focus it returns false and
// changes neither the held keys nor the modifier state.
bool seat_key(struct server* server, uint32_t key, bool down) {
    if (!server->focus)
        return false;
    uint32_t* pressed;
    bool held = false;
    wl_array_for_each(pressed, &server->pressed) {
        if (*pressed == key) {
            held = true;
            if (!down) {
                // Keep the array packed: the last entry fills the hole.
                uint32_t* last =
                    (uint32_t*)((char*)server->pressed.data + server->pressed.size) - 1;
                *pressed = *last;
                server->pressed.size -= sizeof *last;
            }
            break;
        }
    }
    // A key already held is not listed twice, though its event is still sent.
    if (down && !held) {
        uint32_t* added = wl_array_add(&server->pressed, sizeof *added);
        if (added)
            *added = key;
    }
    // Updated once per key, outside the loop, however many keyboards the client has. The result is
    // non-zero when the state changed, and only then do modifiers follow the key event.
    const enum xkb_state_component changed = xkb_state_update_key(
        server->xkb_state, key + EVDEV_OFFSET, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    const uint32_t serial = wl_display_next_serial(server->display);
    const uint32_t time = now_ms();
    struct wl_resource* keyboard;
    wl_resource_for_each(keyboard, &server->keyboards) {
        if (!focused_client(server, keyboard))
            continue;
        wl_keyboard_send_key(keyboard, serial, time, key,
                             down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        if (changed)
            send_modifiers(server, keyboard, serial);
    }
    return true;
}

// Finds the key that types a character, for use with seat_key. All keys are tried without shift
// before any with it: "a" gives key 30 without shift, and "A" gives the same key with it. On
// false, key and shift are left untouched.
bool seat_key_for_char(struct server* server, uint32_t c, uint32_t* key, bool* shift) {
    const xkb_keycode_t min = xkb_keymap_min_keycode(server->keymap);
    const xkb_keycode_t max = xkb_keymap_max_keycode(server->keymap);
    for (xkb_level_index_t level = 0; level < 2; ++level) {
        for (xkb_keycode_t code = min; code <= max; ++code) {
            const xkb_keysym_t* syms;
            const int count =
                xkb_keymap_key_get_syms_by_level(server->keymap, code, 0, level, &syms);
            // Keys with no symbol or several at this level are passed over, and codes under 8
            // would wrap round in the subtraction.
            if (count == 1 && xkb_keysym_to_utf32(syms[0]) == c && code >= EVDEV_OFFSET) {
                *key = code - EVDEV_OFFSET;
                *shift = level == 1;
                return true;
            }
        }
    }
    return false;
}
