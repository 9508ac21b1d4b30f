#!/usr/bin/env python3
"""The agent's hot keys on Wayland (headless sway, no X server): where the desktop portal has
global shortcuts, the agent binds its two with the user's combinations as preferred triggers
and locks when the portal reports the lock shortcut; where it has none, the log says once
that the hot keys are off and why. The portal is a mock of its published interface, since
the portal of this system predates global shortcuts."""

import os
import subprocess
import sys
import time
import unittest

import dbus

from harness import (log_lines, PrivateBus, shortcut as stored, source_dir, wait_until,
                     write_password_record, write_settings)
from headless_sway import HeadlessSway

BIN = os.environ["BRELWICK_BIN"]
LOG = os.path.join(os.environ["XDG_STATE_HOME"], "brelwick", "brelwick.log")
PORTAL = "org.freedesktop.portal.Desktop"
REASON = "잠금 원인: 단축키"
SERVICE = "전역 단축키"
CONTROL, OPTION, SHIFT, SUPER = 0x1000, 0x800, 0x200, 0x100
KEY_L, KEY_K, KEY_MINUS, KEY_F5 = 37, 40, 27, 96


class WaylandHotKeys(unittest.TestCase):
    def setUp(self):
        if os.path.exists(LOG):
            os.remove(LOG)
        self.sway = HeadlessSway()
        self.addCleanup(self.sway.close)
        self.bus = PrivateBus()
        self.addCleanup(self.bus.close)
        self.env = self.bus.environ(XDG_SESSION_TYPE="wayland", WAYLAND_DISPLAY=self.sway.display,
                                    QT_LOGGING_RULES="brelwick.*.info=false")
        for name in ("QT_QPA_PLATFORM", "DISPLAY"):
            self.env.pop(name, None)
        self.connection = dbus.bus.BusConnection(self.bus.address)
        self.addCleanup(self.connection.close)
        write_password_record()

    def start_portal(self):
        env = dict(self.env, PYTHONPATH=os.path.join(source_dir(), "tests", "dbus"))
        portal = subprocess.Popen([sys.executable, "-m", "dbusmock", "--template",
                                   os.path.join(source_dir(), "tests", "dbus",
                                                "global_shortcuts_portal.py")],
                                  env=env, stdout=subprocess.DEVNULL)
        self.addCleanup(portal.wait)
        self.addCleanup(portal.kill)
        self.assertTrue(wait_until(lambda: self.connection.name_has_owner(PORTAL)))
        return dbus.Interface(self.connection.get_object(PORTAL, "/org/freedesktop/portal/desktop"),
                              "org.freedesktop.DBus.Mock")

    def start_agent(self, settings):
        write_settings(dict(settings, idleMinutes=0, hotCorner=0))
        agent = subprocess.Popen([BIN, "agent", "--login-item"], env=self.env,
                                 stdout=subprocess.DEVNULL)
        self.addCleanup(agent.wait)
        self.addCleanup(agent.kill)
        self.assertTrue(wait_until(lambda: any(l.startswith("시작") for l in log_lines())),
                        log_lines())
        return agent

    def bound(self, mock):
        return {str(i): (str(p["description"]), str(p["preferred_trigger"]))
                for i, p in mock.Bound()}

    def test_the_portal_binds_both_shortcuts_as_the_user_set_them_and_its_press_locks(self):
        mock = self.start_portal()
        agent = self.start_agent({"lockKey": stored(KEY_L, CONTROL | OPTION),
                                  "awakeKey": stored(KEY_K, CONTROL | SUPER)})
        self.assertTrue(wait_until(lambda: len(mock.Bound()) == 2, 10), log_lines())
        self.assertEqual(self.bound(mock), {"lock": ("잠긴 척하기", "CTRL+ALT+l"),
                                            "awake-toggle": ("깨어 있기 켜기/끄기",
                                                             "CTRL+LOGO+k")})
        self.assertEqual([l for l in log_lines() if SERVICE in l],
                         [f"사용: {SERVICE} (전역 단축키 포털 1판)"])
        self.assertNotIn(REASON, log_lines())
        mock.Activate("lock")
        self.assertTrue(wait_until(lambda: REASON in log_lines(), 10), log_lines())
        self.assertIsNone(agent.poll(), "the agent ended")
        # One session, bound once: a portal asks the user on each binding.
        self.assertEqual(len(mock.Sessions()), 1)

    def test_triggers_name_keys_in_the_portals_trigger_syntax(self):
        mock = self.start_portal()
        self.start_agent({"lockKey": stored(KEY_MINUS, SHIFT | SUPER),
                          "awakeKey": stored(KEY_F5, 0)})
        self.assertTrue(wait_until(lambda: len(mock.Bound()) == 2, 10), log_lines())
        self.assertEqual({i: t for i, (_, t) in self.bound(mock).items()},
                         {"lock": "SHIFT+LOGO+minus", "awake-toggle": "F5"})

    def test_without_the_portal_the_hot_keys_are_off_and_said_once(self):
        agent = self.start_agent({"lockKey": stored(KEY_L, CONTROL | OPTION)})
        time.sleep(1.0)  # past the first registration
        self.assertIsNone(agent.poll(), "the agent ended")
        lines = log_lines()
        self.assertEqual([l for l in lines if SERVICE in l],
                         [f"쓸 수 없음: {SERVICE} (데스크톱 포털에 전역 단축키"
                          "(org.freedesktop.portal.GlobalShortcuts)가 없음: 데스크톱의 키보드 "
                          "설정에서 명령에 단축키를 지정해야 함)"], lines)


if __name__ == "__main__":
    unittest.main(verbosity=2)
