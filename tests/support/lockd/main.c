// brelwick-test-lockd: a Wayland compositor for tests that offers ext-session-lock-v1 and
// draws nothing. A test drives it through stdin, one command a line, and reads one JSON
// line back for each ({"ok": true} or {"error": why}); see tests/support/test_lockd.py.
//   add-output NAME WxH, resize-output NAME WxH, remove-output NAME
//   key CODE (press and release), key-down CODE, key-up CODE: evdev codes, to the lock
//     surface that has the keyboard; type TEXT: keys of the us layout, shift where needed
//   status: the session, and per output its lock surface's last buffer; quit
// The first line out names the socket, in $XDG_RUNTIME_DIR: {"socket": path}.

#include "lockd.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wayland-server-protocol.h>

enum { KEY_LEFTSHIFT = 42 };

static void json_string(FILE* out, const char* text) {
    fputc('"', out);
    for (const unsigned char* c = (const unsigned char*)text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            fprintf(out, "\\%c", *c);
        else if (*c < 0x20)
            fprintf(out, "\\u%04x", *c);
        else
            fputc(*c, out);
    }
    fputc('"', out);
}

static void answer_ok(void) {
    puts("{\"ok\": true}");
}

static void answer_error(const char* what) {
    fputs("{\"error\": ", stdout);
    json_string(stdout, what);
    puts("}");
}

// The %c catches trailing text: 800x600 converts two items and passes, 800x600a converts three and
// 800 just one, and both fail. width and height may be written even when the result is false.
static bool parse_size(const char* text, int32_t* width, int32_t* height) {
    char tail;
    return text && sscanf(text, "%dx%d%c", width, height, &tail) == 2 && *width > 0 &&
           *height > 0 && *width <= 16384 && *height <= 16384;
}

static bool parse_key(const char* text, uint32_t* key) {
    char tail;
    return text && sscanf(text, "%u%c", key, &tail) == 1 && *key < 248;
}

static void answer_status(struct server* server) {
    int clients = 0;
    struct wl_client* client;
    wl_client_for_each(client, wl_display_get_client_list(server->display))++ clients;
    // locked_sent needs a lock that rules, so an abandoned session reports locked true and
    // locked_sent false until another lock takes over.
    printf("{\"locked\": %s, \"abandoned\": %s, \"locked_sent\": %s, \"clients\": %d, "
           "\"focus\": %s, \"outputs\": [",
           server->locked ? "true" : "false", server->abandoned ? "true" : "false",
           server->lock && server->lock->locked_sent ? "true" : "false", clients,
           server->focus ? "true" : "false");
    const char* separator = "";
    struct output* output;
    wl_list_for_each(output, &server->outputs, link) {
        if (output->removed)
            continue;
        struct lock_surface* lock_surface = output_lock_surface(server, output);
        // mapped is asked for only after surface is known to be there, since the branch below
        // reads the buffer through it. A lock surface whose wl_surface is gone reports as none,
        // with 0 frames.
        const bool alive = lock_surface && lock_surface->surface;
        const bool shown = alive && lock_surface->mapped;
        printf("%s{\"name\": ", separator);
        json_string(stdout, output->name);
        printf(", \"size\": [%d, %d], \"lock_surface\": %s", output->width, output->height,
               alive ? "true" : "false");
        if (shown) {
            const struct surface* surface = lock_surface->surface;
            printf(", \"committed\": [%d, %d], \"mean_rgb\": [%.2f, %.2f, %.2f]",
                   surface->buffer_width / surface->scale, surface->buffer_height / surface->scale,
                   surface->mean_rgb[0], surface->mean_rgb[1], surface->mean_rgb[2]);
        } else {
            printf(", \"committed\": null, \"mean_rgb\": null");
        }
        printf(", \"frames\": %d}", alive ? lock_surface->frames : 0);
        separator = ", ";
    }
    puts("]}");
}

static void press(struct server* server, uint32_t key) {
    seat_key(server, key, true);
    seat_key(server, key, false);
}

