// lockd-probe: a minimal session lock client for the test compositor's own tests. It locks
// at once, gives every output a lock surface of one colour, and tells on stdout what it
// hears, a line each. stdin: "unlock", "destroy", "color RRGGBB", "sync" (a round trip),
// "quit".
// --fault NAME breaks one of the protocol's rules, to see the compositor refuse it;
// --skip OUTPUT leaves one output without a lock surface.

#include <errno.h>
#include <poll.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "wayland/ext-session-lock-v1-client-protocol.h"

struct probe;

// Made when the registry announces an output and freed when it withdraws it. The surface, lock
// surface and buffer stay NULL until cover and paint make them; listeners carry a pointer to the
// struct as their data.
struct output {
    struct probe* probe;
    struct wl_output* output;
    // The registry's number for the global, the one thing a removal event gives to find the output
    // by.
    uint32_t global;
    // Empty until the name event; cover does nothing while it is.
    char name[64];
    struct wl_surface* surface;
    struct ext_session_lock_surface_v1* lock_surface;
    struct wl_buffer* buffer;
    // The size from the last configure, zero before the first one. The color command reads zero as
    // not yet ready to paint.
    uint32_t width, height;
    // Set once and not reset, so repaints add no more frame or release lines for the same output.
    bool frame_told, release_told;
    struct wl_list link;
};

// Lives on main's stack and is the data of the registry, seat, keyboard and lock listeners.
struct probe {
    struct wl_display* display;
    struct wl_registry* registry;
    struct wl_compositor* compositor;
    struct wl_shm* shm;
    struct wl_seat* seat;
    struct wl_keyboard* keyboard;
    struct ext_session_lock_manager_v1* manager;
    // NULL before the lock is asked for and again once it is unlocked or destroyed, so code that
    // uses it tests it first.
    struct ext_session_lock_v1* lock;
    struct wl_list outputs;
    // Points into argv, as skip does, so neither is freed.
    const char* fault;
    const char* skip; // an output left bare
    // Red, green and blue in the low 24 bits; make_buffer fills the byte above them.
    uint32_t color;
    bool locked, quit;
    struct xkb_context* xkb;
    // The keymap and state are NULL until a usable keymap comes; the key and modifier handlers
    // check the state before they use it.
    struct xkb_keymap* keymap;
    struct xkb_state* state;
};

static void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Flushes after each line: stdout into a pipe is otherwise held back in blocks, and a test waiting
// for one line would not get it.
static void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    putchar('\n');
    fflush(stdout);
}

// False for every name when no fault was asked for. A fault name that no caller tests for changes
// nothing.
static bool faulty(struct probe* probe, const char* name) {
    return probe->fault && strcmp(probe->fault, name) == 0;
}

// Only reports. The buffer still belongs to the output, and paint or uncover destroys it.
static void buffer_release(void* data, struct wl_buffer* buffer) {
    (void)buffer;
    struct output* output = data;
    if (!output->release_told) {
        output->release_told = true;
        say("release %s", output->name);
    }
}

static const struct wl_buffer_listener buffer_listener = {.release = buffer_release};

// Fills a shared memory file with one colour and wraps it as a wl_buffer that the caller must
// destroy. For 1920 by 1080 the stride is 7680 bytes and the size 8294400. Returns NULL when the
// file or the mapping cannot be had.
static struct wl_buffer* make_buffer(struct output* output, uint32_t width, uint32_t height) {
    // The cast comes before the multiplication, so that it is done in size_t and not in 32 bits.
    const size_t stride = (size_t)width * 4, size = stride * height;
    int fd = memfd_create("lockd-probe", MFD_CLOEXEC);
    // A new memfd is empty; without a length, writing through the mapping would raise SIGBUS.
    if (fd < 0 || ftruncate(fd, (off_t)size) != 0)
        return NULL;
    uint32_t* pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return NULL;
    }
    // The default colour 336699 is stored as 0xff336699; XRGB8888 ignores the top byte.
    for (size_t i = 0; i < size / 4; ++i)
        pixels[i] = 0xff000000u | output->probe->color;
    munmap(pixels, size);
    struct wl_shm_pool* pool = wl_shm_create_pool(output->probe->shm, fd, (int32_t)size);
    struct wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, (int32_t)width, (int32_t)height,
                                                         (int32_t)stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when it
    // queued the request, so both can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer, &buffer_listener, output);
    return buffer;
}

