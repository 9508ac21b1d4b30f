// A second X client for the lock tests and the benchmark: tries grabs, stacks a window
// over the lock, lists the lock windows, and times how fast a lock takes the input.
#include "XProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace xprobe {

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
std::vector<XWindowAttributes> lockWindows(Display* d, std::vector<Window>* ids) {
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
            className(d, children[i]) == "brelwick") {
            found.push_back(a);
            if (ids)
                ids->push_back(children[i]);
        }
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

} // namespace xprobe

namespace {

using namespace xprobe;

// The benchmark's picture is green where the probe looks; the root weave and the lock's
// dark background are not.
bool looksGreen(Display* d, int x, int y) {
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    const int r = int((pixel >> 16) & 0xff), g = int((pixel >> 8) & 0xff), b = int(pixel & 0xff);
    return g > 110 && r < 110 && b < 110;
}

// time-lock SECONDS X,Y[;X,Y...] (--keys COMBINATION | --trigger FIFO | -- COMMAND...):
// starts the lock (presses the keys, writes one byte to FIFO, or runs COMMAND), then prints the
// milliseconds to the keyboard grab and to every sample point showing the picture ("-" when not
// seen in time), and the pid.
int timeLock(Display* d, double seconds, const char* samples, int argc, char** argv) {
    std::vector<std::pair<int, int>> points;
    for (const char* p = samples; p && *p;) {
        int x = 0, y = 0, n = 0;
        if (std::sscanf(p, "%d,%d%n", &x, &y, &n) != 2)
            break;
        points.emplace_back(x, y);
        p += n;
        if (*p == ';')
            ++p;
    }
    pid_t child = 0;
    keyboardHeld(d); // asks the server's time before the clock starts
    const auto t0 = Clock::now();
    if (argc >= 2 && std::strcmp(argv[0], "--keys") == 0) {
        if (!pressKeys(d, argv[1]))
            return 2;
    } else if (argc >= 2 && std::strcmp(argv[0], "--trigger") == 0) {
        const int fd = ::open(argv[1], O_WRONLY);
        if (fd < 0 || ::write(fd, "l", 1) != 1)
            return 2;
        ::close(fd);
    } else if (argc >= 2 && std::strcmp(argv[0], "--") == 0) {
        child = ::fork();
        if (child == 0) {
            ::setpgid(0, 0);
            ::execvp(argv[1], argv + 1);
            std::_Exit(127);
        }
    } else {
        return 2;
    }
    double grab = -1;
    while (msSince(t0) < seconds * 1000.0) {
        if (keyboardHeld(d)) {
            grab = msSince(t0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    double paint = -1;
    std::vector<bool> seen(points.size(), false);
    while (!points.empty() && msSince(t0) < seconds * 1000.0) {
        bool all = true;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!seen[i])
                seen[i] = looksGreen(d, points[i].first, points[i].second);
            all = all && seen[i];
        }
        if (all) {
            paint = msSince(t0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto show = [](double ms) {
        if (ms < 0)
            std::printf(" -");
        else
            std::printf(" %.2f", ms);
    };
    std::printf("time");
    show(grab);
    show(paint);
    std::printf("\n");
    std::fflush(stdout);
    if (child > 0) {
        // The whole group: a locker may have helpers of its own.
        ::kill(-child, SIGTERM);
        for (int i = 0; i < 200 && ::waitpid(child, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(-child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return grab < 0 ? 1 : 0;
}

// Counts the restacks of the lock's windows (ConfigureNotify on the root's children of
// class "brelwick") during SECONDS.
int countRestacks(Display* d, double seconds) {
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    std::vector<std::pair<Window, bool>> known;
    auto ours = [&](Window w) {
        for (const auto& [id, lock] : known)
            if (id == w)
                return lock;
        const bool lock = className(d, w) == "brelwick";
        known.emplace_back(w, lock);
        return lock;
    };
    long restacks = 0;
    const auto t0 = Clock::now();
    while (msSince(t0) < seconds * 1000.0) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ConfigureNotify && ours(e.xconfigure.window))
                ++restacks;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("%ld\n", restacks);
    return 0;
}

// A client that raises its own window about a thousand times a second for SECONDS.
int raiseLoop(Display* d, double seconds) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(d, DefaultScreen(d));
    attributes.override_redirect = True;
    const Window w =
        XCreateWindow(d, DefaultRootWindow(d), 100, 100, 300, 200, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    XMapRaised(d, w);
    XSync(d, False);
    long raises = 0;
    const auto t0 = Clock::now();
    while (msSince(t0) < seconds * 1000.0) {
        XRaiseWindow(d, w);
        XSync(d, False);
        ++raises;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("%ld\n", raises);
    XDestroyWindow(d, w);
    XSync(d, False);
    return 0;
}

int usage() {
    std::fprintf(
        stderr,
        "usage: xprobe grab-keyboard | grab-pointer | lock-windows | "
        "raise-over SECONDS [X Y] | wait-grab SECONDS | wait-ungrab SECONDS |\n"
        "       lock-window-ids | pixel X Y | count-restacks SECONDS | raise-loop SECONDS |\n"
        "       hold-keyboard SECONDS | hold-key SECONDS COMBINATION |\n"
        "       hold-keyboard-while-locking SECONDS |\n"
        "       time-lock SECONDS X,Y[;X,Y] (--keys COMBINATION | --trigger FIFO | -- CMD...)\n"
        "       tray-manager SECONDS R,G,B\n");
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
    } else if (command == "pixel" && argc >= 4) {
        // The colour the screen shows at X Y, as "R G B".
        XImage* image = XGetImage(d, DefaultRootWindow(d), std::atoi(argv[2]), std::atoi(argv[3]),
                                  1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 1;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        std::printf("%lu %lu %lu\n", (pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
    } else if (command == "lock-window-ids") {
        std::vector<Window> ids;
        lockWindows(d, &ids);
        for (Window w : ids)
            std::printf("%lu\n", w);
    } else if (command == "count-restacks") {
        countRestacks(d, seconds);
    } else if (command == "raise-loop") {
        raiseLoop(d, seconds);
    } else if (command == "hold-key" && argc > 3) {
        const int status = holdKey(d, seconds, argv[3]);
        XCloseDisplay(d);
        return status;
    } else if (command == "hold-keyboard") {
        const int status = holdKeyboard(d, seconds);
        XCloseDisplay(d);
        return status;
    } else if (command == "hold-keyboard-while-locking") {
        const int status = holdKeyboardWhileLocking(d, seconds);
        XCloseDisplay(d);
        return status;
    } else if (command == "raise-over") {
        // A plain window (at X Y when given), raised on top; say whether it was pushed
        // under the lock again before the time ran out.
        XSetWindowAttributes attributes{};
        attributes.background_pixel = WhitePixel(d, DefaultScreen(d));
        const int x = argc > 4 ? std::atoi(argv[3]) : 200;
        const int y = argc > 4 ? std::atoi(argv[4]) : 200;
        const Window w = XCreateWindow(d, DefaultRootWindow(d), x, y, 400, 300, 0, CopyFromParent,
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
    } else if (command == "time-lock" && argc >= 5) {
        const int status = timeLock(d, seconds, argv[3], argc - 4, argv + 4);
        XCloseDisplay(d);
        return status;
    } else if (command == "tray-manager" && argc >= 4) {
        // A panel's tray as its icons see it: the owner of the tray selection, naming the
        // panel's text colour R,G,B (0..255) in _NET_SYSTEM_TRAY_COLORS, for SECONDS.
        int rgb[3] = {0, 0, 0};
        if (std::sscanf(argv[3], "%d,%d,%d", &rgb[0], &rgb[1], &rgb[2]) != 3)
            return usage();
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), -1, -1, 1, 1, 0, 0, 0);
        long colours[12];
        for (int i = 0; i < 12; ++i)
            colours[i] = rgb[i % 3] * 257;
        XChangeProperty(d, w, XInternAtom(d, "_NET_SYSTEM_TRAY_COLORS", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(colours), 12);
        const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(d));
        XSetSelectionOwner(d, XInternAtom(d, selection.c_str(), False), w, CurrentTime);
        XSync(d, False);
        std::printf("ready\n");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(int(seconds * 1000)));
    } else if (command == "wait-grab" || command == "wait-ungrab") {
        // Milliseconds until the keyboard is (or is no longer) held by another client.
        const bool wantHeld = command == "wait-grab";
        const auto t0 = Clock::now();
        for (;;) {
            const bool held = keyboardHeld(d);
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
