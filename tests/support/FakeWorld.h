#pragma once

#include "CallLog.h"
#include "FakeApplicationServices.h"
#include "FakeBiometrics.h"
#include "FakeClock.h"
#include "FakeFrontmostApp.h"
#include "FakeInputGrab.h"
#include "FakeObscuredWindows.h"
#include "FakePowerAssertions.h"
#include "FakeWindowFill.h"
#include "TempDir.h"
#include "lock/LockController.h"
#include "lock/LockLook.h"
#include "password/PasswordStore.h"
#include "prefs/DefaultsStore.h"
#include "prefs/Prefs.h"

namespace brelwick::test {

/// The desktop a lock sees, all fakes but the preferences and password files, which are
/// real ones in a scratch folder. The lock and agent fixtures both stand on it.
struct FakeWorld {
    FakeWorld()
        : store(dir.path()), passwords(dir.path()), prefs(store), app(&log), frontmost(&log),
          input(&log), look(prefs, {}, LookServices{}) {}

    /// input: another grab instead of the fake one, such as the real grab on a display.
    LockServices lockServices(InputGrab* inputOverride = nullptr) {
        InputGrab& grab = inputOverride ? *inputOverride : input;
        return {clock, app,        frontmost, grab,  obscured, fill,
                power, biometrics, passwords, prefs, look,     cover};
    }

    /// The compositor's cover, where a test plays a Wayland desktop.
    LockCover* cover = nullptr;
    TempDir dir;
    DefaultsStore store;
    PasswordStore passwords;
    Prefs prefs;
    CallLog log;
    FakeClock clock;
    FakeApplicationServices app;
    FakeFrontmostApp frontmost;
    FakeInputGrab input;
    FakeObscuredWindows obscured;
    FakeWindowFill fill;
    FakePowerAssertions power;
    FakeBiometrics biometrics;
    LockLook look;
};

} // namespace brelwick::test
