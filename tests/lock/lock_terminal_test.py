#!/usr/bin/env python3
"""The terminal test lock against a real X server: grabs, stacking, screens, the
password cycle typed with xdotool, SIGTERM and the self-lifting --dev lock."""

import os
import pty
import signal
import subprocess
import time
import unittest

BIN = os.environ["BRELWICK_BIN"]
XPROBE = os.environ["XPROBE"]
PASSWORD = "right-pass"


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def probe(*args):
    return run(XPROBE, *args).split()


def set_password(password):
    """Stores the password through the real binary's terminal dialogue."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(BIN, [BIN, "set-password"])
    seen = b""

    def answer(prompt):
        nonlocal seen
        while prompt.encode() not in seen:
            seen += os.read(fd, 1024)
        os.write(fd, password.encode() + b"\n")

    answer("새 비밀번호")
    answer("한 번 더")
    try:
        while os.read(fd, 1024):
            pass
    except OSError:
        pass
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    assert os.waitstatus_to_exitcode(status) == 0, seen.decode(errors="replace")


def wait_until(condition, seconds=10.0):
    """Waits for a state of the X server that the lock brings about asynchronously."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def keyboard_held():
    return probe("grab-keyboard") == ["AlreadyGrabbed"]


def type_and_return(text):
    run("xdotool", "type", "--delay", "15", text)
    run("xdotool", "key", "Return")


class TerminalLock(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        set_password(PASSWORD)

    def setUp(self):
        self.proc = None
        self.monitors = []

    def tearDown(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for name in self.monitors:
            subprocess.run(["xrandr", "--delmonitor", name], capture_output=True)

    def start(self, *args):
        self.proc = subprocess.Popen([BIN, "lock", *args])
        self.assertTrue(wait_until(keyboard_held), "the lock never grabbed the keyboard")
        self.assertTrue(wait_until(lambda: len(probe("lock-windows")) >= 1))

    def finish(self, seconds=15):
        return self.proc.wait(timeout=seconds)

    def test_other_clients_can_neither_grab_nor_stay_above(self):
        self.start("--dev", "30")
        self.assertEqual(probe("grab-keyboard"), ["AlreadyGrabbed"])
        self.assertEqual(probe("grab-pointer"), ["AlreadyGrabbed"])
        self.assertEqual(probe("raise-over", "3"), ["covered"])
        self.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.finish(), 0)
        self.assertEqual(probe("grab-keyboard"), ["Success"])

    def test_wrong_passwords_back_off_and_the_right_one_lifts_a_fresh_lock(self):
        self.start()
        for attempt in range(5):
            type_and_return(f"wrong{attempt}")
        # The sixth entry, the right one, falls into the back-off and is refused.
        type_and_return(PASSWORD)
        time.sleep(1.0)  # give a wrongly accepted password the time to end the process
        self.assertIsNone(self.proc.poll())
        self.assertTrue(keyboard_held())
        self.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.finish(), 0)

        self.start()
        type_and_return(PASSWORD)
        self.assertEqual(self.finish(), 0)
        self.assertFalse(keyboard_held())
        self.assertEqual(probe("lock-windows"), [])

    def test_dev_timeout_lifts_the_lock_by_itself(self):
        self.start("--dev", "1")
        self.assertEqual(self.finish(), 0)
        self.assertFalse(keyboard_held())
        self.assertEqual(probe("lock-windows"), [])

    def test_every_monitor_is_covered_and_changes_rebuild_the_windows(self):
        # The left monitor takes Xvfb's output, so its whole-screen monitor goes away.
        self.monitors = ["right", "left"]
        run("xrandr", "--setmonitor", "left", "960/254x1080/286+0+0", "screen")
        run("xrandr", "--setmonitor", "right", "960/254x1080/286+960+0", "none")
        both = ["960x1080+0+0", "960x1080+960+0"]
        self.start("--dev", "60")
        self.assertTrue(wait_until(lambda: sorted(probe("lock-windows")) == both))

        run("xrandr", "--delmonitor", "right")
        self.assertTrue(wait_until(lambda: probe("lock-windows") == ["960x1080+0+0"]))
        self.assertTrue(keyboard_held())

        run("xrandr", "--setmonitor", "right", "960/254x1080/286+960+0", "none")
        self.assertTrue(wait_until(lambda: sorted(probe("lock-windows")) == both))
        self.assertTrue(keyboard_held())

        # Typed text survives a rebuild: half the password before it, half after.
        run("xdotool", "type", "--delay", "15", PASSWORD[:4])
        run("xrandr", "--delmonitor", "right")
        self.assertTrue(wait_until(lambda: probe("lock-windows") == ["960x1080+0+0"]))
        type_and_return(PASSWORD[4:])
        self.assertEqual(self.finish(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