static void frame_done(void* data, struct wl_callback* callback, uint32_t time) {
    (void)time;
    struct output* output = data;
    // A frame callback fires once, so it is destroyed here whether or not the line is still to be
    // printed.
    wl_callback_destroy(callback);
    if (!output->frame_told) {
        output->frame_told = true;
        say("frame %s", output->name);
    }
}

static const struct wl_callback_listener frame_listener = {.done = frame_done};

// Makes a new buffer each time, since the size or the colour may have changed since the last one.
// Needs a surface and a configured size, so it is called from the configure handler and, for
// outputs already configured, from the color command.
static void paint(struct output* output) {
    if (output->buffer)
        wl_buffer_destroy(output->buffer);
    uint32_t width = output->width;
    // After a configure of 1920 the buffer is 1919 wide, which breaks the rule that it match the
    // acknowledged size exactly.
    if (faulty(output->probe, "wrong-size"))
        --width;
    output->buffer = make_buffer(output, width, output->height);
    wl_surface_attach(output->surface, output->buffer, 0, 0);
    // The greatest extent damages the whole buffer whatever its size.
    wl_surface_damage_buffer(output->surface, 0, 0, INT32_MAX, INT32_MAX);
    // The frame request is part of the pending state, so it has to come before the commit it is to
    // report on.
    wl_callback_add_listener(wl_surface_frame(output->surface), &frame_listener, output);
    wl_surface_commit(output->surface);
}

// Acknowledges the size and then paints it; the protocol wants the ack before the commit. Three
// faults branch off here: null-buffer acks and commits with nothing attached, bad-serial acks a
// serial that is 1000 too high, and no-ack commits without any ack.
static void lock_surface_configure(void* data, struct ext_session_lock_surface_v1* lock_surface,
                                   uint32_t serial, uint32_t width, uint32_t height) {
    struct output* output = data;
    say("configure %s %u %u", output->name, width, height);
    output->width = width;
    output->height = height;
    if (faulty(output->probe, "null-buffer")) {
        ext_session_lock_surface_v1_ack_configure(lock_surface, serial);
        wl_surface_commit(output->surface);
        return;
    }
    if (faulty(output->probe, "bad-serial"))
        serial += 1000;
    if (!faulty(output->probe, "no-ack"))
        ext_session_lock_surface_v1_ack_configure(lock_surface, serial);
    paint(output);
}

static const struct ext_session_lock_surface_v1_listener lock_surface_listener = {
    .configure = lock_surface_configure,
};

// Gives an output its lock surface once there is a lock and a name. Both main and output_done call
// it, in whichever order the lock and the output's events come, and the test of lock_surface makes
// repeated calls harmless. Nothing is committed here: the first configure leads to the first
// paint.
static void cover(struct output* output) {
    struct probe* probe = output->probe;
    if (!probe->lock || output->lock_surface || !output->name[0] ||
        (probe->skip && strcmp(probe->skip, output->name) == 0))
        return;
    output->surface = wl_compositor_create_surface(probe->compositor);
    output->lock_surface =
        ext_session_lock_v1_get_lock_surface(probe->lock, output->surface, output->output);
    ext_session_lock_surface_v1_add_listener(output->lock_surface, &lock_surface_listener, output);
    // A second lock surface for the same output breaks the protocol. Neither new object is stored,
    // so a keyboard enter on that surface would print no line.
    if (faulty(probe, "duplicate-output"))
        ext_session_lock_v1_get_lock_surface(
            probe->lock, wl_compositor_create_surface(probe->compositor), output->output);
}

