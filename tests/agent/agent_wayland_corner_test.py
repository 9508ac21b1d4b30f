#!/usr/bin/env python3
"""The hot corner on Wayland compositors with the layer shell (headless sway and KWin): the
agent keeps a small surface of its own in the chosen corner of each output, and the pointer
resting there locks while passing through or resting elsewhere does not. The pointer is a
device of the test's, moved as a mouse moves it. GNOME's compositor has no layer shell: the
log says the corner is off there, and why."""

import os
import subprocess
import time
import unittest

from harness import log_lines, PrivateBus, wait_until, write_password_record, write_settings
from headless_kwin import HeadlessKWin
from headless_mutter import HeadlessMutter
from headless_sway import HeadlessSway
from virtual_pointer import VirtualPointer

BIN = os.environ["BRELWICK_BIN"]
LOG = os.path.join(os.environ["XDG_STATE_HOME"], "brelwick", "brelwick.log")
USES = "사용: 핫 코너의 포인터 위치 (wlr-layer-shell 표면)"
REASON = "잠금 원인: 핫 코너"
TOP_RIGHT = 2
WIDTH, HEIGHT = 1280, 800


class HotCornerCases:
    """The cases, for a compositor that a subclass starts with outputs side by side."""

    def start_compositor(self, outputs):
        raise NotImplementedError

    def setUp(self):
        if os.path.exists(LOG):
            os.remove(LOG)
        self.agent = None
        self.bus = PrivateBus()
        self.addCleanup(self.bus.close)
        write_password_record()
        write_settings({"hotCorner": TOP_RIGHT, "idleMinutes": 0})

    def tearDown(self):
        if self.agent and self.agent.poll() is None:
            self.agent.kill()
        if self.agent:
            self.agent.wait()

    def connect_pointer(self):
        # The seat has a pointer only while a pointing device is there.
        self.pointer = VirtualPointer(self.display)
        self.addCleanup(self.pointer.close)

    def start_agent(self):
        env = self.bus.environ(XDG_SESSION_TYPE="wayland", WAYLAND_DISPLAY=self.display,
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

    def move(self, x, y):
        self.pointer.move_to(x, y, WIDTH * self.outputs, HEIGHT)

    def test_resting_in_the_corner_locks_passing_through_or_elsewhere_does_not(self):
        self.start_compositor(1)
        self.connect_pointer()
        self.start_agent()
        self.move(640, 400)
        self.move(WIDTH - 1, 0)
        time.sleep(0.1)
        self.move(WIDTH - 180, 3)  # along the top edge, out of the corner
        time.sleep(0.3)
        self.move(WIDTH - 1, 200)  # along the right edge
        time.sleep(1.2)
        self.assertNotIn(REASON, log_lines())
        self.move(WIDTH - 1, 0)
        self.assertTrue(wait_until(lambda: REASON in log_lines(), 5), log_lines())
        self.assertIsNone(self.agent.poll(), "the agent ended")


class Sway(HotCornerCases, unittest.TestCase):
    def start_compositor(self, outputs):
        self.sway = HeadlessSway(f"{WIDTH}x{HEIGHT}")
        self.addCleanup(self.sway.close)
        self.display = self.sway.display
        self.outputs = 1
        for _ in range(outputs - 1):
            self.add_output()

    def add_output(self):
        self.sway.msg("create_output")  # to the right of the others
        self.outputs += 1
        self.assertTrue(wait_until(lambda: len(self.sway.msg("-t", "get_outputs")) ==
                                   self.outputs, 5))

    def test_an_output_added_while_running_gets_its_own_corner(self):
        self.start_compositor(1)
        self.connect_pointer()
        self.start_agent()
        self.add_output()
        time.sleep(1.0)
        self.move(640, 400)
        self.move(2 * WIDTH - 1, 0)
        self.assertTrue(wait_until(lambda: REASON in log_lines(), 5), log_lines())


class Kwin(HotCornerCases, unittest.TestCase):
    def start_compositor(self, outputs):
        # KWin adds no output once running: the second is there from the start.
        self.kwin = HeadlessKWin(outputs=outputs, size=(WIDTH, HEIGHT))
        self.addCleanup(self.kwin.close)
        self.display = self.kwin.display
        self.outputs = outputs

    def test_each_output_has_its_own_corner(self):
        self.start_compositor(2)
        self.connect_pointer()
        self.start_agent()
        self.move(640, 400)
        self.move(2 * WIDTH - 1, 0)
        self.assertTrue(wait_until(lambda: REASON in log_lines(), 5), log_lines())


class Gnome(unittest.TestCase):
    def test_without_the_layer_shell_the_corner_is_off_and_said_once(self):
        if os.path.exists(LOG):
            os.remove(LOG)
        mutter = HeadlessMutter(size=(WIDTH, HEIGHT))
        self.addCleanup(mutter.close)
        bus = PrivateBus()
        self.addCleanup(bus.close)
        write_password_record()
        write_settings({"hotCorner": TOP_RIGHT, "idleMinutes": 0})
        env = bus.environ(XDG_SESSION_TYPE="wayland", WAYLAND_DISPLAY=mutter.display,
                          QT_LOGGING_RULES="brelwick.*.info=false")
        for name in ("QT_QPA_PLATFORM", "DISPLAY"):
            env.pop(name, None)
        agent = subprocess.Popen([BIN, "agent", "--login-item"], env=env,
                                 stdout=subprocess.DEVNULL)
        self.addCleanup(agent.wait)
        self.addCleanup(agent.kill)
        self.assertTrue(wait_until(lambda: any(l.startswith("시작") for l in log_lines())),
                        log_lines())
        time.sleep(1.0)  # past the first checks
        self.assertIsNone(agent.poll(), "the agent ended")
        lines = log_lines()
        self.assertEqual([l for l in lines if "핫 코너의 포인터 위치" in l],
                         ["쓸 수 없음: 핫 코너의 포인터 위치 "
                          "(컴포지터가 레이어 셸(wlr-layer-shell)을 제공하지 않음)"], lines)


if __name__ == "__main__":
    unittest.main(verbosity=2)
