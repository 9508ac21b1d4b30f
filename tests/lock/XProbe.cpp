// A second X client for the lock tests and the benchmark: tries grabs, stacks a window
// over the lock, lists the lock windows, and times how fast a lock takes the input.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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

int tryPointer(Display* d) {
    const int status = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    if (status == GrabSuccess)
        XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    return status;
}

std::string className(Display* d, Window w) {
    XClassHint hint{};
    if (!XGetClassHint(d, w, &hint))
        return {};
    std::string name = hint.res_class ? hint.res_class : "";
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return name;
}

// Override-redirect, viewable children of the root larger than a pixel: the lock windows.
std::vector<XWindowAttributes> lockWindows(Display* d) {
    std::vector<XWindowAttributes> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, children[i], &a))
            continue;
        if (a.map_state == IsViewable && a.override_redirect && a.width > 1 && a.height > 1 &&
            className(d, children[i]) == "brelwick")
            found.push_back(a);
    }
    XFree(children);
    return found;
}

Window topmostViewable(Display* d) {
    Window root = 0, parent = 0, *children = nullptr, top = 0;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width > 1)
            top = children[i];
    }
    XFree(children);
    return top;
}

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

int usage() {
    std::fprintf(stderr, "usage: xprobe grab-keyboard | grab-pointer | lock-windows | "
                         "raise-over SECONDS | wait-grab SECONDS | wait-ungrab SECONDS\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xprobe: no display\n");
        return 2;
    }
    const std::string command = argv[1];
    const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;

    if (command == "grab-keyboard") {
        std::printf("%s\n", grabName(tryKeyboard(d)));
    } else if (command == "grab-pointer") {
        std::printf("%s\n", grabName(tryPointer(d)));
    } else if (command == "lock-windows") {
        for (const XWindowAttributes& a : lockWindows(d))
            std::printf("%dx%d+%d+%d\n", a.width, a.height, a.x, a.y);
    } else if (command == "raise-over") {
        // A plain window over the middle of the screen, raised on top; say whether it was
        // pushed under the lock again before the time ran out.
        XSetWindowAttributes attributes{};
        attributes.background_pixel = WhitePixel(d, DefaultScreen(d));
        const Window w =
            XCreateWindow(d, DefaultRootWindow(d), 200, 200, 400, 300, 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWBackPixel, &attributes);
        XMapRaised(d, w);
        XSync(d, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        XRaiseWindow(d, w);
        XSync(d, False);
        const auto t0 = Clock::now();
        bool covered = false;
        while (msSince(t0) < seconds * 1000.0) {
            if (topmostViewable(d) != w) {
                covered = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::printf("%s\n", covered ? "covered" : "above");
        XDestroyWindow(d, w);
        XSync(d, False);
    } else if (command == "wait-grab" || command == "wait-ungrab") {
        // Milliseconds until the keyboard is (or is no longer) held by another client.
        const bool wantHeld = command == "wait-grab";
        const auto t0 = Clock::now();
        for (;;) {
            const bool held = tryKeyboard(d) == AlreadyGrabbed;
            if (held == wantHeld) {
                std::printf("%.2f\n", msSince(t0));
                break;
            }
            if (msSince(t0) > seconds * 1000.0) {
                std::printf("timeout\n");
                XCloseDisplay(d);
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    } else {
        XCloseDisplay(d);
        return usage();
    }
    XCloseDisplay(d);
    return 0;
}