// The lock surface goes before the wl_surface whose role it is. Each pointer is tested, because a
// skipped output has none of the three and one not yet painted has no buffer.
static void uncover(struct output* output) {
    if (output->lock_surface)
        ext_session_lock_surface_v1_destroy(output->lock_surface);
    if (output->surface)
        wl_surface_destroy(output->surface);
    if (output->buffer)
        wl_buffer_destroy(output->buffer);
    output->lock_surface = NULL;
    output->surface = NULL;
    output->buffer = NULL;
}

static void lock_locked(void* data, struct ext_session_lock_v1* lock) {
    (void)lock;
    struct probe* probe = data;
    probe->locked = true;
    say("locked");
    // Once locked has been sent, the protocol allows only unlock_and_destroy; a plain destroy is
    // an error. The pointer is cleared so that later commands do not use the dead object.
    if (faulty(probe, "destroy-locked")) {
        ext_session_lock_v1_destroy(probe->lock);
        probe->lock = NULL;
    }
}

// Leaves the lock object in place, so that the test can answer with the destroy command.
static void lock_finished(void* data, struct ext_session_lock_v1* lock) {
    (void)lock;
    (void)data;
    say("finished");
}

static const struct ext_session_lock_v1_listener lock_listener = {
    .locked = lock_locked,
    .finished = lock_finished,
};

static void output_geometry(void* data, struct wl_output* wl_output, int32_t x, int32_t y,
                            int32_t width, int32_t height, int32_t subpixel, const char* make,
                            const char* model, int32_t transform) {
    (void)data, (void)wl_output, (void)x, (void)y, (void)width, (void)height, (void)subpixel,
        (void)make, (void)model, (void)transform;
}

static void output_mode(void* data, struct wl_output* wl_output, uint32_t flags, int32_t width,
                        int32_t height, int32_t refresh) {
    (void)data, (void)wl_output, (void)flags, (void)width, (void)height, (void)refresh;
}

// The name comes before done, so cover can already compare it with the output to skip. A later
// done, as after a resize, finds the lock surface there and changes nothing; the new size comes by
// configure.
static void output_done(void* data, struct wl_output* wl_output) {
    (void)wl_output;
    cover(data);
}

static void output_scale(void* data, struct wl_output* wl_output, int32_t factor) {
    (void)data, (void)wl_output, (void)factor;
}

static void output_name(void* data, struct wl_output* wl_output, const char* name) {
    (void)wl_output;
    struct output* output = data;
    snprintf(output->name, sizeof output->name, "%s", name);
}

static void output_description(void* data, struct wl_output* wl_output, const char* text) {
    (void)data, (void)wl_output, (void)text;
}

static const struct wl_output_listener output_listener = {
    .geometry = output_geometry,
    .mode = output_mode,
    .done = output_done,
    .scale = output_scale,
    .name = output_name,
    .description = output_description,
};

// Parses the compositor's keymap, which turns key codes into text later. The descriptor is the
// probe's to close in every case, and a mapping outlives it. An unsupported format takes the same
// path as a failed mmap.
static void keyboard_keymap(void* data, struct wl_keyboard* keyboard, uint32_t format, int32_t fd,
                            uint32_t size) {
    (void)keyboard;
    struct probe* probe = data;
    char* text = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1
                     ? mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0)
                     : MAP_FAILED;
    close(fd);
    if (text == MAP_FAILED) {
        say("keymap unreadable");
        return;
    }
    // The text has to end in a NUL within the mapping. The parsed keymap keeps no pointer into it,
    // so it can be unmapped straight after.
    probe->keymap = xkb_keymap_new_from_string(probe->xkb, text, XKB_KEYMAP_FORMAT_TEXT_V1, 0);
    munmap(text, size);
    probe->state = probe->keymap ? xkb_state_new(probe->keymap) : NULL;
    say(probe->state ? "keymap" : "keymap unreadable");
}

