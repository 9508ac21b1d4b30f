// The keyboard against a compositor of the test's own, in this thread: it sends what the
// test asks for, including what no well-behaved compositor would.
#include "platform/linux/WaylandKeyboard.h"

#include "diag/Diag.h"
#include "platform/linux/WaylandTexts.h"

#include "support/Eventually.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

#include <wayland-client.h>
#include <wayland-server.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <linux/input-event-codes.h>
#include <memory>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace brelwick {
namespace {

// The text of a keymap xkbcommon makes from the system's rules, as compositors do.
QByteArray keymapText(const char* layout) {
    // Gives an empty array when the layout does not compile, for instance where the system's xkb
    // rules are missing; the unref and free calls accept the nulls of that path. The result's size
    // leaves out the terminating zero, which is why the tests append '\0' before they send it.
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    const QByteArray result(text);
    // xkbcommon hands the string over to the caller, allocated with malloc.
    free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return result;
}

// The directory iterator has a descriptor of its own open while it counts, so the number is one
// too high each time. Only the difference between two calls means anything.
int openFiles() {
    const auto fds = std::filesystem::directory_iterator("/proc/self/fd");
    return int(std::distance(begin(fds), end(fds)));
}

// One seat with a keyboard and one surface, both ends in this process.
class FakeSeat {
public:
    // Puts both ends of a socket pair in one thread. Nothing here may block on the connection:
    // wl_display_roundtrip would wait for a server that runs only when this thread dispatches it,
    // so pump() takes its place.
    FakeSeat() {
        server_ = wl_display_create();
        wl_global_create(server_, &wl_seat_interface, 5, this, &bindSeat);
        wl_global_create(server_, &wl_compositor_interface, 4, this, &bindCompositor);
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        wl_client_create(server_, fds[0]);
        client_ = wl_display_connect_to_fd(fds[1]);
        wl_registry* registry = wl_display_get_registry(client_);
        wl_registry_add_listener(registry, &registryListener, this);
        // Delivers the globals and with them sets seat_ and compositor_, which the requests below
        // need.
        pump();
        wl_registry_destroy(registry);
        keyboard_ = wl_seat_get_keyboard(seat_);
        surface_ = wl_compositor_create_surface(compositor_);
        // Lets the server make its resources for the keyboard and the surface; until then the
        // senders below have nothing to send to.
        pump();
    }
    // Client objects go first and are pumped through while both ends still exist. The keyboard is
    // not among them, as whoever took it over destroys it.
    ~FakeSeat() {
        wl_surface_destroy(surface_);
        wl_compositor_destroy(compositor_);
        wl_seat_destroy(seat_);
        pump();
        wl_display_disconnect(client_);
        wl_display_destroy(server_);
    }

    /// The client's keyboard, for a WaylandKeyboard to take over.
    wl_keyboard* keyboard() const { return keyboard_; }
    wl_surface* surface() const { return surface_; }

    /// Sends file as the keymap, its size given as size (the file's own when 0); the file
    /// is grown with zeros to fileSize first.
    void keymap(const QByteArray& file, uint32_t size = 0,
                uint32_t format = WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, off_t fileSize = 0) {
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        ASSERT_EQ(write(fd, file.constData(), file.size()), file.size());
        // Growing the file makes a large size true, so that a keymap can be refused for its size
        // alone and not for a file that is too short.
        if (fileSize) {
            ASSERT_EQ(ftruncate(fd, fileSize), 0);
        }
        // Null once the client has released its keyboard. This and the senders below then send
        // nothing, so a test may go on calling them.
        if (keyboardResource_)
            wl_keyboard_send_keymap(keyboardResource_, format, fd,
                                    size ? size : uint32_t(file.size()));
        // libwayland sends a duplicate, so this one can go at once. After the pump only a
        // descriptor the receiver failed to close could be left, which is what openFiles() would
        // show.
        close(fd);
        pump();
    }
    // held lists the evdev codes already down when the focus comes, sent as the array of 32-bit
    // values the protocol asks for.
    void enter(std::vector<uint32_t> held = {}) {
        wl_array keys;
        wl_array_init(&keys);
        for (uint32_t k : held)
            *static_cast<uint32_t*>(wl_array_add(&keys, sizeof k)) = k;
        if (keyboardResource_)
            wl_keyboard_send_enter(keyboardResource_, ++serial_, surfaceResource_, &keys);
        wl_array_release(&keys);
        pump();
    }
    void leave() {
        if (keyboardResource_)
            wl_keyboard_send_leave(keyboardResource_, ++serial_, surfaceResource_);
        pump();
    }
    // Takes an evdev code and sends it whether or not the surface has the focus, which lets a test
    // type at an unfocused client.
    void key(uint32_t key, bool pressed) {
        if (keyboardResource_)
            wl_keyboard_send_key(keyboardResource_, ++serial_, 0, key,
                                 pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                         : WL_KEYBOARD_KEY_STATE_RELEASED);
        pump();
    }
    void tap(uint32_t k) {
        key(k, true);
        key(k, false);
    }
    // The rate is in repeats a second and the delay in milliseconds: 100 and 30 mean a first
    // repeat after 30 ms, then one every 10 ms.
    void repeatInfo(int32_t rate, int32_t delay) {
        if (keyboardResource_)
            wl_keyboard_send_repeat_info(keyboardResource_, rate, delay);
        pump();
    }

