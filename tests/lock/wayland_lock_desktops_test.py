#!/usr/bin/env python3
"""The lock run from a terminal on the desktops' own compositors, headless: KWin, where it
is an overlay above everything that holds the desktop's shortcuts back, and Mutter, where it
is a full-screen window on each monitor. Keys come through each compositor's own input for
tests (KWin's fake input, Mutter's remote desktop), as a keyboard of the seat.

usage: wayland_lock_desktops_test.py KWin|Mutter"""

import os
import re
import subprocess
import sys
import threading
import unittest

from harness import PrivateBus, log_lines, wait_until, write_password_record
from headless_compositor import _png_rows, mean_rgb
from headless_kwin import HeadlessKWin
from headless_mutter import HeadlessMutter
from key_window import KeyWindow

BINARY = os.environ["BRELWICK_BIN"]
PASSWORD = "secret"
KWIN_OUTPUTS = ("Virtual-0", "Virtual-1")
KWIN_BLACK = (0, 0, 0)
KEY_WINDOW_GREY = (128, 128, 128)
COVERED = "잠금 덮개가 모든 화면을 덮음: "


def close_to(rgb, expected, slack=4):
    return all(abs(a - b) <= slack for a, b in zip(rgb, expected))


def light_pixels(path):
    """How many pixels are near white: the view's text, never the wallpaper's gradient."""
    _, _, channels, rows = _png_rows(path)
    return sum(1 for row in rows for i in range(0, len(row), channels)
               if min(row[i:i + 3]) > 200)


class Output:
    """A process's lines read as they come, so that a full pipe never stalls it."""

    def __init__(self, process):
        self.lines = []
        self.reader = threading.Thread(target=self._read, args=(process,), daemon=True)
        self.reader.start()

    def _read(self, process):
        for line in process.stdout:
            self.lines.append(line.rstrip("\n"))


class Desktop(unittest.TestCase):
    """One compositor for the class; each case runs a lock of its own on it."""

    compositor = None
    bus = None

    @classmethod
    def environ(cls, **extra):
        env = cls.bus.environ(WAYLAND_DISPLAY=cls.compositor.display,
                              XDG_SESSION_TYPE="wayland", **extra)
        env.pop("DISPLAY", None)
        return env

    @classmethod
    def tearDownClass(cls):
        cls.compositor.close()
        cls.bus.close()

    def setUp(self):
        write_password_record(PASSWORD)

    def start_lock(self, **extra):
        """`brelwick lock` as a terminal would start it; the log lines it writes from here on
        come from self.log()."""
        self.log_start = len(log_lines())
        self.lock = subprocess.Popen([BINARY, "lock"], env=self.environ(**extra),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True)
        self.lock_output = Output(self.lock)
        self.addCleanup(self.stop_lock)
        return self.lock

    def stop_lock(self):
        if self.lock.poll() is None:
            self.lock.kill()
        self.lock.wait()
        self.lock_output.reader.join(timeout=10)
        self.lock.stdout.close()

    def log(self):
        return log_lines()[self.log_start:]

    def said(self):
        return "\n".join(self.log() + ["-- output:"] + self.lock_output.lines[-40:])

    def wait_covered(self, outputs):
        self.assertTrue(wait_until(lambda: any(line.startswith(COVERED) for line in self.log()),
                                   30), self.said())
        self.assertIn(f"{COVERED}{outputs}개", self.log())

    def enter(self, text):
        self.compositor.type(text)
        self.compositor.key("Return")

    def assert_keyboard_taken_back(self, window):
        """The compositor gives a window of another client, mapped while locked, the
        keyboard; the lock takes it back before anything is typed."""
        self.assertTrue(wait_until(lambda: "focus" in window.lines, 30), window.lines)
        self.assertTrue(wait_until(lambda: not window.focused(), 10), window.lines)

    def assert_wrong_then_right_unlocks(self):
        self.enter("wrong")
        # Keys typed while a check runs are dropped: the right one only after a pause.
        self.assertFalse(wait_until(lambda: self.lock.poll() is not None, 1.5), self.said())
        self.enter(PASSWORD)
        self.assertTrue(wait_until(lambda: self.lock.poll() is not None, 30), self.said())
        self.assertEqual(self.lock.returncode, 0, self.said())




