#!/usr/bin/env python3
"""Idle time on real Wayland compositors. The probe's cases run inside each compositor's
session; the agent then picks the backend the compositor offers, names it once in the log,
and locks after the idle time. sway 1.7 offers KDE's idle protocol, KWin that and
ext-idle-notify-v1, headless Mutter only its idle monitor on the session bus."""

import os
import subprocess
import sys
import unittest

from harness import (log_lines, OwnXvfb, PrivateBus, wait_until, write_password_record,
                     write_settings)
from headless_kwin import HeadlessKWin
from headless_mutter import HeadlessMutter
from headless_sway import HeadlessSway

BIN = os.environ["BRELWICK_BIN"]
PROBE = os.environ["BRELWICK_IDLE_PROBE"]
LOG = os.path.join(os.environ["XDG_STATE_HOME"], "brelwick", "brelwick.log")
IDLE_LOCK = "잠금 원인: 자리 비움 60초 (설정 1분)"


class Compositor(unittest.TestCase):
    """What the two compositors' cases share: a bus, the probe and the agent."""

    def setUp(self):
        self.procs = []
        if os.path.exists(LOG):
            os.remove(LOG)
        self.bus = PrivateBus()
        self.addCleanup(self.bus.close)

    def tearDown(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.kill()
            proc.wait()

    def environ(self, display, **extra):
        env = self.bus.environ(XDG_SESSION_TYPE="wayland", WAYLAND_DISPLAY=display,
                               QT_LOGGING_RULES="brelwick.*.info=false", **extra)
        for name in ("QT_QPA_PLATFORM", "DISPLAY"):
            if name not in extra:
                env.pop(name, None)
        return env

    def probe(self, env, cases):
        # Our own connection does not need Qt on Wayland.
        run = subprocess.run([PROBE, f"--gtest_filter={cases}"],
                             env=dict(env, QT_QPA_PLATFORM="offscreen"),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             timeout=120)
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertNotIn("0 tests", run.stdout)

    def start_agent(self, env):
        write_password_record()
        write_settings({"idleMinutes": 1, "sound": False})
        agent = subprocess.Popen([BIN, "agent", "--login-item"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(agent)
        self.assertTrue(wait_until(lambda: any(l.startswith("시작") for l in log_lines())),
                        log_lines())
        return agent

    def assert_idle_backend(self, backend):
        lines = log_lines()
        self.assertEqual([l for l in lines if "유휴 시간" in l], [f"사용: 유휴 시간 ({backend})"],
                         lines)

    def assert_idle_lock(self, agent):
        # A minute without input, the shortest setting; generous for a loaded machine.
        self.assertTrue(wait_until(lambda: IDLE_LOCK in log_lines(), 150), log_lines())
        self.assertIsNone(agent.poll(), "the agent ended")
        self.assertEqual(log_lines().count(IDLE_LOCK), 1, log_lines())


class SwayIdle(Compositor):
    def setUp(self):
        super().setUp()
        self.sway = HeadlessSway()
        self.addCleanup(self.sway.close)

    def sway_environ(self):
        return self.environ(self.sway.display, SWAYSOCK=self.sway.ipc or "")

    def test_the_connection_and_the_kde_protocol_on_sway(self):
        self.probe(self.sway_environ(), "SwayConnection.*:SwayIdle.*")

    def test_the_compositor_going_away_leaves_the_null_behaviour(self):
        self.probe(dict(self.sway_environ(),
                        BRELWICK_COMPOSITOR_PID=str(self.sway.process.pid)), "SwayGone.*")

    def test_the_agent_uses_the_kde_protocol_and_locks_when_idle(self):
        agent = self.start_agent(self.sway_environ())
        self.assert_idle_backend("org_kde_kwin_idle")
        self.assert_idle_lock(agent)

    def test_the_agent_outlives_the_compositor_and_says_so_once(self):
        # Qt runs on the X server here (the user chose xcb), so only our own connection sees
        # the compositor go; as the compositor's client Qt would end with it.
        xvfb = OwnXvfb()
        self.procs.append(xvfb.process)
        agent = self.start_agent(dict(self.sway_environ(), DISPLAY=xvfb.display,
                                      QT_QPA_PLATFORM="xcb"))
        self.assert_idle_backend("org_kde_kwin_idle")
        self.sway.process.kill()
        gone = "Wayland 컴포지터와의 연결이 끊김: 컴포지터에 기대던 기능을 멈춰요"
        self.assertTrue(wait_until(lambda: gone in log_lines()), log_lines())
        self.assertIsNone(agent.poll(), "the agent ended")
        agent.terminate()
        self.assertEqual(agent.wait(timeout=10), 0)
        self.assertEqual(log_lines().count(gone), 1, log_lines())


class KWinIdle(Compositor):
    def setUp(self):
        super().setUp()
        self.kwin = HeadlessKWin(self.bus.environ())
        self.addCleanup(self.kwin.close)

    def test_the_standard_protocol_on_kwin(self):
        self.probe(self.environ(self.kwin.display), "KWinIdle.*")

    def test_the_agent_uses_the_standard_protocol_and_locks_when_idle(self):
        agent = self.start_agent(self.environ(self.kwin.display))
        self.assert_idle_backend("ext_idle_notifier_v1")
        self.assert_idle_lock(agent)


class MutterIdle(Compositor):
    def setUp(self):
        super().setUp()
        self.mutter = HeadlessMutter(self.bus.environ())
        self.addCleanup(self.mutter.close)

    def test_the_idle_monitor_of_mutter(self):
        self.probe(self.environ(self.mutter.display), "MutterIdle.*")

    def test_the_agent_uses_the_idle_monitor_and_locks_when_idle(self):
        agent = self.start_agent(self.environ(self.mutter.display))
        self.assert_idle_backend("org.gnome.Mutter.IdleMonitor")
        self.assert_idle_lock(agent)

    def test_under_xwayland_the_compositor_counts_not_the_x_server(self):
        xvfb = OwnXvfb()
        self.procs.append(xvfb.process)
        self.start_agent(self.environ(self.mutter.display, DISPLAY=xvfb.display))
        self.assertIn("데스크톱 세션: Wayland", log_lines())
        self.assert_idle_backend("org.gnome.Mutter.IdleMonitor")


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
