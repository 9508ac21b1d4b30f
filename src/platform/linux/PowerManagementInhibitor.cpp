/*
 * Gives CookieInhibitor the D-Bus address and method names of one inhibit service and builds the
 * message that asks for inhibition; nothing here sends it.
 */
#include "platform/linux/PowerManagementInhibitor.h"

namespace brelwick {

PowerManagementInhibitor::PowerManagementInhibitor(QDBusConnection sessionBus, QObject* parent)
    : CookieInhibitor(std::move(sessionBus),
                      {QStringLiteral("org.freedesktop.PowerManagement"),
                       QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
                       QStringLiteral("org.freedesktop.PowerManagement.Inhibit"),
                       QStringLiteral("Inhibit"), QStringLiteral("UnInhibit")},
                      parent) {}

QDBusMessage PowerManagementInhibitor::inhibitCall(const QString& why) const {
    QDBusMessage msg = call(address_.inhibit);
    // The arguments are positional: first the application's name, then the reason.
    msg << QStringLiteral("brelwick") << why;
    return msg;
}

} // namespace brelwick