// Finds the output by its surface. Keys already held on entry are not reported.
static void keyboard_enter(void* data, struct wl_keyboard* keyboard, uint32_t serial,
                           struct wl_surface* surface, struct wl_array* keys) {
    (void)keyboard, (void)serial, (void)keys;
    struct probe* probe = data;
    struct output* output;
    wl_list_for_each(output, &probe->outputs, link) {
        if (output->surface == surface)
            say("enter %s", output->name);
    }
}

static void keyboard_leave(void* data, struct wl_keyboard* keyboard, uint32_t serial,
                           struct wl_surface* surface) {
    (void)data, (void)keyboard, (void)serial, (void)surface;
    say("leave");
}

// Only looks the key up: shift and the like reach the state through keyboard_modifiers. Evdev code
// 30 becomes 38 in xkb's numbering, which is "a" on a US layout. Keys with no text, control
// characters and space print as "-", so the line keeps its four words.
static void keyboard_key(void* data, struct wl_keyboard* keyboard, uint32_t serial, uint32_t time,
                         uint32_t key, uint32_t state) {
    (void)keyboard, (void)serial, (void)time;
    struct probe* probe = data;
    char text[16] = "";
    if (probe->state)
        xkb_state_key_get_utf8(probe->state, key + 8, text, sizeof text);
    say("key %u %s %s", key, state == WL_KEYBOARD_KEY_STATE_PRESSED ? "pressed" : "released",
        text[0] > ' ' ? text : "-");
}

// Takes over the masks the compositor worked out; feeding key presses into the same state as well
// would count them twice. The group goes in as the locked layout, with the other two layouts zero.
static void keyboard_modifiers(void* data, struct wl_keyboard* keyboard, uint32_t serial,
                               uint32_t depressed, uint32_t latched, uint32_t locked,
                               uint32_t group) {
    (void)keyboard, (void)serial;
    struct probe* probe = data;
    if (probe->state)
        xkb_state_update_mask(probe->state, depressed, latched, locked, 0, 0, group);
}

static void keyboard_repeat_info(void* data, struct wl_keyboard* keyboard, int32_t rate,
                                 int32_t delay) {
    (void)data, (void)keyboard;
    say("repeat %d %d", rate, delay);
}

static const struct wl_keyboard_listener keyboard_listener = {
    .keymap = keyboard_keymap,
    .enter = keyboard_enter,
    .leave = keyboard_leave,
    .key = keyboard_key,
    .modifiers = keyboard_modifiers,
    .repeat_info = keyboard_repeat_info,
};

static void seat_capabilities(void* data, struct wl_seat* seat, uint32_t capabilities) {
    struct probe* probe = data;
    // Capabilities can be announced more than once; the second test keeps it to one keyboard.
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !probe->keyboard) {
        probe->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(probe->keyboard, &keyboard_listener, probe);
    }
}

static void seat_name(void* data, struct wl_seat* seat, const char* name) {
    (void)data, (void)seat, (void)name;
}

static const struct wl_seat_listener seat_listener = {
    .capabilities = seat_capabilities,
    .name = seat_name,
};

// Also runs for outputs plugged in later, whose done event then leads to cover. An output below
// version 4 is passed over, since it sends no name and cover could not act on it. The compositor
// is bound at version 4 because paint uses damage_buffer.
static void registry_global(void* data, struct wl_registry* registry, uint32_t name,
                            const char* interface, uint32_t version) {
    struct probe* probe = data;
    if (strcmp(interface, wl_compositor_interface.name) == 0) {
        probe->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    } else if (strcmp(interface, wl_shm_interface.name) == 0) {
        probe->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    } else if (strcmp(interface, wl_seat_interface.name) == 0) {
        probe->seat = wl_registry_bind(registry, name, &wl_seat_interface, 5);
        wl_seat_add_listener(probe->seat, &seat_listener, probe);
    } else if (strcmp(interface, ext_session_lock_manager_v1_interface.name) == 0) {
        probe->manager =
            wl_registry_bind(registry, name, &ext_session_lock_manager_v1_interface, 1);
    } else if (strcmp(interface, wl_output_interface.name) == 0 && version >= 4) {
        struct output* output = calloc(1, sizeof *output);
        output->probe = probe;
        output->global = name;
        output->output = wl_registry_bind(registry, name, &wl_output_interface, 4);
        wl_output_add_listener(output->output, &output_listener, output);
        // Appends, so the outputs stay in the order they were announced.
        wl_list_insert(probe->outputs.prev, &output->link);
    }
}

