/*
 * Serves the session lock protocol. A bound manager's lock request makes a lock, which becomes
 * server->lock if none rules. Through it the client makes a lock surface for an output, acks the
 * size that send_configure sent and commits a buffer, which lock_surface_commit holds against that
 * ack. session_lock_check then sends locked once no present output lacks a mapped surface.
 * Destroying a resource runs lock_surface_gone or lock_gone, which unhook the object from the
 * shared lists and pointers before freeing it.
 */
#include "lockd.h"

#include <stdlib.h>
#include <string.h>

#include "wayland/ext-session-lock-v1-server-protocol.h"

// The session counts as locked from the moment a lock is granted: no other surface gets
// keys from then on. The client hears `locked` only once every output shows a buffer of
// its lock surface, as a careful compositor does, so that nothing of the session shows
// between the two. A client that dies while it rules leaves the session locked
// ("abandoned"); the next lock takes it over and only its unlock ends it.

static const struct ext_session_lock_surface_v1_interface lock_surface_impl;

// Records each size under its serial for a later ack to find. The output must have its new size
// before the call.
static void send_configure(struct lock_surface* lock_surface) {
    struct configure* slot;
    const int capacity = (int)(sizeof lock_surface->sent / sizeof lock_surface->sent[0]);
    // With eight sizes unacked the oldest makes room: seven entries move down, the count drops to
    // 7 and the new one lands in sent[7].
    if (lock_surface->sent_count == capacity) {
        memmove(lock_surface->sent, lock_surface->sent + 1,
                sizeof lock_surface->sent - sizeof *slot);
        --lock_surface->sent_count;
    }
    slot = &lock_surface->sent[lock_surface->sent_count++];
    slot->serial = wl_display_next_serial(
        wl_client_get_display(wl_resource_get_client(lock_surface->resource)));
    slot->width = (uint32_t)lock_surface->output->width;
    slot->height = (uint32_t)lock_surface->output->height;
    ext_session_lock_surface_v1_send_configure(lock_surface->resource, slot->serial, slot->width,
                                               slot->height);
}

// True for the lock held in server->lock. A lock that was sent finished fails this, and so does
// the NULL that lock_gone leaves in orphaned lock surfaces.
static bool rules(struct lock* lock) {
    return lock && lock->server->lock == lock;
}

static void lock_surface_destroy(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    wl_resource_destroy(resource);
}

static void lock_surface_ack_configure(struct wl_client* client, struct wl_resource* resource,
                                       uint32_t serial) {
    (void)client;
    struct lock_surface* lock_surface = wl_resource_get_user_data(resource);
    // Matches by serial, not by position, since a client may skip sizes and ack a later one. With
    // 5, 6 and 7 sent, acking 6 takes its size, drops 5 and 6 and keeps 7; a second ack of 6 then
    // falls through to the error.
    for (int i = 0; i < lock_surface->sent_count; ++i) {
        if (lock_surface->sent[i].serial != serial)
            continue;
        lock_surface->acked = true;
        lock_surface->acked_width = lock_surface->sent[i].width;
        lock_surface->acked_height = lock_surface->sent[i].height;
        // This one and every older one are used up.
        lock_surface->sent_count -= i + 1;
        memmove(lock_surface->sent, lock_surface->sent + i + 1,
                (size_t)lock_surface->sent_count * sizeof lock_surface->sent[0]);
        return;
    }
    wl_resource_post_error(resource, EXT_SESSION_LOCK_SURFACE_V1_ERROR_INVALID_SERIAL,
                           "serial %u was not sent or was acked already", serial);
}

static const struct ext_session_lock_surface_v1_interface lock_surface_impl = {
    .destroy = lock_surface_destroy,
    .ack_configure = lock_surface_ack_configure,
};

// Judges the state already committed to the surface, so its buffer fields must be up to date
// before the call. A false return means the client got a protocol error and nothing here changed.
bool lock_surface_commit(struct lock_surface* lock_surface, bool new_buffer) {
    struct surface* surface = lock_surface->surface;
    if (!lock_surface->acked) {
        wl_resource_post_error(lock_surface->resource,
                               EXT_SESSION_LOCK_SURFACE_V1_ERROR_COMMIT_BEFORE_FIRST_ACK,
                               "commit before the first ack_configure");
        return false;
    }
    if (!surface->has_buffer) {
        wl_resource_post_error(lock_surface->resource,
                               EXT_SESSION_LOCK_SURFACE_V1_ERROR_NULL_BUFFER,
                               "lock surface committed without a buffer");
        return false;
    }
    // Sizes are compared in surface units: a 3840x2160 buffer at scale 2 counts as 1920x1080. The
    // measure is the last acked size, so after a resize the old size stays valid until the client
    // acks the new one.
    const int32_t width = surface->buffer_width / surface->scale;
    const int32_t height = surface->buffer_height / surface->scale;
    if ((uint32_t)width != lock_surface->acked_width ||
        (uint32_t)height != lock_surface->acked_height) {
        wl_resource_post_error(lock_surface->resource,
                               EXT_SESSION_LOCK_SURFACE_V1_ERROR_DIMENSIONS_MISMATCH,
                               "committed %dx%d, configured %ux%u", width, height,
                               lock_surface->acked_width, lock_surface->acked_height);
        return false;
    }
    lock_surface->mapped = true;
    if (new_buffer)
        ++lock_surface->frames;
    if (rules(lock_surface->lock)) {
        session_lock_check(lock_surface->lock->server);
        seat_update_focus(lock_surface->lock->server);
    }
    return true;
}

