#!/usr/bin/env python3
"""The agent binary on the test's X display and a bus of its own: the lock hot key and the
hot corner raise the lock (the keyboard is then held), a pointer passing through the corner
does not, and a combination another client holds is refused with its log line."""

import os
import subprocess
import time
import unittest

from harness import log_lines, PrivateBus, shortcut, wait_until, write_password_record, write_settings

BIN = os.environ["BRELWICK_BIN"]
XPROBE = os.environ["XPROBE"]
CONTROL, OPTION = 0x1000, 0x800
KEY_L = 37


LOG = os.path.join(os.environ["XDG_STATE_HOME"], "brelwick", "brelwick.log")


def keyboard_held():
    out = subprocess.run([XPROBE, "grab-keyboard"], capture_output=True, text=True).stdout
    return out.strip() == "AlreadyGrabbed"


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


class AgentTriggers(unittest.TestCase):
    def setUp(self):
        if os.path.exists(LOG):
            os.remove(LOG)
        self.bus = PrivateBus()
        self.procs = []
        self.env = self.bus.environ(QT_QPA_PLATFORM="xcb")
        write_password_record()
        xdotool("mousemove", "500", "400")

    def tearDown(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        self.bus.close()
        self.assertTrue(wait_until(lambda: not keyboard_held(), 10))

    def start_agent(self, settings):
        write_settings(settings)
        agent = subprocess.Popen([BIN, "agent", "--login-item"], env=self.env,
                                 stdout=subprocess.DEVNULL)
        self.procs.append(agent)
        self.assertTrue(wait_until(lambda: any(l.startswith("시작") for l in log_lines())))
        return agent

    def test_the_lock_hot_key_locks_from_anywhere_whatever_the_lock_keys(self):
        # To X, NumLock and CapsLock are modifiers like any other: a grab made without them
        # would not see the shortcut while either is on.
        for locks in ((), ("Num_Lock",), ("Caps_Lock",), ("Num_Lock", "Caps_Lock")):
            with self.subTest(locks=locks):
                agent = self.start_agent({"lockKey": shortcut(KEY_L, CONTROL | OPTION),
                                          "idleMinutes": 0})
                time.sleep(0.5)  # the hot keys are registered right after the start line
                for key in locks:
                    xdotool("key", key)
                try:
                    xdotool("key", "ctrl+alt+l")
                    self.assertTrue(wait_until(keyboard_held, 10), "no lock after the hot key")
                    lines = log_lines()
                    self.assertIn("잠금 원인: 단축키", lines)
                    self.assertEqual(lines[lines.index("잠금 원인: 단축키") + 1], "잠금")
                finally:
                    agent.kill()
                    agent.wait()
                    self.assertTrue(wait_until(lambda: not keyboard_held(), 10))
                    for key in locks:
                        xdotool("key", key)  # off again
                    os.remove(LOG)

    def test_the_session_bus_going_away_leaves_the_agent_and_its_lock(self):
        agent = self.start_agent({"lockKey": shortcut(KEY_L, CONTROL | OPTION),
                                  "idleMinutes": 0})
        time.sleep(0.5)
        self.bus.close()
        time.sleep(1.0)
        self.assertIsNone(agent.poll(), "the agent ended with the bus")
        xdotool("key", "ctrl+alt+l")
        self.assertTrue(wait_until(keyboard_held), "no lock after the bus went away")
        self.assertIn("잠금", log_lines())

    def test_a_combination_held_elsewhere_is_refused_and_said(self):
        holder = subprocess.Popen([XPROBE, "hold-key", "30", "ctrl+alt+l"],
                                  stdout=subprocess.PIPE, text=True)
        self.procs.append(holder)
        self.assertEqual(holder.stdout.readline().strip(), "held")
        self.start_agent({"lockKey": shortcut(KEY_L, CONTROL | OPTION), "idleMinutes": 0})
        self.assertTrue(wait_until(lambda: "단축키 등록 실패 1: -9878" in log_lines()),
                        "\n".join(log_lines()))

    def test_the_hot_corner_locks_after_a_rest_but_not_in_passing(self):
        self.start_agent({"hotCorner": 1, "idleMinutes": 0})
        # Relative moves are device motion, as a real mouse makes; the agent watches for
        # that, not for warps. A hand flinging the pointer into the corner stops there
        # against the edges and pushes on a little.
        def into_corner():
            xdotool("mousemove_relative", "--", "-3000", "-3000")
            xdotool("mousemove_relative", "--", "-4", "-3")
        into_corner()
        time.sleep(0.2)
        xdotool("mousemove_relative", "500", "400")
        time.sleep(1.0)
        self.assertFalse(keyboard_held(), "passing through the corner locked")
        into_corner()
        self.assertTrue(wait_until(keyboard_held, 5), "resting in the corner did not lock")
        self.assertIn("잠금 원인: 핫 코너", log_lines())

if __name__ == "__main__":
    unittest.main(verbosity=2)