// A number that belongs to no listed output, such as another kind of global, is ignored. The line
// is printed first, while the name still exists, and the return right after the free keeps the
// loop from stepping on through freed memory.
static void registry_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)registry;
    struct probe* probe = data;
    struct output* output;
    wl_list_for_each(output, &probe->outputs, link) {
        if (output->global != name)
            continue;
        say("output-removed %s", output->name);
        uncover(output);
        wl_output_release(output->output);
        wl_list_remove(&output->link);
        free(output);
        return;
    }
}

static const struct wl_registry_listener registry_listener = {
    .global = registry_global,
    .global_remove = registry_global_remove,
};

// Handles one line, already cut at its newline. Once the lock is gone, "unlock" and "destroy" fail
// their second test and end up answered as unknown. Replies come after the round trip, so lines
// for events received on the way appear before them.
static void run_command(struct probe* probe, char* line) {
    if (strcmp(line, "unlock") == 0 && probe->lock) {
        ext_session_lock_v1_unlock_and_destroy(probe->lock);
        probe->lock = NULL;
        // Only a round trip makes sure the compositor had it before anything else.
        wl_display_roundtrip(probe->display);
        say("unlocked");
    } else if (strcmp(line, "destroy") == 0 && probe->lock) {
        ext_session_lock_v1_destroy(probe->lock);
        probe->lock = NULL;
        wl_display_roundtrip(probe->display);
        say("destroyed");
    } else if (strncmp(line, "color ", 6) == 0) {
        // Only the low 24 bits count, and text that is not hexadecimal gives 0, which is black.
        probe->color = (uint32_t)strtoul(line + 6, NULL, 16) & 0xffffff;
        struct output* output;
        wl_list_for_each(output, &probe->outputs, link) {
            // An output without a configure yet has no size to paint; it takes the new colour when
            // its first configure comes.
            if (output->lock_surface && output->width)
                paint(output);
        }
        wl_display_roundtrip(probe->display);
        say("painted");
    } else if (strcmp(line, "sync") == 0) {
        wl_display_roundtrip(probe->display);
        say("synced");
    } else if (strcmp(line, "quit") == 0) {
        probe->quit = true;
    } else {
        say("unknown %s", line);
    }
}

// Keeps an unfinished line between calls. If "sy" arrives and then "nc" with a newline and "qu",
// the second call has 7 bytes, runs "sync" and moves "qu" to the front with used at 2. A line must
// fit in 1023 bytes with its newline.
static void read_commands(struct probe* probe) {
    static char buffer[1024];
    static size_t used;
    const ssize_t got = read(STDIN_FILENO, buffer + used, sizeof buffer - used - 1);
    // End of input counts as quit, so closing the pipe ends the probe.
    if (got <= 0) {
        probe->quit = true;
        return;
    }
    used += (size_t)got;
    char *start = buffer, *end;
    while ((end = memchr(start, '\n', used - (size_t)(start - buffer)))) {
        *end = '\0';
        run_command(probe, start);
        start = end + 1;
    }
    used -= (size_t)(start - buffer);
    memmove(buffer, start, used);
}

