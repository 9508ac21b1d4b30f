#!/usr/bin/env python3
"""The first start without a password, against the real dialog on Xvfb: a refused entry
shows the refusal and asks again; a good one is stored and the settings window follows;
the lock hot key pressed meanwhile opens no second dialog; cancelling without any password
ends the agent."""

import base64
import json
import os
import re
import subprocess
import time
import unittest

BIN = os.environ["BRELWICK_BIN"]
SOURCE = os.environ["BRELWICK_SOURCE_DIR"]
RECORD = os.path.join(os.environ["XDG_DATA_HOME"], "brelwick", "password.json")
LOG = os.path.join(os.environ["XDG_STATE_HOME"], "brelwick", "brelwick.log")
CONFIG = os.path.join(os.environ["XDG_CONFIG_HOME"], "brelwick")
# The lock shortcut ⌃⌥L: key code and modifier mask as stored.
LOCK_KEY = base64.b64encode(b'{"keyCode":37,"mods":6144}').decode()


def wait_until(condition, seconds=15.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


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
    return (520, 600) in windows().values()


def one_window():
    """The single window up (the dialog or an alert), focused for typing."""
    if not wait_until(lambda: len(windows()) == 1):
        return None
    wid = next(iter(windows()))
    xdo("windowfocus", "--sync", wid)
    return wid


class FirstStart(unittest.TestCase):
    def setUp(self):
        daemon = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + SOURCE + "/tests/dbus/session.conf",
             "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = daemon.stdout.readline().strip()
        daemon.stdout.close()
        self.daemon = daemon
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address,
                   DBUS_SYSTEM_BUS_ADDRESS=address, QT_QPA_PLATFORM="xcb")
        for path in (RECORD, LOG):
            if os.path.exists(path):
                os.remove(path)
        os.makedirs(CONFIG, exist_ok=True)
        with open(os.path.join(CONFIG, "defaults.json"), "w", encoding="utf-8") as f:
            json.dump({"lockKey": {"$data": LOCK_KEY}, "idleMinutes": 0}, f)
        self.agent = subprocess.Popen([BIN], env=env)

    def tearDown(self):
        for proc in (self.agent, self.daemon):
            if proc.poll() is None:
                proc.kill()
            proc.wait()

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
