/*
 * Announces test outputs to Wayland clients as wl_output globals, and their logical geometry
 * through the xdg-output manager. An output keeps one list of wl_output resources and one of
 * xdg_output resources; binding adds to them, a resource's destructor takes it off, and a resize
 * replays the state to both. Removal has two steps, a notice now and the global's destruction on a
 * timer, while the struct itself stays until outputs_free. At shutdown outputs_stop has to come
 * before outputs_free, or a pending timer would be left with a freed output.
 */
#include "lockd.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-server-protocol.h>

#include "wayland/xdg-output-unstable-v1-server-protocol.h"

// Runs as the destructor, so a release request and a client's disconnect both unlink the resource.
// The link points into the output's list, so resources must be gone before outputs_free.
static void resource_gone(struct wl_resource* resource) {
    wl_list_remove(wl_resource_get_link(resource));
}

static void output_release(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    wl_resource_destroy(resource);
}

static const struct wl_output_interface output_impl = {
    .release = output_release,
};

// Still valid for a removed output, whose struct stays allocated for the resources that point to
// it.
struct output* output_from_resource(struct wl_resource* resource) {
    return wl_resource_get_user_data(resource);
}

// Leaves wl_output.done to the caller. The size in millimetres multiplies before it divides, to
// keep precision: 1920 pixels give 1920 * 254 / 960 = 508 mm, and 1080 give 285.
static void send_state(struct output* output, struct wl_resource* resource) {
    const int version = wl_resource_get_version(resource);
    // About 96 dots per inch, so that a client working out a density gets a plain one.
    wl_output_send_geometry(resource, output->x, 0, output->width * 254 / 960,
                            output->height * 254 / 960, WL_OUTPUT_SUBPIXEL_UNKNOWN, "Brelwick",
                            "lockd", WL_OUTPUT_TRANSFORM_NORMAL);
    // The refresh rate is in millihertz, so 60000 is 60 Hz.
    wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, output->width,
                        output->height, 60000);
    // A client must not be sent events newer than the version it bound.
    if (version >= WL_OUTPUT_SCALE_SINCE_VERSION)
        wl_output_send_scale(resource, 1);
    if (version >= WL_OUTPUT_NAME_SINCE_VERSION) {
        wl_output_send_name(resource, output->name);
        wl_output_send_description(resource, "test output");
    }
}

// With a scale of 1 the logical size equals the mode's size in pixels.
static void send_xdg_state(struct output* output, struct wl_resource* resource) {
    zxdg_output_v1_send_logical_position(resource, output->x, 0);
    zxdg_output_v1_send_logical_size(resource, output->width, output->height);
    const int version = wl_resource_get_version(resource);
    if (version >= ZXDG_OUTPUT_V1_NAME_SINCE_VERSION) {
        zxdg_output_v1_send_name(resource, output->name);
        zxdg_output_v1_send_description(resource, "test output");
    }
    // From version 3 wl_output.done ends the xdg_output's state too.
    if (version < 3)
        zxdg_output_v1_send_done(resource);
}

