#pragma once

#include <QtGlobal>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace brelwick::test {

/// Another program on the same display, holding a combination before we ask for it.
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
