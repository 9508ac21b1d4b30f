#pragma once

#include "platform/FrontmostApp.h"

namespace brelwick {

/// A desktop that does not say which application is in front: nothing to reactivate.
class NullFrontmostApp final : public FrontmostApp {
public:
    std::optional<RunningApp> frontmost() const override { return std::nullopt; }
    bool isTerminated(const RunningApp&) const override { return true; }
    void activate(const RunningApp&) override {}
};

} // namespace brelwick
