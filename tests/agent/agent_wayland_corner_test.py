#!/usr/bin/env python3
"""The hot corner on a Wayland compositor with the layer shell (headless sway): the agent
keeps a small surface of its own in the chosen corner of each output, and the pointer
resting there locks while passing through or resting elsewhere does not. The pointer is a
virtual device of the test's, moved as a mouse moves it."""

import os
import subprocess
import time
import unittest

from harness import PrivateBus, wait_until, write_password_record, write_settings
from headless_sway import HeadlessSway
from virtual_pointer import VirtualPointer

BIN = os.environ["BRELWICK_BIN"]
LOG = os.path.join(os.environ["XDG_STATE_HOME"], "brelwick", "brelwick.log")
USES = "사용: 핫 코너의 포인터 위치 (wlr-layer-shell 표면)"
REASON = "잠금 원인: 핫 코너"
TOP_RIGHT = 2


def log_lines():
    try:
        with open(LOG, encoding="utf-8") as f:
            return [line.rstrip("\n")[21:] for line in f]
    except FileNotFoundError:
        return []


class WaylandHotCorner(unittest.TestCase):
    def setUp(self):
        if os.path.exists(LOG):
            os.remove(LOG)
        self.agent = None
        self.sway = HeadlessSway()
        self.addCleanup(self.sway.close)
        self.bus = PrivateBus()
        self.addCleanup(self.bus.close)
        # The seat has a pointer only while a pointing device is there.
        self.pointer = VirtualPointer(self.sway.display)
        self.addCleanup(self.pointer.close)
        write_password_record()
        write_settings({"hotCorner": TOP_RIGHT, "idleMinutes": 0})

    def tearDown(self):
        if self.agent and self.agent.poll() is None:
            self.agent.kill()
        if self.agent:
            self.agent.wait()

    def start_agent(self):
        env = self.bus.environ(XDG_SESSION_TYPE="wayland", WAYLAND_DISPLAY=self.sway.display,
                               QT_LOGGING_RULES="brelwick.*.info=false")
        for name in ("QT_QPA_PLATFORM", "DISPLAY"):
            env.pop(name, None)
        self.agent = subprocess.Popen([BIN, "agent", "--login-item"], env=env,
                                      stdout=subprocess.DEVNULL)
        self.assertTrue(wait_until(lambda: any(l.startswith("시작") for l in log_lines())),
                        log_lines())
        self.assertEqual(log_lines().count(USES), 1, log_lines())
        # The corner's surface follows the first check, a quarter second after the start.
        time.sleep(1.0)

    def layout(self):
        rects = [o["rect"] for o in self.sway.msg("-t", "get_outputs") if o["active"]]
        return (max(r["x"] + r["width"] for r in rects), max(r["y"] + r["height"] for r in rects),
                rects)

    def move(self, x, y):
        width, height, _ = self.layout()
        self.pointer.move_to(x, y, width, height)

    def test_resting_in_the_corner_locks_passing_through_or_elsewhere_does_not(self):
        self.start_agent()
        self.move(640, 400)
        self.move(1279, 0)
        time.sleep(0.1)
        self.move(1100, 3)  # along the top edge, out of the corner
        time.sleep(0.3)
        self.move(1279, 200)  # along the right edge
        time.sleep(1.2)
        self.assertNotIn(REASON, log_lines())
        self.move(1279, 0)
        self.assertTrue(wait_until(lambda: REASON in log_lines(), 5), log_lines())
        self.assertIsNone(self.agent.poll(), "the agent ended")

    def test_an_output_added_while_running_gets_its_own_corner(self):
        self.start_agent()
        self.sway.msg("create_output")
        self.assertTrue(wait_until(lambda: len(self.layout()[2]) == 2, 5))
        time.sleep(1.0)
        width, _, rects = self.layout()
        second = max(rects, key=lambda r: r["x"])
        self.move(640, 400)
        self.move(second["x"] + second["width"] - 1, second["y"])
        self.assertTrue(wait_until(lambda: REASON in log_lines(), 5), log_lines())


if __name__ == "__main__":
    unittest.main(verbosity=2)
