#pragma once

#include "lock/LockController.h"
#include "lock/LockLook.h"
#include "platform/linux/FprintdBiometrics.h"
#include "platform/linux/LinuxApplicationServices.h"
#include "platform/linux/LinuxPowerAssertions.h"
#include "platform/linux/QtInputGrab.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/X11FrontmostApp.h"
#include "platform/linux/X11ObscuredWindows.h"
#include "platform/linux/X11WindowFill.h"

#include <memory>

namespace brelwick {

/// The desktop's real services behind a lock controller. Build it after the
/// QApplication: several of them talk to the X server from their constructors.
class DesktopServices {
public:
    DesktopServices();

    LockServices forLock(const PasswordStore& passwords, const Prefs& prefs, const LockLook& look);

    LinuxApplicationServices app;
    SystemClock clock;
    X11FrontmostApp frontmost;
    QtInputGrab input;
    X11ObscuredWindows obscured;
    X11WindowFill fill;
    FprintdBiometrics biometrics;
    std::unique_ptr<LinuxPowerAssertions> power;
    /// The desktop picture and the account, for the lock's look.
    LookServices look;
};

} // namespace brelwick