static void lock_surface_gone(struct wl_resource* resource) {
    struct lock_surface* lock_surface = wl_resource_get_user_data(resource);
    struct lock* lock = lock_surface->lock;
    if (lock_surface->surface)
        lock_surface->surface->lock_surface = NULL;
    wl_list_remove(&lock_surface->link);
    free(lock_surface);
    // The output falls back to a plain colour; the keys may go to another lock surface.
    if (rules(lock))
        seat_update_focus(lock->server);
}

void lock_surface_output_resized(struct server* server, struct output* output) {
    // Only the ruling lock's surfaces are shown; the others need no new size.
    struct lock_surface* lock_surface = output_lock_surface(server, output);
    if (lock_surface)
        send_configure(lock_surface);
}

// The wl_surface went first. The lock surface stays in its lock's list, so its output still counts
// as taken, but being unmapped it holds back locked if that was not sent yet.
void lock_surface_surface_gone(struct lock_surface* lock_surface) {
    lock_surface->surface = NULL;
    lock_surface->mapped = false;
}

static void lock_get_lock_surface(struct wl_client* client, struct wl_resource* resource,
                                  uint32_t id, struct wl_resource* surface_resource,
                                  struct wl_resource* output_resource) {
    struct lock* lock = wl_resource_get_user_data(resource);
    struct surface* surface = surface_from_resource(surface_resource);
    struct output* output = output_from_resource(output_resource);
    if (surface->lock_surface || surface->subsurface) {
        wl_resource_post_error(resource, EXT_SESSION_LOCK_V1_ERROR_ROLE,
                               "the surface has a role already");
        return;
    }
    // An attach not yet committed counts as well, but attaching NULL does not.
    if (surface->has_buffer || (surface->pending_attach && surface->pending_buffer)) {
        wl_resource_post_error(resource, EXT_SESSION_LOCK_V1_ERROR_ALREADY_CONSTRUCTED,
                               "the surface has a buffer already");
        return;
    }
    struct lock_surface* other;
    wl_list_for_each(other, &lock->surfaces, link) {
        if (other->output == output) {
            wl_resource_post_error(resource, EXT_SESSION_LOCK_V1_ERROR_DUPLICATE_OUTPUT,
                                   "output %s has a lock surface already", output->name);
            return;
        }
    }
    struct lock_surface* lock_surface = calloc(1, sizeof *lock_surface);
    if (lock_surface)
        lock_surface->resource = wl_resource_create(client, &ext_session_lock_surface_v1_interface,
                                                    wl_resource_get_version(resource), id);
    if (!lock_surface || !lock_surface->resource) {
        free(lock_surface);
        wl_client_post_no_memory(client);
        return;
    }
    lock_surface->lock = lock;
    lock_surface->surface = surface;
    lock_surface->output = output;
    wl_resource_set_implementation(lock_surface->resource, &lock_surface_impl, lock_surface,
                                   lock_surface_gone);
    wl_list_insert(lock->surfaces.prev, &lock_surface->link);
    surface->lock_surface = lock_surface;
    // Has to come last: it reads the resource and the output set above, and the client cannot
    // commit before it has a serial to ack.
    send_configure(lock_surface);
}

// The way out for a lock that never locked: one still waiting, or one that was sent finished.
// destroy_requested tells lock_gone that the client chose this and did not die.
static void lock_destroy(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    struct lock* lock = wl_resource_get_user_data(resource);
    if (lock->locked_sent) {
        wl_resource_post_error(resource, EXT_SESSION_LOCK_V1_ERROR_INVALID_DESTROY,
                               "a lock that locked ends with unlock_and_destroy");
        return;
    }
    lock->destroy_requested = true;
    wl_resource_destroy(resource);
}

