#pragma once

#include "platform/PowerSources.h"

namespace brelwick::test {

/// Answers whatever list the test put in; nothing means "cannot be read".
class FakePowerSources final : public PowerSources {
public:
    FakePowerSources() = default;
    explicit FakePowerSources(std::optional<QList<Battery>> list) : list(std::move(list)) {}
    std::optional<QList<Battery>> snapshot() const override { return list; }
    void watch(std::function<void()> changed) override { onChange = std::move(changed); }
    void unwatch() override { onChange = {}; }
    /// The sources changed to next, and the desktop says so.
    void change(std::optional<QList<Battery>> next) {
        list = std::move(next);
        if (onChange)
            onChange();
    }

    std::optional<QList<Battery>> list;
    std::function<void()> onChange;
};

} // namespace brelwick::test
