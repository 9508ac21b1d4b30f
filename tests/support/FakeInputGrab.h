#pragma once

#include "CallLog.h"
#include "platform/InputGrab.h"

#include <QPointer>
#include <QWindow>

namespace brelwick::test {

/// Grants the grab unless refuse is set, as another client's grab would.
class FakeInputGrab final : public InputGrab {
public:
    explicit FakeInputGrab(CallLog* log = nullptr) : log_(log) {}

    bool grab(QWindow* w) override {
        ++attempts;
        if (refuse || !w)
            return false;
        window = w;
        return true;
    }
    void release() override {
        window = nullptr;
        ++releases;
        if (log_)
            log_->add(QStringLiteral("release input"));
    }
    bool held() const override { return !window.isNull(); }

    bool refuse = false;
    int attempts = 0;
    int releases = 0;
    QPointer<QWindow> window;

private:
    CallLog* log_;
};

} // namespace brelwick::test
