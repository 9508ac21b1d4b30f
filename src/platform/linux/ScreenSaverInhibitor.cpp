/*
 * Gives CookieInhibitor the D-Bus address and method names of the screen saver service and builds
 * the message that asks for inhibition; nothing here sends it.
 */
#include "platform/linux/ScreenSaverInhibitor.h"

namespace brelwick {

ScreenSaverInhibitor::ScreenSaverInhibitor(QDBusConnection sessionBus, QObject* parent)
    : CookieInhibitor(std::move(sessionBus),
                      {QStringLiteral("org.freedesktop.ScreenSaver"),
                       QStringLiteral("/org/freedesktop/ScreenSaver"),
                       QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"),
                       QStringLiteral("UnInhibit")},
                      parent) {}

QDBusMessage ScreenSaverInhibitor::inhibitCall(const QString& why) const {
    QDBusMessage msg = call(address_.inhibit);
    // The arguments are positional: first the application's name, then the reason.
    msg << QStringLiteral("brelwick") << why;
    return msg;
}

} // namespace brelwick
