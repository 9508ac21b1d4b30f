#!/usr/bin/env python3
"""The agent in a Wayland session, on a real compositor (headless sway). Without an X server
it runs as the compositor's client, touches no X, and says once in the log which session it
found and each service this desktop does not offer. With XWayland beside the compositor it
still prefers X11, where its services work."""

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
UNOFFERED = ["맨 앞 앱 확인", "입력 잡기", "잠금 창 가림 감시"]
# This bus has no desktop portal, so no global shortcuts either.
NO_HOT_KEYS = ("쓸 수 없음: 전역 단축키 (데스크톱 포털에 전역 단축키"
               "(org.freedesktop.portal.GlobalShortcuts)가 없음: 데스크톱의 키보드 설정에서 "
               "명령에 단축키를 지정해야 함)")
# The compositor's own protocols, X or not.
CORNER = "사용: 핫 코너의 포인터 위치 (wlr-layer-shell 표면)"
IDLE = "사용: 유휴 시간 (org_kde_kwin_idle)"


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
        self.assertEqual(lines.count("데스크톱 세션: Wayland (X 서버 없음)"), 1, lines)
        for service in UNOFFERED:
            self.assertEqual(lines.count(f"쓸 수 없음: {service} (X 서버 없음)"), 1, lines)
        self.assertEqual(lines.count(NO_HOT_KEYS), 1, lines)
        self.assertEqual(len([l for l in lines if l.startswith("쓸 수 없음")]),
                         len(UNOFFERED) + 1, lines)
        self.assertEqual(lines.count(CORNER), 1, lines)
        self.assertEqual(lines.count(IDLE), 1, lines)
        self.assertFalse([l for l in lines if l.startswith("단축키 등록 실패")], lines)
        self.stop(agent)

    def test_with_xwayland_the_agent_stays_an_x_client(self):
        xvfb = OwnXvfb()
        self.procs.append(xvfb.process)
        env = self.environ(DISPLAY=xvfb.display)
        agent = self.start(env)
        self.assertEqual(qt_platforms(agent.pid), {"libqxcb"})
        lines = log_lines()
        self.assertIn("데스크톱 세션: Wayland (XWayland로 X11 사용)", lines)
        self.assertFalse([l for l in lines if l.startswith("쓸 수 없음")], lines)
        self.assertEqual(lines.count(CORNER), 1, lines)
        # The hot key is the X server's: it fires.
        time.sleep(0.5)  # the hot keys follow the start line
        subprocess.run(["xdotool", "key", "ctrl+alt+l"], env=env, check=True)
        self.assertTrue(wait_until(lambda: "잠금 원인: 단축키" in log_lines(), 10), log_lines())
        self.stop(agent)


if __name__ == "__main__":
    unittest.main(verbosity=2)
