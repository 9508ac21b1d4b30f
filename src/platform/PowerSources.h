#pragma once

#include <QList>
#include <QVariant>
#include <optional>

namespace brelwick {

/// The machine's power sources (batteries, supplies), read on demand.
class PowerSources {
public:
    virtual ~PowerSources() = default;
    /// A fresh list of source descriptions in a stable order, each normally a QVariantMap
    /// with "Current Capacity" (integer percent) and "Power Source State" ("Battery Power"
    /// or "AC Power"); nothing when the sources cannot be read at all.
    virtual std::optional<QVariantList> snapshot() const = 0;
};

} // namespace brelwick