static void lock_unlock_and_destroy(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    struct lock* lock = wl_resource_get_user_data(resource);
    if (!lock->locked_sent) {
        wl_resource_post_error(resource, EXT_SESSION_LOCK_V1_ERROR_INVALID_UNLOCK,
                               "unlock before locked");
        return;
    }
    struct server* server = lock->server;
    // No check that this lock rules is needed: session_lock_check sets locked_sent on server->lock
    // alone, and that pointer stays until lock_gone. Clearing locked before the destroy makes
    // lock_gone skip both of its outcomes and just update the focus.
    server->locked = false;
    server->abandoned = false;
    lock->destroy_requested = true;
    wl_resource_destroy(resource);
}

static const struct ext_session_lock_v1_interface lock_impl = {
    .destroy = lock_destroy,
    .get_lock_surface = lock_get_lock_surface,
    .unlock_and_destroy = lock_unlock_and_destroy,
};

static void lock_gone(struct wl_resource* resource) {
    struct lock* lock = wl_resource_get_user_data(resource);
    struct server* server = lock->server;
    // Its lock surfaces stay objects of the client, shown no more.
    struct lock_surface *lock_surface, *next;
    wl_list_for_each_safe(lock_surface, next, &lock->surfaces, link) {
        lock_surface->lock = NULL;
        wl_list_remove(&lock_surface->link);
        // Makes the link a list of one, so that the wl_list_remove in lock_surface_gone stays
        // harmless once this lock is freed.
        wl_list_init(&lock_surface->link);
    }
    if (server->lock == lock) {
        server->lock = NULL;
        // Three cases meet here. After an unlock, locked is false and nothing changes. With no
        // destroy requested, the session stays locked and abandoned. A lock given up while waiting
        // unlocks the session, unless it had taken over an abandoned one: that stays locked for
        // the next lock.
        if (server->locked && !lock->destroy_requested)
            server->abandoned = true; // its client died
        else if (server->locked && !server->abandoned)
            server->locked = false; // given up before it locked
        seat_update_focus(server);
    }
    free(lock);
}

// Does nothing once locked was sent, so callers may run it after any change. Outputs A and B with
// only A mapped hold it back; removing B, or mapping its surface, lets it send. With no outputs to
// wait for, it sends at once.
void session_lock_check(struct server* server) {
    struct lock* lock = server->lock;
    if (!lock || lock->locked_sent)
        return;
    struct output* output;
    wl_list_for_each(output, &server->outputs, link) {
        if (output->removed)
            continue;
        struct lock_surface* lock_surface = output_lock_surface(server, output);
        if (!lock_surface || !lock_surface->mapped)
            return;
    }
    lock->locked_sent = true;
    server->abandoned = false;
    ext_session_lock_v1_send_locked(lock->resource);
}

struct lock_surface* output_lock_surface(struct server* server, struct output* output) {
    if (!server->lock)
        return NULL;
    struct lock_surface* lock_surface;
    wl_list_for_each(lock_surface, &server->lock->surfaces, link) {
        if (lock_surface->output == output)
            return lock_surface;
    }
    return NULL;
}

static void manager_destroy(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    wl_resource_destroy(resource);
}

static void manager_lock(struct wl_client* client, struct wl_resource* resource, uint32_t id) {
    struct server* server = wl_resource_get_user_data(resource);
    struct lock* lock = calloc(1, sizeof *lock);
    if (lock)
        lock->resource = wl_resource_create(client, &ext_session_lock_v1_interface,
                                            wl_resource_get_version(resource), id);
    if (!lock || !lock->resource) {
        free(lock);
        wl_client_post_no_memory(client);
        return;
    }
    lock->server = server;
    wl_list_init(&lock->surfaces);
    wl_resource_set_implementation(lock->resource, &lock_impl, lock, lock_gone);
    // A second lock is turned down while one rules, but stays a valid object until its client
    // destroys it. After a client died server->lock is NULL, so the next lock gets through here
    // and takes over the session.
    if (server->lock) {
        ext_session_lock_v1_send_finished(lock->resource);
        return;
    }
    server->lock = lock;
    server->locked = true;
    seat_update_focus(server);
    // With no outputs no commit would come to trigger this, so the check is made here as well.
    session_lock_check(server);
}

static const struct ext_session_lock_manager_v1_interface manager_impl = {
    .destroy = manager_destroy,
    .lock = manager_lock,
};

static void manager_bind(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    struct wl_resource* resource =
        wl_resource_create(client, &ext_session_lock_manager_v1_interface, (int)version, id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(resource, &manager_impl, data, NULL);
}

void session_lock_init(struct server* server) {
    wl_global_create(server->display, &ext_session_lock_manager_v1_interface, 1, server,
                     manager_bind);
}
