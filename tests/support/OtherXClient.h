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

private:
    xcb_connection_t* c_;
};

} // namespace brelwick::test
