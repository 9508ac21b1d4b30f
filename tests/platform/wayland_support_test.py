#!/usr/bin/env python3
"""The headless compositors' helpers that the lock tests stand on, each checked on its own
compositor: outputs added and shot, keys typed into the focused surface. On sway, swaylock
stands in for a lock: it covers every output (one added while it holds as well), a second
one is refused, SIGUSR1 lets it go.

usage: wayland_support_test.py Sway|KWin|Mutter"""

import os
import signal
import subprocess
import sys
import unittest

from harness import PrivateBus, wait_until
from headless_kwin import HeadlessKWin
from headless_mutter import HeadlessMutter
from headless_sway import HeadlessSway, mean_rgb
import key_window

SHIFTS = {"Shift_L", "Shift_R"}
# sway's background where nothing is drawn, and swaylock's colour here.
BACKGROUND = (63, 63, 63)
RED = (255, 0, 0)
KWIN_BLACK = (0, 0, 0)


def close_to(rgb, expected, slack=4):
    return all(abs(a - b) <= slack for a, b in zip(rgb, expected))


class KeyWindow(key_window.KeyWindow):
    def keys(self, since=0):
        """(keysym, pressed) of each key event from line since on, shift keys left out."""
        events = [line.split()[2:] for line in super().keys(since)]
        return [(sym, state == "1") for state, sym in events if sym not in SHIFTS]


class Compositor(unittest.TestCase):
    def environ(self, display):
        env = dict(os.environ, WAYLAND_DISPLAY=display)
        env.pop("DISPLAY", None)
        return env

    def key_window(self, env):
        window = KeyWindow(env)
        self.addCleanup(window.close)
        self.assertTrue(wait_until(lambda: "shown" in window.lines, 30), window.lines)
        return window

    def assert_typed(self, compositor, window):
        """"aB" and Return reach the focused window as the keys they name."""
        # A seat without devices has no keyboard before the first virtual key.
        self.assertTrue(wait_until(lambda: compositor.key("Shift_L") or
                                   "focus" in window.lines, 30), window.lines)
        # The shift key's release may come with focus.
        self.assertTrue(wait_until(lambda: len(window.keys()) % 2 == 0))
        since = len(window.lines)
        compositor.type("aB")
        compositor.key("Return")
        self.assertTrue(wait_until(lambda: len(window.keys(since)) >= 6, 30), window.lines)
        keys = window.keys(since)
        self.assertEqual([pressed for _, pressed in keys], [True, False] * 3, window.lines)
        self.assertEqual([sym for sym, _ in keys[::2]], ["a", "B", "Return"], window.lines)


class Sway(Compositor):
    def setUp(self):
        self.sway = HeadlessSway("640x480")
        self.addCleanup(self.sway.close)
        self.env = self.sway.environ()

    def colours(self, outputs):
        return {name: mean_rgb(self.sway.screenshot(name)) for name in outputs}

    def wait_colour(self, outputs, colour):
        self.assertTrue(wait_until(lambda: all(close_to(rgb, colour) for rgb in
                                               self.colours(outputs).values()), 20),
                        self.colours(outputs))

    def test_outputs_added_and_shot(self):
        first = [o["name"] for o in self.sway.outputs()]
        self.assertEqual(first, ["HEADLESS-1"])
        added = self.sway.create_output()
        self.assertEqual(added, "HEADLESS-2")
        outputs = {o["name"]: o for o in self.sway.outputs()}
        self.assertEqual(set(outputs), {"HEADLESS-1", "HEADLESS-2"})
        self.assertEqual((outputs[added]["rect"]["width"], outputs[added]["rect"]["height"]),
                         (640, 480))
        shot = self.sway.screenshot(added)
        self.assertEqual(mean_rgb(shot), BACKGROUND)
        # Our grey window, tiled over the first output, in the middle of its picture.
        self.key_window(self.env)
        middle = (270, 190, 100, 100)
        self.assertTrue(wait_until(lambda: close_to(
            mean_rgb(self.sway.screenshot("HEADLESS-1"), middle), (128, 128, 128))))
        self.assertEqual(mean_rgb(self.sway.screenshot(added)), BACKGROUND)

    def test_keys_reach_the_focused_window(self):
        self.assert_typed(self.sway, self.key_window(self.env))

    def test_swaylock_covers_every_output_refuses_a_second_and_ends_on_sigusr1(self):
        outputs = ["HEADLESS-1", self.sway.create_output()]
        self.wait_colour(outputs, BACKGROUND)
        window = self.key_window(self.env)
        self.assertTrue(wait_until(lambda: self.sway.key("Shift_L") or
                                   "focus" in window.lines, 30), window.lines)
        lock = subprocess.Popen(["swaylock", "-c", "ff0000"], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.addCleanup(lock.stderr.close)
        self.addCleanup(lambda: lock.poll() is None and lock.kill())
        self.wait_colour(outputs, RED)
        # swaylock 1.7 covers an output added while it holds the screens.
        outputs.append(self.sway.create_output())
        self.wait_colour(outputs, RED)

        second = subprocess.run(["swaylock", "-c", "00ff00"], env=self.env,
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(second.returncode, 2, second.stderr)
        self.assertIn("already has input inhibited", second.stderr)
        self.wait_colour(outputs, RED)

        # While it holds the input, keys go to it and not to the window below.
        self.sway.type("x")
        self.assertIsNone(lock.poll())

        lock.send_signal(signal.SIGUSR1)
        self.assertEqual(lock.wait(timeout=30), 0, lock.stderr.read())
        self.wait_colour(outputs[1:], BACKGROUND)
        # The window below never heard what was typed meanwhile. (sway 1.7 gives it the
        # keyboard back only when focus moves: no keys typed after the unlock reach it.)
        self.assertEqual(window.keys(), [], window.lines)


class KWin(Compositor):
    def setUp(self):
        self.bus = PrivateBus()
        self.addCleanup(self.bus.close)
        self.kwin = HeadlessKWin(self.bus.environ(), outputs=2, size=(640, 480))
        self.addCleanup(self.kwin.close)

    def test_keys_reach_the_focused_window_and_screens_are_shot(self):
        for output in ("Virtual-0", "Virtual-1"):
            self.assertEqual(mean_rgb(self.kwin.screenshot(output)), KWIN_BLACK)
        window = self.key_window(self.environ(self.kwin.display))
        self.assert_typed(self.kwin, window)
        # The grey window shows on one of the two screens.
        self.assertTrue(wait_until(lambda: any(
            not close_to(mean_rgb(self.kwin.screenshot(output)), KWIN_BLACK)
            for output in ("Virtual-0", "Virtual-1"))))


class Mutter(Compositor):
    def setUp(self):
        self.bus = PrivateBus()
        self.addCleanup(self.bus.close)
        self.mutter = HeadlessMutter(self.bus.environ(), size=(640, 480))
        self.addCleanup(self.mutter.close)

    def test_keys_reach_the_focused_window(self):
        self.assert_typed(self.mutter, self.key_window(self.environ(self.mutter.display)))


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
