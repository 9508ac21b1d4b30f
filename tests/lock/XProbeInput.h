#pragma once

#include <X11/Xlib.h>

#include <string>

namespace xprobe {

const char* grabName(int status);
/// Takes the keyboard (and lets it go at once): the status says who held it.
int tryKeyboard(Display* d);
int tryPointer(Display* d);
/// The server's time now.
Time serverTime(Display* d);
/// Whether another client holds the keyboard, without ever taking it.
bool keyboardHeld(Display* d);
/// Presses and releases a combination such as "ctrl+alt+l" through XTEST.
bool pressKeys(Display* d, const std::string& combination);
/// Holds a passive grab of combination on the root for seconds; prints "held" or "refused".
int holdKey(Display* d, double seconds, const std::string& combination);
/// Holds the keyboard for seconds, then lets it go and prints whether it had it.
int holdKeyboard(Display* d, double seconds);

} // namespace xprobe
