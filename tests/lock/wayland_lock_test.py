#!/usr/bin/env python3
"""The terminal test lock as a native Wayland client: on a headless sway 1.7 (an overlay
with every other client's input held back) and on the session-lock test compositor
(ext-session-lock-v1): outputs covered, keys kept from others, the password typed through
the compositor, another locker refused, a killed lock taken over.

usage: wayland_lock_test.py Sway|SessionLock"""

import os
import signal
import subprocess
import sys
import tempfile
import unittest

from harness import log_lines, wait_until, write_password_record
from headless_compositor import _png_rows
from headless_sway import HeadlessSway
from test_lockd import TestLockd
from key_window import KeyWindow

BIN = os.environ["BRELWICK_BIN"]
PASSWORD = "right-pass"
# sway's background where nothing is drawn.
RED = (255, 0, 0)
KEY_RETURN = 28

COVERED = "잠금 덮개가 모든 화면을 덮음: "
REFUSED = "잠금 덮개 거절됨: 다른 프로그램이 화면을 잠그고 있어 다시 시도해요"


def close_to(rgb, expected, slack=4):
    return all(abs(a - b) <= slack for a, b in zip(rgb, expected))


def grey(rgb):
    """sway's background, the key window, or the black of a cover with no lock window on it;
    the lock's own picture is coloured."""
    return max(rgb) - min(rgb) < 6


def tile_means(path, grid=4):
    """The mean (r, g, b) of each tile of a grid x grid split of a PNG, row by row."""
    width, height, channels, rows = _png_rows(path)
    tw, th = width // grid, height // grid
    means = []
    for ty in range(grid):
        for tx in range(grid):
            sums = [0, 0, 0]
            for line in rows[ty * th:(ty + 1) * th]:
                part = line[tx * tw * channels:(tx + 1) * tw * channels]
                for c in range(3):
                    sums[c] += sum(part[c::channels])
            means.append(tuple(s / (tw * th) for s in sums))
    return means


class Lock:
    """`brelwick lock` started as from a terminal; what it printed kept for a failure."""

    def __init__(self, env):
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen([BIN, "lock"], env=env, stdout=self.output,
                                        stderr=subprocess.STDOUT)

    def alive(self):
        return self.process.poll() is None

    def said(self):
        self.output.seek(0)
        return self.output.read().decode("utf-8", "replace")

    def wait(self, seconds=30):
        return self.process.wait(timeout=seconds)

    def close(self):
        if self.alive():
            self.process.kill()
        self.process.wait()
        self.output.close()




class LockCase(unittest.TestCase):
    def setUp(self):
        write_password_record(PASSWORD)
        self.log_from = len(log_lines())

    def log(self):
        """The log lines written since this case began."""
        return log_lines()[self.log_from:]

    def lock(self, env):
        lock = Lock(env)
        self.addCleanup(lock.close)
        return lock

    def wait_log(self, start, since=0, seconds=30):
        """The first line from since on (in this case's lines) that begins with start."""
        def found():
            return [line for line in self.log()[since:] if line.startswith(start)]
        self.assertTrue(wait_until(found, seconds),
                        f"{start!r} not in the log:\n" + "\n".join(self.log()))
        return found()[0]

    def wait_covered(self, lock, screens, since=0):
        line = self.wait_log(COVERED, since)
        self.assertEqual(line, f"{COVERED}{screens}개", lock.said())

    def assert_ends(self, lock, status=0):
        try:
            self.assertEqual(lock.wait(), status, lock.said())
        except subprocess.TimeoutExpired:
            self.fail("the lock did not end:\n" + lock.said() + "\n".join(self.log()))


