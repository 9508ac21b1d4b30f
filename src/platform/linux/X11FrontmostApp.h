#pragma once

#include "platform/FrontmostApp.h"

namespace brelwick {

/// EWMH: _NET_ACTIVE_WINDOW and its _NET_WM_PID; reactivation by a pager-sourced request.
class X11FrontmostApp final : public FrontmostApp {
public:
    std::optional<RunningApp> frontmost() const override;
    bool isTerminated(const RunningApp& app) const override;
    void activate(const RunningApp& app) override;
};

} // namespace brelwick
