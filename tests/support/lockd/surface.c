/*
 * Implements the surface side of a Wayland compositor that draws nothing: it reads a committed
 * buffer once and keeps only its size and mean colour. compositor_init publishes the globals, and
 * binding one hands out the resource whose requests create surfaces. Attach, frame and scale
 * requests gather pending state in struct surface; commit makes it current, consults the lock
 * surface if there is one, and answers the frame callbacks. When a surface's resource is
 * destroyed, by request or with its client, surface_gone tears the struct down.
 */
#include "lockd.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-server-protocol.h>

uint32_t now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// Only destroys the resource. Clean-up belongs in the resource's destructor, which also runs when
// a client disconnects without sending destroy.
static void resource_destroy(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    wl_resource_destroy(resource);
}

static void region_add(struct wl_client* client, struct wl_resource* resource, int32_t x, int32_t y,
                       int32_t width, int32_t height) {
    (void)client, (void)resource, (void)x, (void)y, (void)width, (void)height;
}

static const struct wl_region_interface region_impl = {
    .destroy = resource_destroy,
    .add = region_add,
    .subtract = region_add,
};

static const struct wl_surface_interface surface_impl;

struct surface* surface_from_resource(struct wl_resource* resource) {
    return wl_resource_get_user_data(resource);
}

// Unlinks the destroy listener together with clearing the pointer: the listener is linked exactly
// while pending_buffer is set, and removing it twice would corrupt the list. Does nothing when no
// buffer is pending.
static void forget_pending_buffer(struct surface* surface) {
    if (surface->pending_buffer) {
        wl_list_remove(&surface->pending_buffer_destroy.link);
        surface->pending_buffer = NULL;
    }
}

// Runs when the client destroys the buffer between attach and commit, so no dangling pointer is
// left. pending_attach stays true, and the next commit then treats the surface as having no
// buffer.
static void pending_buffer_destroyed(struct wl_listener* listener, void* data) {
    (void)data;
    struct surface* surface = wl_container_of(listener, surface, pending_buffer_destroy);
    wl_list_remove(&listener->link);
    surface->pending_buffer = NULL;
}

static void surface_attach(struct wl_client* client, struct wl_resource* resource,
                           struct wl_resource* buffer, int32_t x, int32_t y) {
    (void)client, (void)x, (void)y;
    struct surface* surface = surface_from_resource(resource);
    // A buffer replaced before a commit was never used: it gets no release.
    forget_pending_buffer(surface);
    // Kept apart from the buffer pointer because attaching null is a request too: it takes the
    // content away at the next commit, while a commit without an attach keeps the present one.
    surface->pending_attach = true;
    if (buffer) {
        surface->pending_buffer = buffer;
        surface->pending_buffer_destroy.notify = pending_buffer_destroyed;
        wl_resource_add_destroy_listener(buffer, &surface->pending_buffer_destroy);
    }
}

static void surface_damage(struct wl_client* client, struct wl_resource* resource, int32_t x,
                           int32_t y, int32_t width, int32_t height) {
    (void)client, (void)resource, (void)x, (void)y, (void)width, (void)height;
}

// Unlinks the callback however it ends, be it by commit, by surface_gone or by its client
// disconnecting, so pending_frames never holds a freed resource.
static void frame_callback_gone(struct wl_resource* resource) {
    wl_list_remove(wl_resource_get_link(resource));
}

static void surface_frame(struct wl_client* client, struct wl_resource* resource, uint32_t id) {
    struct surface* surface = surface_from_resource(resource);
    struct wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
    if (!callback) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(callback, NULL, NULL, frame_callback_gone);
    // Inserting after the last element appends, so commit answers the callbacks in the order they
    // were asked for.
    wl_list_insert(surface->pending_frames.prev, wl_resource_get_link(callback));
}

static void surface_set_region(struct wl_client* client, struct wl_resource* resource,
                               struct wl_resource* region) {
    (void)client, (void)resource, (void)region;
}