// Prints why the connection ended and returns the exit status for main. EPROTO means that the
// compositor posted an error, whose code has meaning only together with the interface; anything
// else is a lost connection.
static int protocol_error(struct probe* probe) {
    const struct wl_interface* interface = NULL;
    uint32_t id;
    if (wl_display_get_error(probe->display) == EPROTO) {
        const uint32_t code = wl_display_get_protocol_error(probe->display, &interface, &id);
        // An error on an object the probe destroyed names no interface.
        say("error %s %u", interface ? interface->name : "destroyed", code);
    } else {
        say("disconnected");
    }
    return 1;
}

int main(int argc, char** argv) {
    struct probe probe = {.color = 0x336699};
    wl_list_init(&probe.outputs);
    // Options come in pairs. An unknown one is skipped with its value, and a last word without a
    // value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--fault") == 0)
            probe.fault = argv[i + 1];
        else if (strcmp(argv[i], "--color") == 0)
            probe.color = (uint32_t)strtoul(argv[i + 1], NULL, 16) & 0xffffff;
        else if (strcmp(argv[i], "--skip") == 0)
            probe.skip = argv[i + 1];
    }
    probe.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    probe.display = wl_display_connect(NULL);
    if (!probe.display) {
        say("no display");
        return 1;
    }
    probe.registry = wl_display_get_registry(probe.display);
    wl_registry_add_listener(probe.registry, &registry_listener, &probe);
    // One round trip brings in the globals. The events of the objects bound meanwhile, such as
    // output names, may come only in the loop below.
    if (wl_display_roundtrip(probe.display) < 0)
        return protocol_error(&probe);
    // A seat is not required: without one the probe still locks and paints but prints no keyboard
    // lines.
    if (!probe.compositor || !probe.shm || !probe.manager) {
        say("missing globals");
        return 1;
    }
    probe.lock = ext_session_lock_manager_v1_lock(probe.manager);
    ext_session_lock_v1_add_listener(probe.lock, &lock_listener, &probe);
    // Unlocking before the locked event is a protocol error. With the lock cleared, cover makes no
    // surfaces either.
    if (faulty(&probe, "early-unlock")) {
        ext_session_lock_v1_unlock_and_destroy(probe.lock);
        probe.lock = NULL;
    }
    struct output* output;
    // Catches outputs whose name is already known; the others are covered on their done event.
    wl_list_for_each(output, &probe.outputs, link) cover(output);
    struct pollfd fds[2] = {{.fd = wl_display_get_fd(probe.display), .events = POLLIN},
                            {.fd = STDIN_FILENO, .events = POLLIN}};
    while (!probe.quit) {
        // Refuses while events are queued, so they are dispatched until none are left. Polling
        // with some still queued could wait for ever on events already received.
        while (wl_display_prepare_read(probe.display) != 0) {
            if (wl_display_dispatch_pending(probe.display) < 0)
                return protocol_error(&probe);
        }
        // EAGAIN means the socket is full for now; what is left goes out with a later flush.
        if (wl_display_flush(probe.display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(probe.display);
            return protocol_error(&probe);
        }
        if (poll(fds, 2, -1) < 0) {
            // A prepared read must end in either a read or a cancel, so every way round the read
            // cancels it.
            wl_display_cancel_read(probe.display);
            continue;
        }
        // A hangup or error is read as well, so that a lost connection shows up as a failure here
        // and does not wake poll again and again.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (wl_display_read_events(probe.display) < 0)
                return protocol_error(&probe);
        } else {
            wl_display_cancel_read(probe.display);
        }
        // Events go before commands, so what the compositor has already said is printed before the
        // next command's replies.
        if (wl_display_dispatch_pending(probe.display) < 0)
            return protocol_error(&probe);
        if (fds[1].revents & (POLLIN | POLLHUP))
            read_commands(&probe);
    }
    // Delivers requests still queued before the connection closes. Quitting sends no unlock, so a
    // lock still held ends only with the disconnect.
    wl_display_roundtrip(probe.display);
    wl_display_disconnect(probe.display);
    return 0;
}
