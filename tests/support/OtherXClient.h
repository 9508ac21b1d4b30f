#pragma once

#include <QByteArray>
#include <QTest>
#include <QtGlobal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace brelwick::test {

/// Another program on the same display: holding a combination before we ask for it,
/// pasting what we copied.
class OtherXClient {
public:
    OtherXClient() : c_(xcb_connect(nullptr, nullptr)) {}
    ~OtherXClient() { xcb_disconnect(c_); }
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;

    /// Whether the server granted the grab.
    bool grab(xcb_keysym_t keysym, quint16 modifiers) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c_);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        xcb_generic_error_t* error =
            xcb_request_check(c_, xcb_grab_key_checked(c_, 1, root, modifiers, codes[0],
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(codes);
        xcb_key_symbols_free(symbols);
        const bool granted = !error;
        std::free(error);
        return granted;
    }

    /// The clipboard's text as another program pastes it (UTF8_STRING), or nothing when
    /// no owner answers. The owner answers through its event loop, which runs meanwhile.
    std::optional<QByteArray> pasteClipboard() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_window_t window = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        const xcb_atom_t target = atom("BRELWICK_PASTE");
        xcb_convert_selection(c_, window, atom("CLIPBOARD"), utf8, target, XCB_CURRENT_TIME);
        xcb_flush(c_);
        std::optional<QByteArray> text;
        bool answered = false;
        // Without an answer within the bound, there is nothing to paste.
        (void)QTest::qWaitFor(
            [&] {
                while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                    if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                        answered = true;
                        if (reinterpret_cast<xcb_selection_notify_event_t*>(event)->property !=
                            XCB_NONE)
                            text = property(window, target, utf8);
                    }
                    std::free(event);
                }
                return answered;
            },
            10000);
        xcb_destroy_window(c_, window);
        xcb_flush(c_);
        return text;
    }

    /// Takes the whole keyboard or pointer, as another program's open menu does; the
    /// server's status (XCB_GRAB_STATUS_SUCCESS when granted).
    int grabKeyboard() {
        return status(
            xcb_grab_keyboard_reply(c_,
                                    xcb_grab_keyboard(c_, 0, root(), XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr));
    }
    int grabPointer() {
        return status(xcb_grab_pointer_reply(
            c_,
            xcb_grab_pointer(c_, 0, root(), XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                             XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
            nullptr));
    }
    /// Lets go of both, and waits until the server has done so.
    void ungrab() {
        xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
        xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    /// Whether another client holds the keyboard (or the pointer): a grab tried and, when
    /// granted, let go at once.
    bool keyboardTaken() { return taken(grabKeyboard()); }
    bool pointerTaken() { return taken(grabPointer()); }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, quint16(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_NONE);
        std::free(reply);
        return a;
    }
    std::optional<QByteArray> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 1, window, name, type, 0, 1 << 24), nullptr);
        std::optional<QByteArray> value;
        if (reply && reply->type == type)
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }
    template <typename Reply> static int status(Reply* reply) {
        const int s = reply ? reply->status : -1;
        std::free(reply);
        return s;
    }
    bool taken(int status) {
        if (status == XCB_GRAB_STATUS_SUCCESS)
            ungrab();
        return status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    }

    xcb_connection_t* c_;
};

} // namespace brelwick::test