    /// Carries requests and events both ways until neither side has more.
    void pump() {
        // One round takes requests over and brings events back, but a listener may make new
        // requests. In the constructor the first round brings the globals, whose listener binds
        // them, and the second takes the binds over. Four rounds leave room to spare.
        for (int i = 0; i < 4; ++i) {
            wl_display_flush(client_);
            // The timeout of 0 makes this return at once when no request is waiting.
            wl_event_loop_dispatch(wl_display_get_event_loop(server_), 0);
            wl_display_flush_clients(server_);
            // A read can be prepared only while the queue is empty, so events already queued are
            // dispatched first. Once prepared it must be ended by a read or a cancel.
            while (wl_display_prepare_read(client_) != 0)
                wl_display_dispatch_pending(client_);
            pollfd readable{wl_display_get_fd(client_), POLLIN, 0};
            if (poll(&readable, 1, 0) > 0)
                wl_display_read_events(client_);
            else
                wl_display_cancel_read(client_);
            // Reading only queues the events; this runs their listeners.
            wl_display_dispatch_pending(client_);
        }
    }

private:
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t) {
        auto* self = static_cast<FakeSeat*>(data);
        // The constructor makes just two globals, so what is not the seat is the compositor. The
        // versions bound are those they were created with.
        if (std::strcmp(interface, wl_seat_interface.name) == 0)
            self->seat_ =
                static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 5));
        else
            self->compositor_ = static_cast<wl_compositor*>(
                wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    }
    static void globalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener registryListener{&global, &globalRemove};

    // Serves each destroy or release request. Destroying the resource also runs its destroy
    // handler, which for the keyboard is keyboardGone().
    static void destroyResource(wl_client*, wl_resource* resource) {
        wl_resource_destroy(resource);
    }
    // Keeps the resource the senders use. A second keyboard would take the place of the first, so
    // a test has one at a time.
    static void getKeyboard(wl_client* client, wl_resource* seat, uint32_t id) {
        auto* self = static_cast<FakeSeat*>(wl_resource_get_user_data(seat));
        self->keyboardResource_ = wl_resource_create(client, &wl_keyboard_interface, 5, id);
        wl_resource_set_implementation(self->keyboardResource_, &keyboardImpl, self, &keyboardGone);
    }
    static void getNothing(wl_client*, wl_resource*, uint32_t) {}
    // The entries follow the order of the protocol's requests: pointer, keyboard, touch, release.
    static constexpr struct wl_seat_interface seatImpl {
        &getNothing, &getKeyboard, &getNothing, &destroyResource
    };
    static constexpr struct wl_keyboard_interface keyboardImpl { &destroyResource };
    // Runs however the resource ends, so that keyboardResource_ never points to one that is gone.
    static void keyboardGone(wl_resource* keyboard) {
        static_cast<FakeSeat*>(wl_resource_get_user_data(keyboard))->keyboardResource_ = nullptr;
    }
    static void bindSeat(wl_client* client, void* data, uint32_t version, uint32_t id) {
        wl_resource* seat = wl_resource_create(client, &wl_seat_interface, int(version), id);
        wl_resource_set_implementation(seat, &seatImpl, data, nullptr);
        wl_seat_send_capabilities(seat, WL_SEAT_CAPABILITY_KEYBOARD);
    }

    // Only destroy is ever asked for.
    static inline const struct wl_surface_interface surfaceImpl = [] {
        // The other entries stay null, and the server would call straight through them: a test
        // whose client attaches or commits has to fill them in first.
        struct wl_surface_interface i {};
        i.destroy = &destroyResource;
        return i;
    }();
    static void createSurface(wl_client* client, wl_resource* compositor, uint32_t id) {
        auto* self = static_cast<FakeSeat*>(wl_resource_get_user_data(compositor));
        // No destroy handler clears this pointer, so enter() and leave() may be called only while
        // the client's surface exists. It lives until the destructor.
        self->surfaceResource_ = wl_resource_create(client, &wl_surface_interface, 4, id);
        wl_resource_set_implementation(self->surfaceResource_, &surfaceImpl, nullptr, nullptr);
    }
    static void createRegion(wl_client*, wl_resource*, uint32_t) {}
    static constexpr struct wl_compositor_interface compositorImpl {
        &createSurface, &createRegion
    };
    static void bindCompositor(wl_client* client, void* data, uint32_t version, uint32_t id) {
        wl_resource* c = wl_resource_create(client, &wl_compositor_interface, int(version), id);
        wl_resource_set_implementation(c, &compositorImpl, data, nullptr);
    }

    wl_display* server_ = nullptr;
    wl_display* client_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_surface* surface_ = nullptr;
    wl_resource* keyboardResource_ = nullptr;
    wl_resource* surfaceResource_ = nullptr;
    // Raised before each use, so the first event carries 1 and no two share a serial.
    uint32_t serial_ = 0;
};

