#pragma once

#include "platform/InputGrab.h"

namespace brelwick {

/// A desktop that lets no client take the keyboard and pointer: every grab is refused.
class NullInputGrab final : public InputGrab {
public:
    bool grab(QWindow*) override { return false; }
    void release() override {}
    bool held() const override { return false; }
    bool keyboardHeld() const override { return false; }
};

} // namespace brelwick
