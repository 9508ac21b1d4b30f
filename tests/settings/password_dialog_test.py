#!/usr/bin/env python3
"""The first start without a password, against the real dialog on Xvfb: a refused entry
shows the refusal and asks again; a good one is stored and the settings window follows;
the lock hot key pressed meanwhile opens no second dialog; cancelling without any password
ends the agent."""

import os
import re
import subprocess
import time
import unittest

from harness import PrivateBus, password_record_path, shortcut, wait_until, write_settings

BIN = os.environ["BRELWICK_BIN"]
RECORD = password_record_path()
LOG = os.path.join(os.environ["XDG_STATE_HOME"], "brelwick", "brelwick.log")
# The lock shortcut ⌃⌥L: key code and modifier mask as stored.
LOCK_KEY = shortcut(37, 6144)


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def windows():
    """Visible windows titled brelwick, as {id: (width, height)}."""
    found = {}
    for wid in xdo("search", "--onlyvisible", "--name", "^brelwick$").split():
        size = re.search(r"Geometry: (\d+)x(\d+)", xdo("getwindowgeometry", wid))
        if size:
            found[wid] = (int(size.group(1)), int(size.group(2)))
    return found


def hot_key_lines():
    try:
        with open(LOG, encoding="utf-8") as f:
            return sum(1 for line in f if line.rstrip("\n")[21:] == "잠금 원인: 단축키")
    except FileNotFoundError:
        return 0


def settings_shown():
    # The pane is 520 x 600; the menu bar and the tab bar sit above it.
    return any(w == 520 and h > 600 for w, h in windows().values())


def one_window():
    """The single window up (the dialog or an alert), focused for typing."""
    if not wait_until(lambda: len(windows()) == 1):
        return None
    wid = next(iter(windows()))
    xdo("windowfocus", "--sync", wid)
    return wid


class FirstStart(unittest.TestCase):
    def setUp(self):
        self.bus = PrivateBus()
        env = self.bus.environ(QT_QPA_PLATFORM="xcb")
        for path in (RECORD, LOG):
            if os.path.exists(path):
                os.remove(path)
        write_settings({"lockKey": LOCK_KEY, "idleMinutes": 0})
        self.agent = subprocess.Popen([BIN], env=env)

    def tearDown(self):
        if self.agent.poll() is None:
            self.agent.kill()
        self.agent.wait()
        self.bus.close()

    def type_fields(self, first, second):
        xdo("type", "--delay", "20", first)
        xdo("key", "Tab")
        xdo("type", "--delay", "20", second)
        xdo("key", "Return")

    def test_refusal_then_a_good_password(self):
        dialog = one_window()
        self.assertIsNotNone(dialog, "no password dialog")
        self.type_fields("abc", "abc")
        # The refusal replaces the dialog; closing it brings a fresh, empty dialog.
        self.assertTrue(wait_until(lambda: dialog not in windows()))
        self.assertIsNotNone(one_window(), "no refusal alert")
        self.assertFalse(os.path.exists(RECORD))
        xdo("key", "Return")
        self.assertIsNotNone(one_window(), "no second dialog")
        self.type_fields("right-pass", "right-pass")
        self.assertTrue(wait_until(lambda: os.path.exists(RECORD)))
        self.assertEqual(os.stat(RECORD).st_mode & 0o777, 0o600)
        self.assertTrue(wait_until(settings_shown), windows())
        self.assertIsNone(self.agent.poll())

    def test_triggers_that_cannot_lock_open_no_second_dialog(self):
        self.assertIsNotNone(one_window(), "no password dialog")
        # The lock hot key, through the X server, while the first dialog waits.
        for _ in range(3):
            xdo("key", "ctrl+alt+l")
        self.assertTrue(wait_until(lambda: hot_key_lines() == 3), hot_key_lines())
        time.sleep(0.5)  # a second dialog would be mapping now; its absence is the test
        self.assertEqual(len(windows()), 1, windows())
        self.assertIsNotNone(one_window())
        self.type_fields("right-pass", "right-pass")
        self.assertTrue(wait_until(lambda: os.path.exists(RECORD)))
        self.assertTrue(wait_until(settings_shown), windows())

    def test_cancel_without_a_password_ends_the_agent(self):
        self.assertIsNotNone(one_window(), "no password dialog")
        xdo("key", "Escape")
        self.assertEqual(self.agent.wait(15), 0)
        self.assertFalse(os.path.exists(RECORD))


if __name__ == "__main__":
    unittest.main(verbosity=2)
