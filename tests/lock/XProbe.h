#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

namespace xprobe {

using Clock = std::chrono::steady_clock;

const char* grabName(int status);
/// Tries to grab the keyboard and lets it go at once; the server's answer.
int tryKeyboard(Display* d);
std::string className(Display* d, Window w);
/// Override-redirect, viewable children of the root larger than a pixel: the lock windows.
std::vector<XWindowAttributes> lockWindows(Display* d, std::vector<Window>* ids = nullptr);
double msSince(Clock::time_point t0);

int holdKey(Display* d, double seconds, const std::string& combination);
int holdKeyboard(Display* d, double seconds);
int holdKeyboardWhileLocking(Display* d, double seconds);

} // namespace xprobe
