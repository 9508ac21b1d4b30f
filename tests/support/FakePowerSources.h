#pragma once

#include "platform/PowerSources.h"

namespace brelwick::test {

/// Answers whatever list the test put in; nothing means "cannot be read".
class FakePowerSources final : public PowerSources {
public:
    FakePowerSources() = default;
    explicit FakePowerSources(std::optional<QList<Battery>> list) : list(std::move(list)) {}
    std::optional<QList<Battery>> snapshot() const override { return list; }

    std::optional<QList<Battery>> list;
};

} // namespace brelwick::test
