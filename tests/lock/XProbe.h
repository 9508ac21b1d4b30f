#pragma once

#include "XProbeInput.h"

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

namespace xprobe {

using Clock = std::chrono::steady_clock;

std::string className(Display* d, Window w);
/// Override-redirect, viewable children of the root larger than a pixel: the lock windows.
std::vector<XWindowAttributes> lockWindows(Display* d, std::vector<Window>* ids = nullptr);
double msSince(Clock::time_point t0);

int holdKeyboardWhileLocking(Display* d, double seconds);

} // namespace xprobe
