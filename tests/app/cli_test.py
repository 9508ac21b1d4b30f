"""The real binary from the outside: terminal modes, the single agent, SIGTERM."""
import fcntl
import os
import signal
import subprocess
import sys
import time
import unittest

from harness import password_record_path, set_password_on_tty

BIN = os.environ["BRELWICK_BIN"]
HOME = os.environ["HOME"]
DATA = os.path.join(os.environ["XDG_DATA_HOME"], "brelwick")
USAGE = "사용법: Brelwick [agent] | set-password | lock [--dev 초]\n"
VERSION = os.environ["BRELWICK_VERSION"]


def run(*args, timeout=20):
    return subprocess.run([BIN, *args], capture_output=True, text=True, timeout=timeout,
                          stdin=subprocess.DEVNULL)


class TerminalModes(unittest.TestCase):
    def test_usage_help_and_version(self):
        help_text = run("--help").stdout
        cases = [
            (["preview"], 1, USAGE),
            (["bogus"], 1, USAGE),
            (["Lock"], 1, USAGE),
            (["help"], 1, USAGE),
            (["-help"], 1, USAGE),
            (["--HELP"], 1, USAGE),
            (["-v"], 1, USAGE),
            (["--help"], 0, help_text),
            (["-h"], 0, help_text),
            (["--help", "lock", "--dev", "1"], 0, help_text),
            (["--version"], 0, "brelwick " + VERSION + "\n"),
        ]
        for args, status, out in cases:
            r = run(*args)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (status, out, ""), args)

        # Every mode, preview included, on a line of its own, and nothing of the usage line.
        self.assertNotEqual(help_text, USAGE)
        lines = help_text.splitlines()
        for word in ("agent", "set-password", "lock", "awake", "preview", "--help", "--version"):
            self.assertEqual(sum(1 for l in lines if l.split()[:1] in ([word], [word + ","])), 1,
                             word)
        for option in ("--dev", "--wallpaper", "--name", "--time", "--generic-avatar", "-h",
                       "--agent", "on | off | toggle", "--while PID", "-- 명령"):
            self.assertIn(option, help_text)

    def test_lock_without_password_refuses(self):
        r = run("lock", "--dev", "5")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, "먼저 'Brelwick set-password'로 비밀번호를 정하세요\n")

    def test_set_password_on_a_terminal(self):
        status, out = set_password_on_tty("다른말이", "다른말")
        self.assertEqual(status, 1)
        self.assertIn("두 번 입력한 값이 달라요", out)
        self.assertFalse(os.path.exists(password_record_path()))

        status, out = set_password_on_tty("비밀번호", "비밀번호")
        self.assertEqual(status, 0, out)
        path = password_record_path()
        self.assertIn("저장했어요: " + path, out)
        self.assertNotIn("비밀번호", out.replace("새 비밀번호", ""), "the secret must not echo")
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o600)

    def test_set_password_without_terminal_fails(self):
        r = subprocess.run([BIN, "set-password"], capture_output=True, text=True, timeout=20,
                           stdin=subprocess.DEVNULL, start_new_session=True)
        self.assertEqual((r.returncode, r.stdout), (1, "4자 이상 입력하세요\n"))


def wait_until_held(path, seconds=20):
    """Whether another process holds the flock on path within the time."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            fd = os.open(path, os.O_RDWR)
        except FileNotFoundError:
            time.sleep(0.1)
            continue
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            fcntl.flock(fd, fcntl.LOCK_UN)
        except BlockingIOError:
            return True
        finally:
            os.close(fd)
        time.sleep(0.1)
    return False


class Agent(unittest.TestCase):
    def test_second_start_without_a_session_bus_says_why_and_fails(self):
        agent = subprocess.Popen([BIN], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.assertTrue(wait_until_held(os.path.join(DATA, "agent.lock")))
            env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus")
            second = subprocess.run([BIN, "agent"], capture_output=True, text=True, timeout=20,
                                    stdin=subprocess.DEVNULL, env=env)
            self.assertNotEqual(second.returncode, 0)
            self.assertIn("세션 버스", second.stderr)
            self.assertIsNone(agent.poll(), "the first agent keeps running")
        finally:
            agent.send_signal(signal.SIGTERM)
            agent.wait(timeout=10)

    def test_second_start_exits_at_once_and_sigterm_ends_with_zero(self):
        agent = subprocess.Popen([BIN], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            lock = os.path.join(DATA, "agent.lock")
            deadline = time.time() + 20
            # The lock is taken before the event loop starts; wait until it is held.
            while time.time() < deadline:
                if os.path.exists(lock) and run("agent").returncode == 0 and agent.poll() is None:
                    break
                time.sleep(0.1)
            self.assertEqual(os.stat(lock).st_mode & 0o777, 0o600)
            second = run("agent", timeout=10)
            self.assertEqual(second.returncode, 0)
            self.assertIsNone(agent.poll(), "the first agent keeps running")
            agent.send_signal(signal.SIGTERM)
            self.assertEqual(agent.wait(timeout=10), 0)
            # With the first gone, a new agent holds the lock again.
            third = subprocess.Popen([BIN, "-psn_0_42"])
            time.sleep(1)
            self.assertIsNone(third.poll())
            third.send_signal(signal.SIGTERM)
            self.assertEqual(third.wait(timeout=10), 0)
        finally:
            if agent.poll() is None:
                agent.kill()


if __name__ == "__main__":
    unittest.main(verbosity=2)
