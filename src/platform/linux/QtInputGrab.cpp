#include "platform/linux/QtInputGrab.h"

namespace brelwick {

bool QtInputGrab::grab(QWindow* window) {
    if (!window)
        return false;
    if (window != window_) {
        // A successful grab on the new window moves ours there; until then count nothing.
        window_ = window;
        keyboard_ = pointer_ = false;
    }
    // Asked again even when we think we hold it: the server drops a grab without a word
    // when its window is unmapped or the grab-breaking keys are pressed, and taking a
    // grab we still hold costs one round trip.
    keyboard_ = window->setKeyboardGrabEnabled(true);
    pointer_ = window->setMouseGrabEnabled(true);
    return keyboard_ && pointer_;
}

void QtInputGrab::release() {
    if (window_) {
        if (keyboard_)
            window_->setKeyboardGrabEnabled(false);
        if (pointer_)
            window_->setMouseGrabEnabled(false);
    }
    window_ = nullptr;
    keyboard_ = pointer_ = false;
}

} // namespace brelwick