static void type_text(struct server* server, const char* text) {
    // Checks the whole text before a key is sent, so a refused text types nothing: in "aé" the
    // byte 0xc3 fails and the a is never pressed.
    for (const unsigned char* c = (const unsigned char*)text; *c; ++c) {
        uint32_t key;
        bool shift;
        if (*c >= 0x80 || !seat_key_for_char(server, *c, &key, &shift)) {
            answer_error("a character no key of the us layout types");
            return;
        }
    }
    for (const unsigned char* c = (const unsigned char*)text; *c; ++c) {
        uint32_t key;
        bool shift;
        seat_key_for_char(server, *c, &key, &shift);
        // Shift goes down and up for each character that needs it. Ab becomes shift down, a down,
        // a up, shift up, b down, b up.
        if (shift)
            seat_key(server, KEY_LEFTSHIFT, true);
        press(server, key);
        if (shift)
            seat_key(server, KEY_LEFTSHIFT, false);
    }
    answer_ok();
}

// Each path gives exactly one answer, which lets the test pair answers with commands. strtok cuts
// the line up in place, so type must be handled before it.
static void run_command(struct server* server, char* line) {
    // The rest of the line as it came, spaces and all.
    if (strcmp(line, "type") == 0 || strncmp(line, "type ", 5) == 0) {
        if (!server->focus)
            answer_error("no surface has the keyboard");
        else
            type_text(server, line[4] ? line + 5 : "");
        return;
    }
    // Runs of spaces and tabs count as one gap, so an output name given here cannot hold either;
    // words after the third are ignored.
    char* command = strtok(line, " \t");
    if (!command) {
        answer_error("empty command");
        return;
    }
    char* first = strtok(NULL, " \t");
    char* second = strtok(NULL, " \t");
    int32_t width, height;
    uint32_t key;
    if (strcmp(command, "status") == 0) {
        answer_status(server);
    } else if (strcmp(command, "add-output") == 0) {
        if (!first || !parse_size(second, &width, &height)) {
            answer_error("add-output NAME WxH");
            return;
        }
        if (output_find(server, first)) {
            answer_error("an output of that name exists");
            return;
        }
        if (!output_add(server, first, width, height)) {
            answer_error("out of memory");
            return;
        }
        // A lock waiting for its surfaces now waits for this output's too.
        answer_ok();
    } else if (strcmp(command, "resize-output") == 0) {
        struct output* output = first ? output_find(server, first) : NULL;
        if (!output || !parse_size(second, &width, &height)) {
            answer_error("resize-output NAME WxH, of an output there is");
            return;
        }
        // The size must change first, as the configure sent next reads it from the output.
        output_resize(output, width, height);
        lock_surface_output_resized(server, output);
        answer_ok();
    } else if (strcmp(command, "remove-output") == 0) {
        struct output* output = first ? output_find(server, first) : NULL;
        if (!output) {
            answer_error("no output of that name");
            return;
        }
        output_remove(output);
        // The removed output may have been the last one without a mapped lock surface, in which
        // case locked goes out now.
        session_lock_check(server);
        seat_update_focus(server);
        answer_ok();
    } else if (strcmp(command, "key") == 0 || strcmp(command, "key-down") == 0 ||
               strcmp(command, "key-up") == 0) {
        if (!parse_key(first, &key)) {
            answer_error("key needs an evdev key code");
            return;
        }
        if (!server->focus) {
            answer_error("no surface has the keyboard");
            return;
        }
        if (strcmp(command, "key") == 0)
            press(server, key);
        else
            seat_key(server, key, strcmp(command, "key-down") == 0);
        answer_ok();
    } else if (strcmp(command, "quit") == 0) {
        server->quit = true;
        answer_ok();
    } else {
        answer_error("unknown command");
    }
}

struct input {
    struct server* server;
    char buffer[4096];
    size_t used;
};