// What the tests compare of a key event, copied out because the event is only lent to the
// callback.
struct Key {
    QEvent::Type type;
    int key;
    QString text;
    bool repeat;
    bool operator==(const Key&) const = default;
};

// Found by GoogleTest through its name and argument when a comparison fails. The key comes out in
// hex: a press of Y reads as press 59 "y".
void PrintTo(const Key& k, std::ostream* os) {
    *os << (k.type == QEvent::KeyPress ? "press " : "release ") << std::hex << k.key << " \""
        << k.text.toStdString() << "\"" << (k.repeat ? " repeat" : "");
}

class WaylandKeyboardTest : public ::testing::Test {
protected:
    WaylandKeyboardTest() {
        keyboard = std::make_unique<WaylandKeyboard>(seat.keyboard());
        // Records every key for the tests to look at, and checks in passing that each one names
        // the focused surface.
        keyboard->key = [this](wl_surface* surface, QKeyEvent& e) {
            EXPECT_EQ(surface, seat.surface());
            keys.push_back({e.type(), e.key(), e.text(), e.isAutoRepeat()});
        };
    }

    // Counts presses only, because a repeat may bring a release marked as a repeat too, and each
    // should count once.
    int repeats() const {
        return int(std::count_if(keys.begin(), keys.end(), [](const Key& k) {
            return k.type == QEvent::KeyPress && k.repeat;
        }));
    }

    // Declared before the keyboard, so it is destroyed after it: the wl_keyboard needs its
    // connection until the end.
    FakeSeat seat;
    std::unique_ptr<WaylandKeyboard> keyboard;
    std::vector<Key> keys;
};

// A keymap that cannot be used leaves the last good one in place and is reported once, as
// many times as it comes; every keymap's file is closed, used or not.
TEST_F(WaylandKeyboardTest, AKeymapThatCannotBeUsedKeepsTheLastOne) {
    const QByteArray us = keymapText("us"), de = keymapText("de");
    ASSERT_FALSE(us.isEmpty());
    ASSERT_FALSE(de.isEmpty());
    // Taken before the first keymap is sent, so the count at the end covers the good ones as well
    // as the refused.
    const int filesBefore = openFiles();
    seat.keymap(us + '\0');
    seat.enter();
    // Without its end a keymap's text would run on past the file into the pages beyond it.
    QByteArray unended = de;
    // The part of a mapped page past the file's end reads as zeros and would end the text by luck,
    // so newlines fill the last page. A text of 10,000 bytes gets 2288 more and fills three pages
    // of 4096 exactly.
    unended.append(4096 - unended.size() % 4096, '\n');
    // Each row is wrong in one way only. The garbage is 31 characters and its length is given as
    // 32 to take in the terminating zero, so only its content is at fault.
    const struct {
        const char* name;
        QByteArray file;
        // What the compositor claims, not what the file holds; 0 claims the file's true size.
        uint32_t size;
        uint32_t format;
        off_t fileSize;
    } refused[] = {
        {"garbage", QByteArray("xkb_keymap { this is not one };", 32), 0,
         WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, 0},
        {"size past the file's end", unended, uint32_t(unended.size()) + 8192,
         WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, 0},
        {"too large", de + '\0', 20u << 20, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, 20 << 20},
        {"unknown format", de + '\0', 0, 7, 0},
        {"no keymap", de + '\0', 0, WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP, 0},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        // Leaves just the press and the release of this row's tap to be counted.
        keys.clear();
        seat.keymap(r.file, r.size, r.format, r.fileSize);
        // The key at Y still types y, not the German keymap's z.
        seat.tap(KEY_Y);
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0], (Key{QEvent::KeyPress, Qt::Key_Y, "y", false}));
    }
    // Five refusals make one report. The other tests send only keymaps that are good, so they add
    // none.
    EXPECT_EQ(Diag::recent(50).count(WaylandTexts::keymapRefused), 1)
        << Diag::recent(50).toStdString();

    // The next good one is taken.
    keys.clear();
    seat.keymap(de + '\0');
    seat.tap(KEY_Y);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], (Key{QEvent::KeyPress, Qt::Key_Z, "z", false}));
    EXPECT_EQ(openFiles(), filesBefore);
}

