#pragma once
// A compositor for tests only: it shows nothing, but it keeps the state a test asks about
// (what each output's lock surface last committed) and enforces the session lock's rules.

#include <stdbool.h>
#include <stdint.h>
#include <wayland-server-core.h>
#include <xkbcommon/xkbcommon.h>

struct server;

struct output {
    struct server* server;
    struct wl_global* global;
    struct wl_list resources; // wl_output resources
    struct wl_list xdg_resources;
    struct wl_list link;
    char name[32];
    int32_t x, width, height;
    // A removed output stays allocated: lock surfaces made for it may still name it.
    bool removed;
    struct wl_event_source* removal;
};

struct surface {
    struct server* server;
    struct wl_resource* resource;
    struct wl_resource* pending_buffer;
    struct wl_listener pending_buffer_destroy;
    bool pending_attach;
    struct wl_list pending_frames;
    int32_t pending_scale, scale;
    bool has_buffer; // the current state's
    int32_t buffer_width, buffer_height;
    double mean_rgb[3];
    struct lock_surface* lock_surface; // the surface's role, if it has one
    bool subsurface;                   // the other role it may have
};

struct configure {
    uint32_t serial, width, height;
};

struct lock_surface {
    struct wl_resource* resource;
    struct lock* lock;
    struct surface* surface;
    struct output* output;
    struct wl_list link; // lock.surfaces, in the order made
    struct configure sent[8];
    int sent_count;
    bool acked;
    uint32_t acked_width, acked_height;
    bool mapped; // has a buffer of the acked size
    int frames;  // commits that brought a buffer
};

struct lock {
    struct server* server;
    struct wl_resource* resource;
    struct wl_list surfaces;
    bool locked_sent;
    bool destroy_requested;
};

struct server {
    struct wl_display* display;
    struct wl_event_loop* loop;
    struct wl_list outputs;
    int next_output_x;
    bool quit;

    bool locked;       // the session, as the compositor sees it
    bool abandoned;    // locked, by a client that went away without unlocking
    struct lock* lock; // the lock that rules the session, while its client lives

    struct xkb_context* xkb;
    struct xkb_keymap* keymap;
    struct xkb_state* xkb_state;
    int keymap_fd;
    uint32_t keymap_size;
    struct wl_list keyboards;
    struct wl_array pressed;
    struct surface* focus;
};

uint32_t now_ms(void);

void compositor_init(struct server* server);
struct surface* surface_from_resource(struct wl_resource* resource);

struct output* output_add(struct server* server, const char* name, int32_t width, int32_t height);
struct output* output_find(struct server* server, const char* name);
void output_remove(struct output* output);
// Its lock surface, if any, is configured anew: see lock_surface_output_resized().
void output_resize(struct output* output, int32_t width, int32_t height);
struct output* output_from_resource(struct wl_resource* resource);
void xdg_output_init(struct server* server);
// After the clients are gone: sources first, while the loop lives, then the outputs.
void outputs_stop(struct server* server);
void outputs_free(struct server* server);

bool seat_init(struct server* server);
void seat_finish(struct server* server);
void seat_update_focus(struct server* server);
void seat_surface_gone(struct server* server, struct surface* surface);
// False when no surface has the keyboard.
bool seat_key(struct server* server, uint32_t key, bool down);
// The key and whether it takes shift in the "us" keymap, or false when none types c.
bool seat_key_for_char(struct server* server, uint32_t c, uint32_t* key, bool* shift);

void session_lock_init(struct server* server);
// A lock surface's committed state changed, or outputs came or went.
void session_lock_check(struct server* server);
// False after a protocol error.
bool lock_surface_commit(struct lock_surface* lock_surface, bool new_buffer);
void lock_surface_surface_gone(struct lock_surface* lock_surface);
void lock_surface_output_resized(struct server* server, struct output* output);
struct lock_surface* output_lock_surface(struct server* server, struct output* output);