class Sway(LockCase):
    """One sway, two outputs (a third comes in one case); each case starts and ends its
    own lock, so the next finds sway unlocked."""

    @classmethod
    def setUpClass(cls):
        cls.sway = HeadlessSway("640x480")
        cls.sway.create_output()
        # A keyboard throughout, as a machine has one: without it the seat has a keyboard
        # only while a wtype runs, and a client busy when one comes misses its first keys.
        cls.holder = subprocess.Popen(["wtype", "-s", "600000"], env=cls.sway.environ())

    @classmethod
    def tearDownClass(cls):
        cls.holder.kill()
        cls.holder.wait()
        cls.sway.close()

    def setUp(self):
        super().setUp()
        # A locale with compose sequences, whatever the machine's.
        self.env = self.sway.environ(XDG_SESSION_TYPE="wayland", LANG="C.UTF-8")
        for name in ("LC_ALL", "LC_CTYPE"):
            self.env.pop(name, None)

    def wtype(self, *args):
        """Keys of one virtual keyboard (a dead key's sequence must come from one keymap)."""
        subprocess.run(["wtype", "-s", "150", *args], env=self.sway.environ(), check=True,
                       capture_output=True, timeout=30)

    def names(self):
        return [o["name"] for o in self.sway.outputs()]

    def shots(self):
        return {name: tile_means(self.sway.screenshot(name)) for name in self.names()}

    def wait_unlocked(self):
        """Every output shows greys only again: sway's own, and the key window's."""
        shots = {}

        def greys_only():
            shots.update(self.shots())
            return all(grey(t) for tiles in shots.values() for t in tiles)
        self.assertTrue(wait_until(greys_only, 20), shots)

    def key_window(self):
        window = KeyWindow(self.sway.environ())
        self.addCleanup(window.close)
        self.assertTrue(wait_until(lambda: "shown" in window.lines, 30), window.lines)
        # A seat without devices has no keyboard before the first virtual key.
        self.assertTrue(wait_until(lambda: self.sway.key("Shift_L") or
                                   "focus" in window.lines, 30), window.lines)
        return window

    def test_covers_every_output_keeps_keys_from_others_and_unlocks(self):
        window = self.key_window()
        heard = len(window.keys())
        lock = self.lock(self.env)
        self.assertEqual(self.wait_log("사용: 잠금 덮개"),
                         "사용: 잠금 덮개 (맨 위 오버레이, 다른 앱의 입력을 막음: "
                         "wlr-layer-shell, wlr-input-inhibitor)")
        self.wait_log("시험 잠금 (터미널 lock 명령)")
        self.wait_covered(lock, 2)

        # The lock's picture everywhere, over the key window's output too; the first frame
        # may still be the black that stands in until the window there is painted. The main
        # output shows the view (picture, clock, field), not one flat colour.
        shots = {}

        def drawn():
            shots.update(self.shots())
            main = shots["HEADLESS-1"]
            spread = max(max(t[c] for t in main) - min(t[c] for t in main) for c in range(3))
            return spread > 10 and not any(grey(t) for tiles in shots.values() for t in tiles)
        self.assertTrue(wait_until(drawn, 10), shots)

        # A new output while locked is covered too.
        added = self.sway.create_output()
        tiles = {}

        def covered():
            tiles[added] = tile_means(self.sway.screenshot(added))
            return not any(grey(t) for t in tiles[added])
        self.assertTrue(wait_until(covered, 20), tiles)

        # Another locker is refused while ours holds the input.
        other = subprocess.run(["swaylock", "-c", "ff0000"], env=self.sway.environ(),
                               capture_output=True, text=True, timeout=30)
        self.assertEqual(other.returncode, 2, other.stderr)

        self.sway.type("wrong")
        self.sway.key("Return")
        # The wrong entry is checked and turned down; the lock holds.
        self.assertFalse(wait_until(lambda: not lock.alive(), 3), lock.said())
        self.sway.type(PASSWORD)
        self.sway.key("Return")
        self.assert_ends(lock)
        self.assertEqual(window.keys()[heard:], [], window.lines)
        self.wait_unlocked()

    def test_refused_while_swaylock_holds_and_covers_once_it_lets_go(self):
        swaylock = subprocess.Popen(["swaylock", "-c", "ff0000"], env=self.sway.environ(),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: swaylock.poll() is None and swaylock.kill())
        self.assertTrue(wait_until(lambda: all(
            close_to(t, RED) for tiles in self.shots().values() for t in tiles), 20))
        since = len(self.log())
        lock = self.lock(self.env)
        self.wait_log(REFUSED, since)
        # It tries again now and then, quietly, and holds nothing meanwhile.
        self.assertFalse(wait_until(lambda: not lock.alive(), 3), lock.said())
        self.assertEqual([line for line in self.log()[since:] if line.startswith("잠금 덮개")],
                         [REFUSED])

        swaylock.send_signal(signal.SIGUSR1)
        self.assertEqual(swaylock.wait(timeout=30), 0)
        self.wait_covered(lock, len(self.names()), since)
        shots = {}

        def drawn():
            shots.update(self.shots())
            return not [t for tiles in shots.values() for t in tiles
                        if grey(t) or close_to(t, RED, 8)]
        self.assertTrue(wait_until(drawn, 10), shots)
        self.sway.type(PASSWORD)
        self.sway.key("Return")
        self.assert_ends(lock)

    def test_password_beyond_ascii_unlocks(self):
        # wtype sends each character as its keysym in a keymap of its own: the keymap and
        # the text it makes reach the field; a dead key composes through the locale's table.
        for password, keys in [("café한글", ["café한글"]),
                               ("é", ["-k", "dead_acute", "-k", "e"])]:
            with self.subTest(password=password, keys=keys):
                write_password_record(password)
                since = len(self.log())
                lock = self.lock(self.env)
                self.wait_covered(lock, len(self.names()), since)
                self.wtype(*keys, "-k", "Return")
                self.assert_ends(lock)