// Reads the pixels into mean_rgb and records the size. For a buffer not backed by wl_shm it posts
// an error to the client and returns false, with the surface's size and colour left as they were.
static bool read_buffer(struct surface* surface, struct wl_resource* buffer) {
    struct wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
    if (!shm) {
        wl_client_post_implementation_error(wl_resource_get_client(surface->resource),
                                            "only wl_shm buffers are known here");
        return false;
    }
    const int32_t width = wl_shm_buffer_get_width(shm);
    const int32_t height = wl_shm_buffer_get_height(shm);
    const int32_t stride = wl_shm_buffer_get_stride(shm);
    double sums[3] = {0, 0, 0};
    // A client that shrinks its pool under the buffer would fault us: this guards the read.
    wl_shm_buffer_begin_access(shm);
    const uint8_t* data = wl_shm_buffer_get_data(shm);
    for (int32_t y = 0; y < height; ++y) {
        // Rows are stride bytes apart, which may be more than 4 * width: with a width of 3 and a
        // stride of 16, row 2 starts at byte 32.
        const uint8_t* row = data + (size_t)y * (size_t)stride;
        uint64_t r = 0, g = 0, b = 0;
        for (int32_t x = 0; x < width; ++x) {
            // Both formats are 32-bit words in host order, blue in the low byte.
            uint32_t pixel;
            memcpy(&pixel, row + 4 * (size_t)x, sizeof pixel);
            // The top byte is left out. 0x00336699 adds 51 to red, 102 to green and 153 to blue.
            r += (pixel >> 16) & 0xff;
            g += (pixel >> 8) & 0xff;
            b += pixel & 0xff;
        }
        sums[0] += (double)r, sums[1] += (double)g, sums[2] += (double)b;
    }
    wl_shm_buffer_end_access(shm);
    // An empty buffer gets a mean of 0 rather than a division by zero. Two pixels with red 255 and
    // 0 give 127.5, unrounded.
    const double count = (double)width * (double)height;
    for (int i = 0; i < 3; ++i)
        surface->mean_rgb[i] = count > 0 ? sums[i] / count : 0;
    surface->buffer_width = width;
    surface->buffer_height = height;
    return true;
}

// Applies the scale, then the buffer, then asks the lock surface, then answers the frame
// callbacks. Either early return leaves the callbacks queued, for a later commit to answer or
// surface_gone to destroy.
static void surface_commit(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    struct surface* surface = surface_from_resource(resource);
    surface->scale = surface->pending_scale;
    // Worked out first, because forget_pending_buffer clears the pointer this looks at.
    const bool new_buffer = surface->pending_attach && surface->pending_buffer;
    if (surface->pending_attach) {
        struct wl_resource* buffer = surface->pending_buffer;
        forget_pending_buffer(surface);
        surface->pending_attach = false;
        // Cleared before the read, so a null attach and a failed read both leave the surface
        // without a buffer.
        surface->has_buffer = false;
        if (buffer) {
            if (!read_buffer(surface, buffer))
                return;
            surface->has_buffer = true;
            // Nothing is drawn from it later: the pixels are read, the client may reuse it.
            wl_buffer_send_release(buffer);
        }
    }
    // Called once scale, size and colour are current. new_buffer says whether this very commit
    // brought a buffer, which has_buffer cannot, as it stays true from an earlier one.
    if (surface->lock_surface && !lock_surface_commit(surface->lock_surface, new_buffer))
        return;
    struct wl_resource *callback, *next;
    wl_resource_for_each_safe(callback, next, &surface->pending_frames) {
        wl_callback_send_done(callback, now_ms());
        wl_resource_destroy(callback);
    }
}

static void surface_set_buffer_transform(struct wl_client* client, struct wl_resource* resource,
                                         int32_t transform) {
    (void)client, (void)resource, (void)transform;
}

static void surface_set_buffer_scale(struct wl_client* client, struct wl_resource* resource,
                                     int32_t scale) {
    (void)client;
    if (scale <= 0) {
        wl_resource_post_error(resource, WL_SURFACE_ERROR_INVALID_SCALE,
                               "buffer scale %d is not positive", scale);
        return;
    }
    surface_from_resource(resource)->pending_scale = scale;
}

static const struct wl_surface_interface surface_impl = {
    .destroy = resource_destroy,
    .attach = surface_attach,
    .damage = surface_damage,
    .frame = surface_frame,
    .set_opaque_region = surface_set_region,
    .set_input_region = surface_set_region,
    .commit = surface_commit,
    .set_buffer_transform = surface_set_buffer_transform,
    .set_buffer_scale = surface_set_buffer_scale,
    .damage_buffer = surface_damage,
};

