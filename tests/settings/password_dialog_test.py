#!/usr/bin/env python3
"""The first start without a password, against the real dialog on Xvfb: a refused entry
shows the refusal and asks again; a good one is stored and the settings window follows;
cancelling without any password ends the agent."""

import os
import re
import subprocess
import time
import unittest

BIN = os.environ["BRELWICK_BIN"]
SOURCE = os.environ["BRELWICK_SOURCE_DIR"]
RECORD = os.path.join(os.environ["XDG_DATA_HOME"], "brelwick", "password.json")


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
        if os.path.exists(RECORD):
            os.remove(RECORD)
        daemon = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + SOURCE + "/tests/dbus/session.conf",
             "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = daemon.stdout.readline().strip()
        daemon.stdout.close()
        self.daemon = daemon
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address,
                   DBUS_SYSTEM_BUS_ADDRESS=address, QT_QPA_PLATFORM="xcb")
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

    def test_cancel_without_a_password_ends_the_agent(self):
        self.assertIsNotNone(one_window(), "no password dialog")
        xdo("key", "Escape")
        self.assertEqual(self.agent.wait(15), 0)
        self.assertFalse(os.path.exists(RECORD))


if __name__ == "__main__":
    unittest.main(verbosity=2)
