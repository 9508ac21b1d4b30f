#pragma once

#include "platform/linux/CookieInhibitor.h"

namespace brelwick {

/// org.freedesktop.PowerManagement.Inhibit: the older suspend inhibitor that KDE's and
/// XFCE's power managers still offer.
class PowerManagementInhibitor final : public CookieInhibitor {
public:
    explicit PowerManagementInhibitor(QDBusConnection sessionBus, QObject* parent = nullptr);

protected:
    QDBusMessage inhibitCall(const QString& why) const override;
};

} // namespace brelwick
