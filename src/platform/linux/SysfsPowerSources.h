#pragma once

#include "platform/PowerSources.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

namespace brelwick {

class UPowerChanges;

/// Power sources from the kernel's power_supply class. Every system-scope battery is one
/// source (devices' own batteries, such as a mouse's, never count); a battery runs on
/// "Battery Power" unless some mains or USB supply reports that it is online.
/// Changes are said by the UPower service on bus (the system bus when none is given).
class SysfsPowerSources final : public PowerSources {
public:
    explicit SysfsPowerSources(QString root = QStringLiteral("/sys/class/power_supply"),
                               std::optional<QDBusConnection> bus = std::nullopt);
    ~SysfsPowerSources() override;
    std::optional<QList<Battery>> snapshot() const override;
    void watch(std::function<void()> changed) override;
    void unwatch() override;
    const UPowerChanges* changes() const { return changes_.get(); }

private:
    QString root_;
    std::optional<QDBusConnection> bus_;
    std::unique_ptr<UPowerChanges> changes_;
};

} // namespace brelwick
