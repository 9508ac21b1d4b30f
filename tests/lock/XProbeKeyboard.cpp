// The probe's mode for another program that holds the keyboard and lets go while a lock
// starts.
#include "XProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <string>
#include <thread>

namespace xprobe {
namespace {

// The lock's own picture when no desktop picture is set: blue over red and green.
bool looksLikeTheLockGradient(Display* d, int x, int y) {
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    const int r = int((pixel >> 16) & 0xff), g = int((pixel >> 8) & 0xff), b = int(pixel & 0xff);
    return b > r + 25 && b > g + 25;
}

// One press and release of Shift through the server's input path, as a user's key would
// come; returns the presses that reached window since the last call.
int typeShift(Display* d, Window window) {
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    XTestFakeKeyEvent(d, shift, True, CurrentTime);
    XTestFakeKeyEvent(d, shift, False, CurrentTime);
    // Events caused by the fake keys come before the reply: after this they are queued.
    XSync(d, False);
    int reached = 0;
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == KeyPress && e.xkey.window == window)
            ++reached;
    }
    return reached;
}

} // namespace

// hold-keyboard-while-locking SECONDS: another program's window has the focus and this
// client holds the keyboard when the lock starts. Once the lock's picture shows (or 0.3 s
// after its windows appear), the grab is let go and the focus given back to that window,
// and keys are typed one by one: "leaked N" is how many reached that window before the
// lock took the keyboard, then "grabbed" or "free" whether the lock held a grab while its
// windows were up, then "after N", the keys that reached the window once it did.
int holdKeyboardWhileLocking(Display* d, double seconds) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = KeyPressMask | FocusChangeMask;
    const Window victim =
        XCreateWindow(d, DefaultRootWindow(d), 0, 0, 40, 40, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(d, victim);
    XSync(d, False);
    XSetInputFocus(d, victim, RevertToPointerRoot, CurrentTime);
    if (XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime) !=
        GrabSuccess) {
        std::printf("refused\n");
        return 1;
    }
    XSync(d, False);
    std::printf("held\n");
    std::fflush(stdout);

    const auto t0 = Clock::now();
    while (lockWindows(d).empty()) {
        if (msSince(t0) > seconds * 1000.0) {
            std::printf("no-lock\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto mapped = Clock::now();
    while (msSince(mapped) < 300 && !looksLikeTheLockGradient(d, 8, 8))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    XUngrabKeyboard(d, CurrentTime);
    XSetInputFocus(d, victim, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
    }

    int leaked = 0;
    const auto released = Clock::now();
    while (msSince(released) < seconds * 1000.0) {
        const int reached = typeShift(d, victim);
        if (reached == 0)
            break;
        leaked += reached;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Keys stopped reaching the window: the lock took the grab, or only the focus for now.
    bool grabbed = false;
    while (!grabbed && msSince(released) < seconds * 1000.0 && !lockWindows(d).empty()) {
        grabbed = tryKeyboard(d) == AlreadyGrabbed;
        if (!grabbed)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int after = 0;
    for (int i = 0; grabbed && i < 5; ++i)
        after += typeShift(d, victim);
    std::printf("leaked %d\n%s\nafter %d\n", leaked, grabbed ? "grabbed" : "free", after);
    XDestroyWindow(d, victim);
    XSync(d, False);
    return grabbed ? 0 : 1;
}

} // namespace xprobe