// Destructor of the wl_surface resource. The listener and the callbacks are linked to the struct,
// so they go first; the lock surface and the seat are told while it still exists, and free comes
// last.
static void surface_gone(struct wl_resource* resource) {
    struct surface* surface = surface_from_resource(resource);
    forget_pending_buffer(surface);
    struct wl_resource *callback, *next;
    wl_resource_for_each_safe(callback, next, &surface->pending_frames)
        wl_resource_destroy(callback);
    if (surface->lock_surface)
        lock_surface_surface_gone(surface->lock_surface);
    seat_surface_gone(surface->server, surface);
    free(surface);
}

static void compositor_create_surface(struct wl_client* client, struct wl_resource* resource,
                                      uint32_t id) {
    struct surface* surface = calloc(1, sizeof *surface);
    if (surface)
        surface->resource = wl_resource_create(client, &wl_surface_interface,
                                               wl_resource_get_version(resource), id);
    if (!surface || !surface->resource) {
        free(surface);
        wl_client_post_no_memory(client);
        return;
    }
    surface->server = wl_resource_get_user_data(resource);
    surface->scale = surface->pending_scale = 1;
    // The list must be ready before surface_gone is attached, since that walks it. The other
    // fields rely on calloc's zeroes: no buffer, no role.
    wl_list_init(&surface->pending_frames);
    wl_resource_set_implementation(surface->resource, &surface_impl, surface, surface_gone);
}

static void compositor_create_region(struct wl_client* client, struct wl_resource* resource,
                                     uint32_t id) {
    (void)resource;
    struct wl_resource* region = wl_resource_create(client, &wl_region_interface, 1, id);
    if (!region) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(region, &region_impl, NULL, NULL);
}

static const struct wl_compositor_interface compositor_impl = {
    .create_surface = compositor_create_surface,
    .create_region = compositor_create_region,
};

static void compositor_bind(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    struct wl_resource* resource =
        wl_resource_create(client, &wl_compositor_interface, (int)version, id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(resource, &compositor_impl, data, NULL);
}

static void subsurface_set_position(struct wl_client* client, struct wl_resource* resource,
                                    int32_t x, int32_t y) {
    (void)client, (void)resource, (void)x, (void)y;
}

static void subsurface_place(struct wl_client* client, struct wl_resource* resource,
                             struct wl_resource* sibling) {
    (void)client, (void)resource, (void)sibling;
}

static void subsurface_set_mode(struct wl_client* client, struct wl_resource* resource) {
    (void)client, (void)resource;
}

// Nothing is drawn, so a subsurface's place and its commits' timing do not matter here:
// its commits apply at once.
static const struct wl_subsurface_interface subsurface_impl = {
    .destroy = resource_destroy,
    .set_position = subsurface_set_position,
    .place_above = subsurface_place,
    .place_below = subsurface_place,
    .set_sync = subsurface_set_mode,
    .set_desync = subsurface_set_mode,
};

// Refuses a surface that is a lock surface or a subsurface already, or that names itself as
// parent. The parent is not kept, since nothing is placed against it.
static void subcompositor_get_subsurface(struct wl_client* client, struct wl_resource* resource,
                                         uint32_t id, struct wl_resource* surface_resource,
                                         struct wl_resource* parent) {
    struct surface* surface = surface_from_resource(surface_resource);
    if (surface->lock_surface || surface->subsurface || surface_resource == parent) {
        wl_resource_post_error(resource, WL_SUBCOMPOSITOR_ERROR_BAD_SURFACE,
                               "the surface has a role already or is its own parent");
        return;
    }
    struct wl_resource* subsurface = wl_resource_create(client, &wl_subsurface_interface, 1, id);
    if (!subsurface) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(subsurface, &subsurface_impl, NULL, NULL);
    surface->subsurface = true;
}

static const struct wl_subcompositor_interface subcompositor_impl = {
    .destroy = resource_destroy,
    .get_subsurface = subcompositor_get_subsurface,
};

static void subcompositor_bind(struct wl_client* client, void* data, uint32_t version,
                               uint32_t id) {
    struct wl_resource* resource =
        wl_resource_create(client, &wl_subcompositor_interface, (int)version, id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(resource, &subcompositor_impl, data, NULL);
}

void compositor_init(struct server* server) {
    // Version 4 brought damage_buffer, the newest request surface_impl fills in. A higher version
    // would let clients send requests whose handlers are null here.
    wl_global_create(server->display, &wl_compositor_interface, 4, server, compositor_bind);
    wl_global_create(server->display, &wl_subcompositor_interface, 1, server, subcompositor_bind);
    wl_display_init_shm(server->display);
}
