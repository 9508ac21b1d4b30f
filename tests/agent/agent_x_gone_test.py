#!/usr/bin/env python3
"""The agent without an X server. One that goes away under it, with the agent idle or
holding a lock: the agent ends by itself, promptly, without a crash signal, saying so in one
line (the test starts its own Xvfb to kill, never the display the other tests share). None
at all, as in a Wayland session without XWayland: the agent runs, says once that it has no
global hot keys, and logs no refusal."""

import os
import signal
import subprocess
import tempfile
import time
import unittest

from harness import (log_lines, OwnXvfb, PrivateBus, shortcut, wait_until, write_password_record,
                     write_settings)

BIN = os.environ["BRELWICK_BIN"]
CONTROL, OPTION = 0x1000, 0x800
KEY_L = 37


def cpu_ms(pid):
    with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


class XServerGone(unittest.TestCase):
    def setUp(self):
        self.procs = []
        self.work = tempfile.TemporaryDirectory(prefix="brelwick-xgone.")
        self.xvfb = OwnXvfb()
        self.procs.append(self.xvfb.process)
        self.bus = PrivateBus()
        self.env = self.bus.environ(DISPLAY=self.xvfb.display, QT_QPA_PLATFORM="xcb")
        log = os.path.join(os.environ["XDG_STATE_HOME"], "brelwick", "brelwick.log")
        if os.path.exists(log):
            os.remove(log)
        write_password_record()

    def tearDown(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        self.bus.close()
        self.work.cleanup()

    def end_of_x(self, locked):
        # With a corner set the agent also watches the pointer's motion.
        write_settings({"idleMinutes": 0, "hotCorner": 1,
                        "lockKey": shortcut(KEY_L, CONTROL | OPTION)})
        agent = subprocess.Popen([BIN, "agent", "--login-item"],
                                 env=dict(self.env, QT_LOGGING_RULES="brelwick.*.info=false"),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.procs.append(agent)
        self.assertTrue(wait_until(lambda: any(l.startswith("시작") for l in log_lines())))
        if locked:
            time.sleep(0.5)  # the hot keys follow the start line
            subprocess.run(["xdotool", "key", "ctrl+alt+l"], env=self.env, check=True)
            self.assertTrue(wait_until(lambda: "잠금" in log_lines(), 10))
            time.sleep(0.5)
        before = cpu_ms(agent.pid)
        self.xvfb.process.send_signal(signal.SIGKILL)
        self.xvfb.process.wait()
        try:
            status = agent.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail(f"still running 10 s after the X server went, "
                      f"{cpu_ms(agent.pid) - before:.0f} ms CPU meanwhile")
        errors = [l for l in agent.stderr.read().splitlines() if l.strip()]
        agent.stderr.close()
        # A crash or an abort ends the process by a signal: a negative status here.
        self.assertGreaterEqual(status, 0, "\n".join(errors))
        self.assertNotEqual(status, 0, "an X server lost is not a normal end")
        self.assertEqual(len(errors), 1, "\n".join(errors))
        self.assertIn("X", errors[0])

    def test_an_idle_agent(self):
        self.end_of_x(locked=False)

    def test_an_agent_holding_a_lock(self):
        self.end_of_x(locked=True)

    def test_no_x_server_at_all(self):
        write_settings({"idleMinutes": 1, "hotCorner": 2,
                        "lockKey": shortcut(KEY_L, CONTROL | OPTION),
                        "awakeKey": shortcut(0, CONTROL | OPTION)})
        env = dict(self.env, QT_QPA_PLATFORM="offscreen",
                   QT_LOGGING_RULES="brelwick.*.info=false")
        del env["DISPLAY"]
        agent = subprocess.Popen([BIN, "agent", "--login-item"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.procs.append(agent)
        self.assertTrue(wait_until(lambda: any(l.startswith("시작") for l in log_lines())))
        time.sleep(6)  # past the first idle tick and a few corner checks
        self.assertIsNone(agent.poll(), "the agent ended")
        agent.terminate()
        self.assertEqual(agent.wait(timeout=10), 0)
        said = [l for l in agent.stderr.read().splitlines() if "hot key" in l]
        agent.stderr.close()
        self.assertEqual(len(said), 1, said)
        lines = log_lines()
        self.assertFalse([l for l in lines if l.startswith("단축키 등록 실패")])
        # The log says once that there is no desktop, and what that leaves out.
        self.assertEqual(lines.count("데스크톱 세션: 없음 (Qt 플랫폼 offscreen)"), 1, lines)
        self.assertEqual(lines.count("쓸 수 없음: 전역 단축키 (데스크톱 없음)"), 1, lines)
        self.assertEqual(len([l for l in lines if l.startswith("쓸 수 없음")]), 6, lines)

if __name__ == "__main__":
    unittest.main(verbosity=2)
