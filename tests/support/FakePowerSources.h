#pragma once

#include "platform/PowerSources.h"

namespace brelwick::test {

/// Answers whatever list the test put in; nothing means "cannot be read".
class FakePowerSources final : public PowerSources {
public:
    FakePowerSources() = default;
    explicit FakePowerSources(std::optional<QVariantList> list) : list(std::move(list)) {}
    std::optional<QVariantList> snapshot() const override { return list; }

    /// One description as the platform would give it.
    static QVariantMap source(QVariant capacity, QVariant state) {
        QVariantMap d;
        if (capacity.isValid())
            d.insert(QStringLiteral("Current Capacity"), capacity);
        if (state.isValid())
            d.insert(QStringLiteral("Power Source State"), state);
        return d;
    }

    std::optional<QVariantList> list;
};

} // namespace brelwick::test
