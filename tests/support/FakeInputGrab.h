#pragma once

#include "CallLog.h"
#include "platform/InputGrab.h"

#include <QPointer>
#include <QWindow>
#include <functional>

namespace brelwick::test {

/// Grants the grab unless refuse is set (another client holds the keyboard), and the
/// keyboard alone when refusePointer is (another client holds only the pointer).
class FakeInputGrab final : public InputGrab {
public:
    explicit FakeInputGrab(CallLog* log = nullptr) : log_(log) {}

    bool grab(QWindow* w) override {
        ++attempts;
        if (!w)
            return false;
        keyboard = refuse ? nullptr : w;
        if (refuse || refusePointer)
            return false;
        window = w;
        return true;
    }
    void release() override {
        window = nullptr;
        keyboard = nullptr;
        ++releases;
        if (log_)
            log_->add(QStringLiteral("release input"));
        if (onRelease)
            onRelease();
    }
    bool held() const override { return !window.isNull(); }
    bool keyboardHeld() const override { return !keyboard.isNull(); }

    /// Runs inside release, to look at the caller's state at that step.
    std::function<void()> onRelease;

    bool refuse = false;
    bool refusePointer = false;
    int attempts = 0;
    int releases = 0;
    /// Where both are held.
    QPointer<QWindow> window;
    QPointer<QWindow> keyboard;

private:
    CallLog* log_;
};

} // namespace brelwick::test
