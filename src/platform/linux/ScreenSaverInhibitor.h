#pragma once

#include "platform/linux/CookieInhibitor.h"

namespace brelwick {

/// org.freedesktop.ScreenSaver Inhibit/UnInhibit: the desktop-neutral display inhibitor
/// (KDE, GNOME Shell, XFCE, Cinnamon, MATE, LXQt).
class ScreenSaverInhibitor final : public CookieInhibitor {
public:
    explicit ScreenSaverInhibitor(QDBusConnection sessionBus, QObject* parent = nullptr);

protected:
    QDBusMessage inhibitCall(const QString& why) const override;
};

} // namespace brelwick
