#pragma once

#include "platform/InputGrab.h"

#include <QPointer>
#include <QWindow>

namespace brelwick {

/// Keyboard and pointer grabs through Qt's window grabs (XGrabKeyboard, XI2 pointer grab),
/// the pointer's checked with the server: Qt counts a refused XI2 grab as taken.
class QtInputGrab final : public InputGrab {
public:
    bool grab(QWindow* window) override;
    void release() override;
    bool held() const override { return window_ && keyboard_ && pointer_; }
    bool keyboardHeld() const override { return window_ && keyboard_; }

private:
    QPointer<QWindow> window_;
    bool keyboard_ = false;
    bool pointer_ = false;
    /// What Qt answered for the pointer, whether or not the server agreed.
    bool qtPointer_ = false;
};

} // namespace brelwick
