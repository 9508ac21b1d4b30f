#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace brelwick {

/// One battery of the machine, as the low-battery test reads it.
struct Battery {
    /// The charge in percent; nothing when the battery does not tell.
    std::optional<int> capacity;
    /// The machine runs on its batteries: no mains or USB supply is online.
    bool onBattery = false;
    /// The supply's own name, for tracing.
    QString name = {};
};

/// The machine's power sources, read on demand.
class PowerSources {
public:
    virtual ~PowerSources() = default;
    /// A fresh list of the machine's batteries in a stable order (none on a desktop);
    /// nothing when the sources cannot be read at all.
    virtual std::optional<QList<Battery>> snapshot() const = 0;
    /// Calls changed, from the event loop, whenever the sources may have changed, until
    /// unwatch(). Where nothing reports changes, an implementation asks again slowly.
    virtual void watch(std::function<void()> changed) { (void)changed; }
    virtual void unwatch() {}
};

} // namespace brelwick
