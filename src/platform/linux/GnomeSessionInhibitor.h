#pragma once

#include "platform/linux/CookieInhibitor.h"

namespace brelwick {

/// org.gnome.SessionManager.Inhibit with one flag: 4 keeps the machine from suspending,
/// 8 keeps the session from going idle (screen blank and lock).
class GnomeSessionInhibitor final : public CookieInhibitor {
public:
    enum Flag : quint32 { Suspend = 4, Idle = 8 };
    GnomeSessionInhibitor(QDBusConnection sessionBus, Flag flag, QObject* parent = nullptr);

protected:
    QDBusMessage inhibitCall(const QString& why) const override;

private:
    Flag flag_;
};

} // namespace brelwick
