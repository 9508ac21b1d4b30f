/*
 * Gives the shared cookie inhibitor the session manager's D-Bus names and builds the Inhibit call,
 * whose last argument is the flag fixed at construction.
 */
#include "platform/linux/GnomeSessionInhibitor.h"

namespace brelwick {

GnomeSessionInhibitor::GnomeSessionInhibitor(QDBusConnection sessionBus, Flag flag, QObject* parent)
    : CookieInhibitor(std::move(sessionBus),
                      {QStringLiteral("org.gnome.SessionManager"),
                       QStringLiteral("/org/gnome/SessionManager"),
                       QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Inhibit"),
                       QStringLiteral("Uninhibit")},
                      parent),
      flag_(flag) {}

QDBusMessage GnomeSessionInhibitor::inhibitCall(const QString& why) const {
    // Argument order and types form the D-Bus signature susu, so both numbers must stay quint32.
    QDBusMessage msg = call(address_.inhibit);
    // No toplevel window: the agent may hold this with no window open.
    msg << QStringLiteral("brelwick") << quint32(0) << why << quint32(flag_);
    return msg;
}

} // namespace brelwick
