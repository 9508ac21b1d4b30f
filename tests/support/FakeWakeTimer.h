#pragma once

#include "platform/WakeTimer.h"

#include <utility>

namespace brelwick::test {

/// A timer that fires when the test says so; it remembers the wait it was set to.
class FakeWakeTimer final : public WakeTimer {
public:
    void start(qint64 ms, std::function<void()> due) override {
        wait = ms;
        due_ = std::move(due);
        ++starts;
    }
    void stop() override { due_ = {}; }
    bool active() const override { return bool(due_); }
    /// Runs what was due, as the moment coming would.
    void fire() {
        if (auto due = std::exchange(due_, {}))
            due();
    }
    qint64 wait = -1;
    int starts = 0;

private:
    std::function<void()> due_;
};

} // namespace brelwick::test