class KWin(Desktop):
    @classmethod
    def setUpClass(cls):
        cls.bus = PrivateBus()
        cls.compositor = HeadlessKWin(cls.bus.environ(), outputs=len(KWIN_OUTPUTS),
                                      size=(640, 480))

    def shots(self):
        return {name: self.compositor.screenshot(name) for name in KWIN_OUTPUTS}

    def test_overlay_covers_each_output_and_takes_the_typed_password(self):
        self.start_lock()
        self.wait_covered(len(KWIN_OUTPUTS))
        self.assertIn("사용: 잠금 덮개 (맨 위 오버레이, 데스크톱 단축키를 막음: "
                      "wlr-layer-shell, keyboard-shortcuts-inhibit)", self.log())
        shots = self.shots()
        for name, shot in shots.items():
            self.assertFalse(close_to(mean_rgb(shot), KWIN_BLACK, 20), name)
        # The view (clock, name, field) is drawn, not only the wallpaper.
        self.assertTrue(any(light_pixels(shot) > 500 for shot in shots.values()))
        self.assert_wrong_then_right_unlocks()
        self.assertTrue(wait_until(lambda: all(
            close_to(mean_rgb(shot), KWIN_BLACK) for shot in self.shots().values())))

    def test_a_window_mapped_while_locked_stays_below_and_hears_nothing(self):
        self.start_lock()
        self.wait_covered(len(KWIN_OUTPUTS))
        before = {name: mean_rgb(shot) for name, shot in self.shots().items()}
        window = KeyWindow(self.environ())
        self.addCleanup(window.close)
        # KWin gives a new window the keyboard even from an exclusive overlay.
        self.assert_keyboard_taken_back(window)
        for name, shot in self.shots().items():
            rgb = mean_rgb(shot)
            # The clock may have turned meanwhile: a few digits, not a screen of grey.
            self.assertTrue(close_to(rgb, before[name], 3), (name, rgb, before[name]))
            self.assertFalse(close_to(rgb, KEY_WINDOW_GREY, 10), name)
        self.assert_wrong_then_right_unlocks()
        self.assertEqual(window.keys(), [], window.lines)
        # It was there all along: it shows once the lock is gone.
        self.assertTrue(wait_until(lambda: any(
            close_to(mean_rgb(shot), KEY_WINDOW_GREY) for shot in self.shots().values())))


class Mutter(Desktop):
    # Of different sizes: each full-screen window's size tells the monitor it is on.
    SIZES = [(640, 480), (800, 600)]

    @classmethod
    def setUpClass(cls):
        cls.bus = PrivateBus()
        cls.compositor = HeadlessMutter(cls.bus.environ(), sizes=cls.SIZES)

    def toplevel_sizes(self):
        """The sizes Mutter gave the lock's windows, from the protocol the lock printed
        (WAYLAND_DEBUG): Mutter shows no screens to a test without PipeWire."""
        sizes = {}
        for line in self.lock_output.lines:
            match = re.search(r"xdg_toplevel@(\d+)\.configure\((\d+), (\d+),", line)
            if match:
                sizes[match[1]] = (int(match[2]), int(match[3]))
        # A window mapped anew (to take the keyboard back) comes with an id of its own.
        return sorted(set(sizes.values()))

    def start_covered(self, **extra):
        self.start_lock(**extra)
        # A seat without devices gains its keyboard with the first key from the remote
        # desktop: only then is the input the lock's.
        self.assertTrue(wait_until(lambda: self.compositor.key("Shift_L") or any(
            line.startswith(COVERED) for line in self.log()), 30), self.said())
        self.wait_covered(len(self.SIZES))

    def test_full_screen_on_each_monitor_and_takes_the_typed_password(self):
        self.start_covered(WAYLAND_DEBUG="client")
        self.assertIn("사용: 잠금 덮개 (전체 화면 창, 데스크톱 단축키를 막음: "
                      "xdg-shell, keyboard-shortcuts-inhibit)", self.log())
        self.assertEqual(self.toplevel_sizes(), self.SIZES)
        self.assert_wrong_then_right_unlocks()

    def test_a_window_mapped_while_locked_hears_nothing(self):
        self.start_covered()
        window = KeyWindow(self.environ())
        self.addCleanup(window.close)
        # Mutter focuses a new window over a full-screen one. (Whether it is drawn above
        # meanwhile is not seen here: no screenshots.)
        self.assert_keyboard_taken_back(window)
        self.assert_wrong_then_right_unlocks()
        self.assertEqual(window.keys(), [], window.lines)


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