class SessionLock(LockCase):
    """The session-lock test compositor, one per case: a case may leave it locked for good."""

    def compositor(self, outputs=2):
        lockd = TestLockd(outputs=outputs, size=(800, 600))

        def close():
            # ctest shows it only when the test fails.
            print(lockd.log_text(), file=sys.stderr)
            lockd.close()
        self.addCleanup(close)
        return lockd

    def wait_locked(self, lockd, sizes, what):
        """The session locked, by a live client, with a frame of each output's size."""
        return lockd.wait_for(
            lambda s: s["locked"] and s["locked_sent"] and not s["abandoned"] and
            [o["committed"] for o in s["outputs"]] == sizes and
            all(o["lock_surface"] and o["frames"] >= 1 for o in s["outputs"]),
            seconds=30, what=what)

    def unlock(self, lockd, lock):
        lockd.type(PASSWORD)
        lockd.key(KEY_RETURN)
        self.assert_ends(lock)
        status = lockd.status()
        self.assertFalse(status["locked"] or status["abandoned"], status)

    def test_locks_every_output_a_new_one_too_and_the_password_unlocks(self):
        lockd = self.compositor()
        lock = self.lock(lockd.environ())
        self.assertEqual(self.wait_log("사용: 잠금 덮개"),
                         "사용: 잠금 덮개 (컴포지터의 세션 잠금: ext-session-lock-v1)")
        self.wait_locked(lockd, [[800, 600]] * 2, "a lock surface on each output")
        self.wait_covered(lock, 2)
        self.assertTrue(lockd.status()["focus"])
        # The lock's windows painted there, not the black that stands in until they are.
        lockd.wait_for(lambda s: [0, 0, 0] not in [o["mean_rgb"] for o in s["outputs"]],
                       what="the lock drawn on each output")

        lockd.add_output("LOCKD-3", (1024, 768))
        self.wait_locked(lockd, [[800, 600]] * 2 + [[1024, 768]], "the new output covered")
        # Black at once, then the lock's own window there.
        lockd.wait_for(lambda s: s["outputs"][2]["mean_rgb"] != [0, 0, 0],
                       what="the lock drawn on the new output")

        lockd.type("wrong")
        lockd.key(KEY_RETURN)
        self.assertFalse(wait_until(lambda: not lock.alive(), 3), lock.said())
        self.assertTrue(lockd.status()["locked"])
        self.unlock(lockd, lock)

    def test_killed_lock_keeps_the_session_locked_until_a_new_one_takes_over(self):
        lockd = self.compositor()
        first = self.lock(lockd.environ())
        self.wait_locked(lockd, [[800, 600]] * 2, "the first lock")
        first.process.send_signal(signal.SIGKILL)
        first.wait()
        status = lockd.wait_for(lambda s: s["clients"] == 0, what="the killed lock gone")
        self.assertTrue(status["locked"] and status["abandoned"], status)

        second = self.lock(lockd.environ())
        self.wait_locked(lockd, [[800, 600]] * 2, "the new lock taking over")
        self.unlock(lockd, second)

    def test_second_lock_is_refused_retries_and_covers_once_the_first_is_gone(self):
        lockd = self.compositor()
        first = self.lock(lockd.environ())
        self.wait_locked(lockd, [[800, 600]] * 2, "the first lock")
        self.wait_covered(first, 2)
        since = len(self.log())
        second = self.lock(lockd.environ())
        self.wait_log(REFUSED, since)
        # It keeps trying (it says so once); the first one still rules meanwhile.
        self.assertFalse(wait_until(lambda: not second.alive(), 3), second.said())
        self.assertEqual([line for line in self.log() if line == REFUSED], [REFUSED])
        status = lockd.status()
        self.assertTrue(status["locked"] and not status["abandoned"], status)

        since = len(self.log())
        first.process.send_signal(signal.SIGKILL)
        first.wait()
        self.wait_covered(second, 2, since)
        self.wait_locked(lockd, [[800, 600]] * 2, "the second lock taking over")
        self.unlock(lockd, second)


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