static int on_stdin(int fd, uint32_t mask, void* data) {
    (void)mask;
    struct input* input = data;
    // There is always room here: a buffer filled without a newline is emptied below. A read into
    // no space would return 0 and pass for the end of input.
    const ssize_t got = read(fd, input->buffer + input->used, sizeof input->buffer - input->used);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return 0;
    if (got <= 0) {
        // The test is gone: so is its compositor.
        input->server->quit = true;
        return 0;
    }
    input->used += (size_t)got;
    char* start = input->buffer;
    char* end;
    // One read may hold several commands or a part of one. After "status\nkey 3" the first line
    // runs, and the five bytes of key 3 move to the front to wait for the rest.
    while ((end = memchr(start, '\n', input->used - (size_t)(start - input->buffer)))) {
        *end = '\0';
        run_command(input->server, start);
        // Events the command caused go out before its answer does.
        wl_display_flush_clients(input->server->display);
        // stdout is fully buffered when it is a pipe, and a test waiting for the answer would hang
        // without this.
        fflush(stdout);
        start = end + 1;
    }
    input->used -= (size_t)(start - input->buffer);
    memmove(input->buffer, start, input->used);
    if (input->used == sizeof input->buffer) {
        input->used = 0;
        answer_error("line too long");
        fflush(stdout);
    }
    return 0;
}

// Called from the event loop, not in signal context, so setting a plain flag is enough: the loop
// in main sees it when the dispatch returns.
static int on_signal(int number, void* data) {
    (void)number;
    ((struct server*)data)->quit = true;
    return 0;
}

static void usage(void) {
    fputs("usage: brelwick-test-lockd [--socket NAME] [--output NAME:WxH]...\n"
          "Runs in $XDG_RUNTIME_DIR, which the test makes for it.\n",
          stderr);
}

int main(int argc, char** argv) {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) {
        usage();
        return 2;
    }
    // Zeroed, this is an unlocked session with no lock and no focus; the output list needs its own
    // init before --output can add to it.
    struct server server = {0};
    server.display = wl_display_create();
    server.loop = wl_display_get_event_loop(server.display);
    wl_list_init(&server.outputs);
    const char* socket = "wayland-lockd";
    for (int i = 1; i < argc; ++i) {
        int32_t width, height;
        // The value of --output is split at its first colon: A:800x600 becomes the name A and the
        // size 800x600. With no argument after this one colon stays NULL, and --output falls
        // through to the usage.
        char* colon = i + 1 < argc ? strchr(argv[i + 1], ':') : NULL;
        if (strcmp(argv[i], "--socket") == 0 && i + 1 < argc) {
            socket = argv[++i];
        } else if (strcmp(argv[i], "--output") == 0 && colon &&
                   parse_size(colon + 1, &width, &height)) {
            *colon = '\0';
            output_add(&server, argv[++i], width, height);
        } else {
            usage();
            return 2;
        }
    }
    compositor_init(&server);
    xdg_output_init(&server);
    session_lock_init(&server);
    if (!seat_init(&server)) {
        fputs("lockd: no keymap for the us layout\n", stderr);
        return 1;
    }
    // Listening starts before the path is printed, so a test may connect as soon as it has read
    // that line.
    if (wl_display_add_socket(server.display, socket) != 0) {
        fprintf(stderr, "lockd: cannot listen on %s/%s: %s\n", runtime, socket, strerror(errno));
        return 1;
    }
    struct input input = {.server = &server};
    struct wl_event_source* sources[] = {
        wl_event_loop_add_fd(server.loop, STDIN_FILENO, WL_EVENT_READABLE, on_stdin, &input),
        wl_event_loop_add_signal(server.loop, SIGTERM, on_signal, &server),
        wl_event_loop_add_signal(server.loop, SIGINT, on_signal, &server),
    };
    // A client gone mid-write must not end the compositor.
    signal(SIGPIPE, SIG_IGN);

    fputs("{\"socket\": ", stdout);
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", runtime, socket);
    json_string(stdout, path);
    puts("}");
    fflush(stdout);

    while (!server.quit) {
        // The dispatch waits without a timeout, so events still queued must go out first or
        // clients would wait for them.
        wl_display_flush_clients(server.display);
        wl_event_loop_dispatch(server.loop, -1);
    }
    // Destroying the clients runs handlers such as lock_gone, which still update the keyboard
    // focus, so the outputs and the seat are freed later. The event sources go before the display
    // because its event loop goes with it.
    wl_display_destroy_clients(server.display);
    outputs_stop(&server);
    for (size_t i = 0; i < sizeof sources / sizeof sources[0]; ++i)
        wl_event_source_remove(sources[i]);
    wl_display_destroy(server.display);
    outputs_free(&server);
    seat_finish(&server);
    return 0;
}