static void output_bind(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    struct output* output = data;
    struct wl_resource* resource =
        wl_resource_create(client, &wl_output_interface, (int)version, id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(resource, &output_impl, output, resource_gone);
    // From here on output_resize reaches this client too.
    wl_list_insert(&output->resources, wl_resource_get_link(resource));
    send_state(output, resource);
    if (version >= WL_OUTPUT_DONE_SINCE_VERSION)
        wl_output_send_done(resource);
}

// The name is cut to fit its array. Zeroed memory matters: removed starts false and removal NULL,
// which output_find and outputs_stop rely on. Widths of 1920 and then 1280 put the outputs at x 0
// and 1920, and leave 3200 for the next.
struct output* output_add(struct server* server, const char* name, int32_t width, int32_t height) {
    struct output* output = calloc(1, sizeof *output);
    if (!output)
        return NULL;
    output->server = server;
    snprintf(output->name, sizeof output->name, "%s", name);
    output->width = width;
    output->height = height;
    // Side by side, left to right, in the order they came.
    output->x = server->next_output_x;
    server->next_output_x += width;
    wl_list_init(&output->resources);
    wl_list_init(&output->xdg_resources);
    output->global =
        wl_global_create(server->display, &wl_output_interface, 4, output, output_bind);
    // Inserting after prev appends, so the list keeps the order of creation.
    wl_list_insert(server->outputs.prev, &output->link);
    return output;
}

// Passes over removed outputs, so a name can be used again while the old struct is still listed.
struct output* output_find(struct server* server, const char* name) {
    struct output* output;
    wl_list_for_each(output, &server->outputs, link) {
        if (!output->removed && strcmp(output->name, name) == 0)
            return output;
    }
    return NULL;
}

void output_resize(struct output* output, int32_t width, int32_t height) {
    output->width = width;
    output->height = height;
    struct wl_resource* resource;
    // The xdg_outputs go first: from version 3 they have no done of their own, and the
    // wl_output.done sent below makes their new state take effect.
    wl_resource_for_each(resource, &output->xdg_resources) send_xdg_state(output, resource);
    wl_resource_for_each(resource, &output->resources) {
        send_state(output, resource);
        if (wl_resource_get_version(resource) >= WL_OUTPUT_DONE_SINCE_VERSION)
            wl_output_send_done(resource);
    }
}

static int destroy_global(void* data) {
    struct output* output = data;
    wl_global_destroy(output->global);
    output->global = NULL;
    wl_event_source_remove(output->removal);
    // Tells outputs_stop that the timer has already fired and been removed.
    output->removal = NULL;
    return 0;
}

// Call it once per output: a second call would lose the first timer's pointer.
void output_remove(struct output* output) {
    output->removed = true;
    // Clients hear of the removal first; a bind already on its way must still find the
    // global, so it goes a little later.
    wl_global_remove(output->global);
    output->removal = wl_event_loop_add_timer(output->server->loop, destroy_global, output);
    wl_event_source_timer_update(output->removal, 2000);
}

// Cancels the timers still pending; an output never removed, or whose timer has fired, has none.
void outputs_stop(struct server* server) {
    struct output* output;
    wl_list_for_each(output, &server->outputs, link) {
        if (output->removal)
            wl_event_source_remove(output->removal);
        output->removal = NULL;
    }
}

void outputs_free(struct server* server) {
    struct output *output, *next;
    // The safe form reads the next link before the current output is freed.
    wl_list_for_each_safe(output, next, &server->outputs, link) free(output);
    wl_list_init(&server->outputs);
}

// Serves the manager as well, which has no destructor because it is on no list.
static void xdg_output_destroy(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    wl_resource_destroy(resource);
}

static const struct zxdg_output_v1_interface xdg_output_impl = {
    .destroy = xdg_output_destroy,
};

static void xdg_manager_get_output(struct wl_client* client, struct wl_resource* resource,
                                   uint32_t id, struct wl_resource* output_resource) {
    struct output* output = output_from_resource(output_resource);
    struct wl_resource* xdg = wl_resource_create(client, &zxdg_output_v1_interface,
                                                 wl_resource_get_version(resource), id);
    if (!xdg) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(xdg, &xdg_output_impl, output, resource_gone);
    wl_list_insert(&output->xdg_resources, wl_resource_get_link(xdg));
    send_xdg_state(output, xdg);
    // A version 3 client waits for wl_output.done before it applies the xdg state just sent, so
    // the wl_output it named gets another one.
    if (wl_resource_get_version(xdg) >= 3 &&
        wl_resource_get_version(output_resource) >= WL_OUTPUT_DONE_SINCE_VERSION)
        wl_output_send_done(output_resource);
}

static const struct zxdg_output_manager_v1_interface xdg_manager_impl = {
    .destroy = xdg_output_destroy,
    .get_xdg_output = xdg_manager_get_output,
};

static void xdg_manager_bind(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    struct wl_resource* resource =
        wl_resource_create(client, &zxdg_output_manager_v1_interface, (int)version, id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(resource, &xdg_manager_impl, data, NULL);
}

void xdg_output_init(struct server* server) {
    wl_global_create(server->display, &zxdg_output_manager_v1_interface, 3, server,
                     xdg_manager_bind);
}