// Keys held when the focus comes were pressed for another surface; none is typed here.
TEST_F(WaylandKeyboardTest, KeysHeldAtTheFocusAreNotTyped) {
    seat.keymap(keymapText("us") + '\0');
    // With a delay of 10 ms and a repeat every 10 ms, a held key taken for a typed one would show
    // many times over within the 200 ms below.
    seat.repeatInfo(100, 10);
    seat.enter({KEY_A, KEY_B});
    // qWait runs the event loop, so a repeat timer would get to fire; a plain sleep would hide it.
    QTest::qWait(200);
    EXPECT_TRUE(keys.empty());
    // Nor is a key typed without the focus.
    seat.leave();
    // The server sends the key all the same, so it is the keyboard that has to drop it.
    seat.tap(KEY_C);
    EXPECT_TRUE(keys.empty());
}

// The repeat ends with the key's release, the focus leaving, or another key; it never
// starts at rate 0 or for a key the keymap says does not repeat.
TEST_F(WaylandKeyboardTest, TheRepeatEndsWithTheKeyTheFocusOrAnotherKey) {
    seat.keymap(keymapText("us") + '\0');
    seat.repeatInfo(100, 30);
    seat.enter();
    wl_surface* focusInLeft = nullptr;
    // Notes what focus() says during the callback, for the "leave" row to check afterwards.
    keyboard->left = [&](wl_surface*) { focusInLeft = keyboard->focus(); };
    // end is what should stop the repeat of A. after puts things back for the next row: A up,
    // Shift up, the focus on the surface.
    const struct {
        const char* name;
        std::function<void()> end, after;
    } ends[] = {
        {"release", [&] { seat.key(KEY_A, false); }, [] {}},
        {"leave", [&] { seat.leave(); },
         [&] {
             EXPECT_EQ(focusInLeft, seat.surface()) << "focus() gone before left";
             EXPECT_FALSE(keyboard->focus());
             seat.enter();
             seat.key(KEY_A, false);
         }},
        {"another key", [&] { seat.key(KEY_LEFTSHIFT, true); },
         [&] {
             seat.key(KEY_LEFTSHIFT, false);
             seat.key(KEY_A, false);
         }},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        keys.clear();
        seat.key(KEY_A, true);
        // Two repeats show that it is running; otherwise a repeat that never started would pass as
        // one that ended.
        ASSERT_TRUE(test::eventually([&] { return repeats() >= 2; }));
        e.end();
        const int seen = repeats();
        // At 100 a second a repeat still running would add about 20 in this time.
        QTest::qWait(200);
        EXPECT_EQ(repeats(), seen);
        e.after();
    }

    // Shift does not repeat in the keymap; at rate 0 nothing does.
    keys.clear();
    seat.key(KEY_LEFTSHIFT, true);
    QTest::qWait(200);
    seat.key(KEY_LEFTSHIFT, false);
    seat.repeatInfo(0, 30);
    seat.key(KEY_A, true);
    QTest::qWait(200);
    seat.key(KEY_A, false);
    EXPECT_EQ(repeats(), 0);
    // A press and a release each for Shift and A, so the keys did arrive and only their repeats
    // are missing.
    EXPECT_EQ(keys.size(), 4u);
}

// The receiver may end the keyboard from within a key, a repeat's release among them.
TEST_F(WaylandKeyboardTest, TheReceiverMayDestroyTheKeyboardWithinAKey) {
    seat.keymap(keymapText("us") + '\0');
    seat.repeatInfo(100, 10);
    seat.enter();
    // Replaces the fixture's recorder. The reset destroys this very callback while it runs, so
    // nothing may come after it here, and the keyboard may not touch its members once the call
    // returns.
    keyboard->key = [this](wl_surface*, QKeyEvent& e) {
        if (e.isAutoRepeat())
            keyboard.reset();
    };
    seat.key(KEY_A, true);
    ASSERT_TRUE(test::eventually([&] { return !keyboard; }));
    // The server runs only within pump(), so it has not yet heard of any release and still sends
    // this key. It reaches a client whose keyboard is gone and has to pass without effect.
    seat.key(KEY_A, false);
}

} // namespace
} // namespace brelwick
