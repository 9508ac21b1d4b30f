// The probe's keyboard and pointer: grabs tried, held or only looked at, and keys pressed.
#include "XProbeInput.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace xprobe {

const char* grabName(int status) {
    switch (status) {
    case GrabSuccess:
        return "Success";
    case AlreadyGrabbed:
        return "AlreadyGrabbed";
    case GrabInvalidTime:
        return "InvalidTime";
    case GrabNotViewable:
        return "NotViewable";
    case GrabFrozen:
        return "Frozen";
    }
    return "Unknown";
}

int tryKeyboard(Display* d) {
    const int status =
        XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (status == GrabSuccess)
        XUngrabKeyboard(d, CurrentTime);
    XSync(d, False);
    return status;
}

// The server's time now, as a property change on a window of ours reports it.
Time serverTime(Display* d) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    const Window w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, InputOnly,
                                   CopyFromParent, CWEventMask, &attributes);
    XChangeProperty(d, w, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(d, w, PropertyChangeMask, &event);
    XDestroyWindow(d, w);
    return event.xproperty.time;
}

// Whether another client holds the keyboard, without ever taking it: a grab stamped in the
// server's future is refused as AlreadyGrabbed while another client holds it and as
// InvalidTime otherwise, so a locker racing this probe never finds the keyboard taken.
bool keyboardHeld(Display* d) {
    static const Time future = serverTime(d) + 3600 * 1000;
    const int status =
        XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, future);
    if (status == GrabSuccess)
        XUngrabKeyboard(d, CurrentTime);
    return status == AlreadyGrabbed;
}

// Presses and releases COMBINATION ("ctrl+alt+l") through XTEST, as a keyboard would.
bool pressKeys(Display* d, const std::string& combination) {
    std::vector<KeyCode> codes;
    std::string rest = combination;
    for (;;) {
        const std::size_t plus = rest.find('+');
        std::string part = rest.substr(0, plus);
        const char* name = part == "ctrl"    ? "Control_L"
                           : part == "alt"   ? "Alt_L"
                           : part == "shift" ? "Shift_L"
                           : part == "super" ? "Super_L"
                                             : part.c_str();
        const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(name));
        if (!code)
            return false;
        codes.push_back(code);
        if (plus == std::string::npos)
            break;
        rest = rest.substr(plus + 1);
    }
    for (KeyCode code : codes)
        XTestFakeKeyEvent(d, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(d, *it, False, CurrentTime);
    XFlush(d);
    return true;
}

int tryPointer(Display* d) {
    const int status = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    if (status == GrabSuccess)
        XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    return status;
}

// Grabs a combination such as "ctrl+alt+l" on the root window for SECONDS, as another
// program's global shortcut would; prints "held" once the server granted it.
int holdKey(Display* d, double seconds, const std::string& combination) {
    unsigned modifiers = 0;
    std::string rest = combination, key;
    for (std::size_t plus; (plus = rest.find('+')) != std::string::npos;) {
        const std::string part = rest.substr(0, plus);
        rest = rest.substr(plus + 1);
        modifiers |= part == "ctrl"    ? ControlMask
                     : part == "alt"   ? Mod1Mask
                     : part == "shift" ? ShiftMask
                     : part == "super" ? Mod4Mask
                                       : 0;
    }
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(rest.c_str()));
    static bool refused;
    refused = false;
    XSetErrorHandler([](Display*, XErrorEvent*) {
        refused = true;
        return 0;
    });
    XGrabKey(d, code, modifiers, DefaultRootWindow(d), True, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
    std::printf("%s\n", refused ? "refused" : "held");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return refused ? 1 : 0;
}

// Holds the keyboard for SECONDS, then lets it go and prints whether it had it.
int holdKeyboard(Display* d, double seconds) {
    const int status =
        XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(d, False);
    std::printf("%s\n", grabName(status));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    XUngrabKeyboard(d, CurrentTime);
    XSync(d, False);
    return status == GrabSuccess ? 0 : 1;
}

} // namespace xprobe
