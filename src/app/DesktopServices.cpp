/*
 * Assembles the Linux, X11, D-Bus and Qt services a lock needs and hands them over as one
 * LockServices. The constructor builds them in the header's declaration order, and forLock joins
 * them with the caller's passwords, preferences and look.
 */
#include "app/DesktopServices.h"

#include "lock/LockLook.h"
#include "platform/linux/LinuxAccounts.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/X11Connection.h"

#include <QDBusConnection>

namespace brelwick {

DesktopServices::DesktopServices()
    : biometrics(QDBusConnection::systemBus()),
      power(LinuxPowerAssertions::forDesktop(QDBusConnection::systemBus(),
                                             QDBusConnection::sessionBus(), X11Connection::get())),
      look{std::make_shared<LinuxWorkspace>(), std::make_shared<LinuxAccounts>()} {}

LockServices DesktopServices::forLock(const PasswordStore& passwords, const Prefs& prefs,
                                      const LockLook& look) {
    // Positional: the values follow the order of LockServices, which puts clock before app, unlike
    // the members of this class.
    return {clock,  app,        frontmost, input, obscured, fill,
            *power, biometrics, passwords, prefs, look};
}

} // namespace brelwick
