#!/usr/bin/env python3
"""The agent in a Wayland session, on a real compositor (headless sway). Without an X server
it runs as the compositor's client, touches no X, and says once in the log which session it
found and each service this desktop does not offer. With XWayland beside the compositor it
is still the compositor's client: as an X client it could hold nothing outside its own
windows."""

import os
import subprocess
import time
import unittest

from harness import log_lines, OwnXvfb, PrivateBus, shortcut, wait_until, write_password_record, \
    write_settings
from headless_sway import HeadlessSway

BIN = os.environ["BRELWICK_BIN"]
LOG = os.path.join(os.environ["XDG_STATE_HOME"], "brelwick", "brelwick.log")
CONTROL, OPTION = 0x1000, 0x800
KEY_L = 37
# Input and stacking are the lock cover's on Wayland: not missed.
UNOFFERED = ["맨 앞 앱 확인"]
# This bus has no desktop portal, so no global shortcuts either.
NO_HOT_KEYS = ("쓸 수 없음: 전역 단축키 (데스크톱 포털에 전역 단축키"
               "(org.freedesktop.portal.GlobalShortcuts)가 없음: 데스크톱의 키보드 설정에서 "
               "명령에 단축키를 지정해야 함)")
# The compositor's own protocols, X or not.
CORNER = "사용: 핫 코너의 포인터 위치 (wlr-layer-shell 표면)"
IDLE = "사용: 유휴 시간 (org_kde_kwin_idle)"
COVER = ("사용: 잠금 덮개 (맨 위 오버레이, 다른 앱의 입력을 막음: "
         "wlr-layer-shell, wlr-input-inhibitor)")


def qt_platforms(pid):
    with open(f"/proc/{pid}/maps", encoding="utf-8") as f:
        maps = f.read()
    return {name for name in ("libqwayland", "libqxcb", "libqoffscreen") if name in maps}


class WaylandSession(unittest.TestCase):
    def setUp(self):
        self.procs = []
        if os.path.exists(LOG):
            os.remove(LOG)
        self.sway = HeadlessSway()
        self.bus = PrivateBus()
        write_password_record()
        # Every service the agent would ask the desktop for is wanted.
        write_settings({"idleMinutes": 1, "hotCorner": 2,
                        "lockKey": shortcut(KEY_L, CONTROL | OPTION),
                        "awakeKey": shortcut(0, CONTROL | OPTION)})

    def tearDown(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        self.bus.close()
        self.sway.close()

    def environ(self, **extra):
        env = self.bus.environ(XDG_SESSION_TYPE="wayland", WAYLAND_DISPLAY=self.sway.display,
                               QT_LOGGING_RULES="brelwick.*.info=false", **extra)
        for name in ("QT_QPA_PLATFORM", "DISPLAY"):
            if name not in extra:
                env.pop(name, None)
        return env

    def start(self, env):
        agent = subprocess.Popen([BIN, "agent", "--login-item"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.procs.append(agent)
        started = wait_until(lambda: any(l.startswith("시작") for l in log_lines()))
        if not started:
            agent.kill()
            self.fail(agent.communicate()[1])
        return agent

    def stop(self, agent):
        agent.terminate()
        self.assertEqual(agent.wait(timeout=10), 0)
        agent.stderr.close()

    def test_without_an_x_server_the_missing_services_are_said_once_each(self):
        agent = self.start(self.environ())
        self.assertEqual(qt_platforms(agent.pid), {"libqwayland"})
        time.sleep(2)  # past the hot keys' registration and the first trigger checks
        self.assertIsNone(agent.poll(), "the agent ended")
        lines = log_lines()
        self.assertEqual(lines.count("데스크톱 세션: Wayland"), 1, lines)
        for service in UNOFFERED:
            self.assertEqual(
                lines.count(f"쓸 수 없음: {service} (Wayland에서는 앱에 허용되지 않음)"), 1, lines)
        self.assertEqual(lines.count(NO_HOT_KEYS), 1, lines)
        self.assertEqual(len([l for l in lines if l.startswith("쓸 수 없음")]),
                         len(UNOFFERED) + 1, lines)
        self.assertEqual(lines.count(CORNER), 1, lines)
        self.assertEqual(lines.count(IDLE), 1, lines)
        self.assertEqual(lines.count(COVER), 1, lines)
        self.assertFalse([l for l in lines if l.startswith("단축키 등록 실패")], lines)
        self.stop(agent)

    def test_beside_xwayland_the_agent_is_still_the_compositors_client(self):
        xvfb = OwnXvfb()
        self.procs.append(xvfb.process)
        env = self.environ(DISPLAY=xvfb.display)
        agent = self.start(env)
        self.assertEqual(qt_platforms(agent.pid), {"libqwayland"})
        lines = log_lines()
        self.assertEqual(lines.count("데스크톱 세션: Wayland"), 1, lines)
        self.assertEqual(lines.count(COVER), 1, lines)
        self.assertEqual(lines.count(CORNER), 1, lines)
        self.stop(agent)


if __name__ == "__main__":
    unittest.main(verbosity=2)
