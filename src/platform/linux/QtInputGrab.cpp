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
    if (!keyboard_)
        keyboard_ = window->setKeyboardGrabEnabled(true);
    if (!pointer_)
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
