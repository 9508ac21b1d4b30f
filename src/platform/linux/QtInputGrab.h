#pragma once

#include "platform/InputGrab.h"

#include <QPointer>
#include <QWindow>

namespace brelwick {

/// Keyboard and pointer grabs through Qt's window grabs (XGrabKeyboard, XI2 pointer grab).
class QtInputGrab final : public InputGrab {
public:
    bool grab(QWindow* window) override;
    void release() override;
    bool held() const override { return window_ && keyboard_ && pointer_; }

private:
    QPointer<QWindow> window_;
    bool keyboard_ = false;
    bool pointer_ = false;
};

} // namespace brelwick
