#pragma once

#include "platform/PowerSources.h"

#include <QString>

namespace brelwick {

/// Power sources from the kernel's power_supply class. Every system-scope battery is one
/// source (devices' own batteries, such as a mouse's, never count); a battery runs on
/// "Battery Power" unless some mains or USB supply reports that it is online.
class SysfsPowerSources final : public PowerSources {
public:
    explicit SysfsPowerSources(QString root = QStringLiteral("/sys/class/power_supply"));
    std::optional<QList<Battery>> snapshot() const override;

private:
    QString root_;
};

} // namespace brelwick
