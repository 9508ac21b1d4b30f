// Presses a key combination through XTest, then tries the keyboard until another client
// holds it: prints the milliseconds from the press to that grab ("-" when none came).
// bench_hotkey_probe SECONDS KEYSYM... (e.g. 10 Control_L Alt_L l)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    Display* d = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!d || !XTestQueryExtension(d, &event, &error, &major, &minor))
        return 2;
    const double limitMs = std::atof(argv[1]) * 1000.0;
    std::vector<KeyCode> keys;
    for (int i = 2; i < argc; ++i) {
        const KeyCode k = XKeysymToKeycode(d, XStringToKeysym(argv[i]));
        if (k == 0)
            return 2;
        keys.push_back(k);
    }
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    for (const KeyCode k : keys)
        XTestFakeKeyEvent(d, k, True, CurrentTime);
    // Released at once: the passive grab a hot key activates ends with the release, so
    // the grab seen below is the lock's own.
    for (auto k = keys.rbegin(); k != keys.rend(); ++k)
        XTestFakeKeyEvent(d, *k, False, CurrentTime);
    XSync(d, False);
    const auto ms = [&] {
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    while (ms() < limitMs) {
        const int status = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync,
                                         GrabModeAsync, CurrentTime);
        if (status == GrabSuccess)
            XUngrabKeyboard(d, CurrentTime);
        XSync(d, False);
        if (status == AlreadyGrabbed) {
            std::printf("%.2f\n", ms());
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::printf("-\n");
    return 1;
}
