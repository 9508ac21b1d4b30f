#include "platform/linux/QtInputGrab.h"

#include "platform/linux/X11Connection.h"

#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>

namespace brelwick {
namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Whether every master pointer is grabbed by us on window. Qt reads only whether its XI2
// grab request failed, not the status of the reply, so a pointer another client holds
// passes for ours. The same grab asked again from the same client says whose it is: the
// server answers AlreadyGrabbed for another client's grab and renews our own.
bool pointerOursOn(QWindow* window) {
    X11Connection* x = X11Connection::get();
    if (!x)
        return true; // not on X: Qt's own answer is all there is
    xcb_connection_t* c = x->connection();
    const xcb_window_t w = xcb_window_t(window->winId());
    Reply<xcb_input_xi_query_device_reply_t> devices(
        xcb_input_xi_query_device_reply(
            c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL_MASTER), nullptr),
        &std::free);
    if (!devices)
        return false;
    // What Qt selects for its grab, gestures aside, which the lock has no use for.
    const uint32_t mask = XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS |
                          XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE | XCB_INPUT_XI_EVENT_MASK_MOTION |
                          XCB_INPUT_XI_EVENT_MASK_ENTER | XCB_INPUT_XI_EVENT_MASK_LEAVE |
                          XCB_INPUT_XI_EVENT_MASK_TOUCH_BEGIN |
                          XCB_INPUT_XI_EVENT_MASK_TOUCH_UPDATE | XCB_INPUT_XI_EVENT_MASK_TOUCH_END;
    bool any = false;
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem;
         xcb_input_xi_device_info_next(&it)) {
        if (it.data->type != XCB_INPUT_DEVICE_TYPE_MASTER_POINTER)
            continue;
        any = true;
        Reply<xcb_input_xi_grab_device_reply_t> grabbed(
            xcb_input_xi_grab_device_reply(
                c,
                xcb_input_xi_grab_device(c, w, XCB_CURRENT_TIME, XCB_CURSOR_NONE, it.data->deviceid,
                                         XCB_INPUT_GRAB_MODE_22_ASYNC, XCB_INPUT_GRAB_MODE_22_ASYNC,
                                         false, 1, &mask),
                nullptr),
            &std::free);
        if (!grabbed || grabbed->status != XCB_GRAB_STATUS_SUCCESS)
            return false;
    }
    return any;
}

} // namespace

bool QtInputGrab::grab(QWindow* window) {
    if (!window)
        return false;
    if (window != window_) {
        // A successful grab on the new window moves ours there; until then count nothing.
        window_ = window;
        keyboard_ = pointer_ = qtPointer_ = false;
    }
    // Asked again even when we think we hold it: the server drops a grab without a word
    // when its window is unmapped or the grab-breaking keys are pressed, and taking a
    // grab we still hold costs one round trip.
    keyboard_ = window->setKeyboardGrabEnabled(true);
    qtPointer_ = window->setMouseGrabEnabled(true);
    pointer_ = qtPointer_ && pointerOursOn(window);
    return keyboard_ && pointer_;
}

void QtInputGrab::release() {
    if (window_) {
        if (keyboard_)
            window_->setKeyboardGrabEnabled(false);
        // Qt's word for it, so that Qt forgets the grab too; the server ends only ours.
        if (qtPointer_)
            window_->setMouseGrabEnabled(false);
    }
    window_ = nullptr;
    keyboard_ = pointer_ = qtPointer_ = false;
}

} // namespace brelwick
