#!/usr/bin/env python3
"""The terminal test lock against a real X server: grabs, stacking, screens, the
password cycle typed with xdotool, SIGTERM and the self-lifting --dev lock."""

import glob
import os
import signal
import subprocess
import tempfile
import time
import unittest

import dbus
from harness import PrivateBus, set_password, wait_until, write_password_record

BIN = os.environ["BRELWICK_BIN"]
XPROBE = os.environ["XPROBE"]
PASSWORD = "right-pass"


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def probe(*args):
    return run(XPROBE, *args).split()


def faketime_library():
    """libfaketime, which sets the wall clock of one process without touching the system's."""
    found = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    assert found, "libfaketime is missing: scripts/install-deps installs it"
    return found[0]


def keyboard_held():
    return probe("grab-keyboard") == ["AlreadyGrabbed"]


def type_and_return(text):
    run("xdotool", "type", "--delay", "15", text)
    run("xdotool", "key", "Return")


def shows_the_lock_picture(x, y):
    """The blue-to-violet background the lock shows without a desktop picture, not the
    server's black and white root."""
    r, g, b = (int(v) for v in probe("pixel", str(x), str(y)))
    return b > 100 and b > r and b > g


def restacks(seconds):
    """How often the lock's windows changed place in the stack during seconds."""
    return int(probe("count-restacks", str(seconds))[0])


class PlayedFprintd:
    """A system bus of its own with fprintd played by our dbusmock template."""

    def __init__(self):
        source = os.environ["BRELWICK_SOURCE_DIR"]
        self.bus = PrivateBus()
        self.address = self.bus.address
        env = self.bus.environ()
        self.mock = subprocess.Popen(
            ["/usr/bin/python3", "-m", "dbusmock", "-t", f"{source}/tests/dbus/fprintd.py"],
            env=env, stdout=subprocess.DEVNULL)
        self.connection = dbus.bus.BusConnection(self.address)
        assert wait_until(lambda: self.connection.name_has_owner("net.reactivated.Fprint"))

    def calls(self):
        manager = self.connection.get_object("net.reactivated.Fprint",
                                             "/net/reactivated/Fprint/Manager")
        return [str(method) for method, _ in
                manager.GetDeviceCalls(dbus_interface="org.freedesktop.DBus.Mock")]

    def close(self):
        self.connection.close()
        self.mock.kill()
        self.mock.wait()
        self.bus.close()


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

    def set_monitors(self, *monitors):
        """Replaces Xvfb's one monitor with these (name, geometry), the first on its output."""
        for i, (name, geometry) in enumerate(monitors):
            self.monitors.insert(0, name)
            run("xrandr", "--setmonitor", name, geometry, "screen" if i == 0 else "none")

    def clear_monitors(self):
        for name in self.monitors:
            subprocess.run(["xrandr", "--delmonitor", name], capture_output=True)
        self.monitors = []

    def start(self, *args, env=None):
        self.proc = subprocess.Popen([BIN, "lock", *args], env=env)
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
        write_password_record(PASSWORD)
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

    def test_a_clock_set_back_during_the_back_off_keeps_the_owner_out_no_longer(self):
        # The wall clock of the lock alone is set back two hours once the back-off has
        # begun, as NTP or a repaired real-time clock would; the clocks that only count
        # time passing go on.
        write_password_record(PASSWORD)
        with tempfile.TemporaryDirectory() as folder:
            offset = os.path.join(folder, "offset")
            with open(offset, "w", encoding="ascii") as f:
                f.write("+0\n")
            self.start(env=dict(os.environ, LD_PRELOAD=faketime_library(),
                                FAKETIME_TIMESTAMP_FILE=offset, FAKETIME_CACHE_DURATION="1",
                                DONT_FAKE_MONOTONIC="1"))
            for attempt in range(5):
                type_and_return(f"wrong{attempt}")
            time.sleep(1.0)  # the fifth is checked: 30 s of back-off from now
            with open(offset, "w", encoding="ascii") as f:
                f.write("-2h\n")
            time.sleep(1.5)  # read again by the lock
            # Refused entries are not counted: the right one, again and again, is let in
            # once the 30 s are over, not two hours later.
            deadline = time.monotonic() + 90
            while self.proc.poll() is None and time.monotonic() < deadline:
                type_and_return(PASSWORD)
                wait_until(lambda: self.proc.poll() is not None, 3.0)
            self.assertEqual(self.proc.poll(), 0, "still locked after the back-off")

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
        # Removed at once, before the pictures are made: they must find no window gone.
        run("xrandr", "--delmonitor", "right")
        self.assertTrue(wait_until(lambda: probe("lock-windows") == ["960x1080+0+0"]))
        run("xrandr", "--setmonitor", "right", "960/254x1080/286+960+0", "none")
        self.assertTrue(wait_until(lambda: sorted(probe("lock-windows")) == both))
        # Each monitor shows the picture, and shows it again where another window was.
        self.assertTrue(wait_until(lambda: all(
            shows_the_lock_picture(x, 540) for x in (480, 1440))))
        self.assertEqual(probe("raise-over", "1.5", "1200", "300"), ["covered"])
        self.assertTrue(wait_until(lambda: shows_the_lock_picture(1400, 450)))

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

    def test_mirrored_and_overlapping_screens_stay_still_and_let_go(self):
        layouts = {
            "mirrored": [("m1", "1920/508x1080/286+0+0"), ("m2", "1920/508x1080/286+0+0")],
            "overlapping": [("m1", "1920/508x1080/286+0+0"), ("m2", "1024/271x768/203+0+0")],
        }
        for name, monitors in layouts.items():
            with self.subTest(name):
                self.set_monitors(*monitors)
                self.start("--dev", "5")
                self.assertTrue(wait_until(lambda: len(probe("lock-windows")) == 2))
                time.sleep(1.0)
                # Our windows cover each other; that alone must never restack them.
                self.assertLessEqual(restacks(2), 2)
                self.assertEqual(self.finish(), 0)  # the test timeout still fires

                self.start()
                self.assertTrue(wait_until(lambda: len(probe("lock-windows")) == 2))
                type_and_return(PASSWORD)
                self.assertEqual(self.finish(), 0)
                self.clear_monitors()

    def test_a_window_over_a_screen_that_ours_already_cover_in_part_is_covered(self):
        # One window of ours hides the left half of the other: a window over the right half
        # changes nothing in how much of that one is visible, as the server reports it.
        self.set_monitors(("m1", "1920/508x1080/286+0+0"), ("m2", "960/254x1080/286+0+0"))
        self.start()
        self.assertTrue(wait_until(lambda: len(probe("lock-windows")) == 2))
        time.sleep(0.5)
        self.assertEqual(probe("raise-over", "1.5", "1300", "300"), ["covered"])
        type_and_return(PASSWORD)
        self.assertEqual(self.finish(), 0)

    def test_a_client_raising_itself_in_a_loop_is_covered_a_few_times_a_second(self):
        self.start()
        loop = subprocess.Popen([XPROBE, "raise-loop", "5"], stdout=subprocess.PIPE, text=True)
        try:
            time.sleep(0.5)
            self.assertLessEqual(restacks(2), 2 * 6)
            self.assertEqual(probe("raise-over", "1.5"), ["covered"])
            type_and_return(PASSWORD)
            self.assertEqual(self.finish(), 0)
        finally:
            loop.wait(timeout=10)
        with loop.stdout:
            self.assertGreater(int(loop.stdout.read().split()[0]), 1000)

    def test_a_fingerprint_request_never_answered_leaves_no_window_above(self):
        fprintd = PlayedFprintd()
        try:
            self.start("--dev", "30", env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=fprintd.address))
            run("xdotool", "mousemove", "960", "540", "click", "1")
            self.assertTrue(wait_until(lambda: "VerifyStart" in fprintd.calls()))
            self.assertEqual(probe("raise-over", "1.5"), ["covered"])
            type_and_return(PASSWORD)
            self.assertEqual(self.finish(), 0)
        finally:
            fprintd.close()

    def test_an_unmapped_or_moved_window_and_a_broken_grab_are_put_back(self):
        self.start("--dev", "60")
        window = probe("lock-window-ids")[0]
        run("xdotool", "windowunmap", window)
        self.assertTrue(wait_until(lambda: probe("lock-windows") == ["1920x1080+0+0"], 2.5))
        self.assertTrue(wait_until(keyboard_held, 2.5))

        run("xdotool", "windowmove", window, "300", "200")
        self.assertTrue(wait_until(lambda: probe("lock-windows") == ["1920x1080+0+0"], 2.5))

        # The server's own grab-breaking key.
        run("setxkbmap", "-option", "grab:break_actions")
        try:
            run("xdotool", "key", "XF86Ungrab")
            self.assertTrue(wait_until(keyboard_held, 2.5))
            type_and_return(PASSWORD)
            self.assertEqual(self.finish(), 0)
        finally:
            run("setxkbmap", "-option")

    def test_a_keyboard_held_elsewhere_at_the_start_is_taken_as_soon_as_it_is_let_go(self):
        # Another program holds the keyboard, its window has the focus; it lets go once the
        # lock is up. The lock lifts itself after 0.8 s, before its first one-second tick, so
        # a grab it holds while up was taken by its quick retry, not by the tick.
        state = os.environ.get("XDG_STATE_HOME") or os.path.expanduser("~/.local/state")
        log = os.path.join(state, "brelwick", "brelwick.log")
        before = os.path.getsize(log) if os.path.exists(log) else 0
        holder = subprocess.Popen([XPROBE, "hold-keyboard-while-locking", "10"],
                                  stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(holder.stdout.readline().strip(), "held")
            self.proc = subprocess.Popen([BIN, "lock", "--dev", "0.8"])
            report = holder.stdout.read().split()
            holder.wait(timeout=30)
        finally:
            if holder.poll() is None:
                holder.kill()
                holder.wait()
            holder.stdout.close()
        self.assertEqual(self.finish(), 0)
        with open(log, "rb") as f:
            f.seek(before)
            lines = f.read().decode("utf-8")
        self.assertIn("입력 잡기 실패", lines, "the lock never met the held keyboard")
        self.assertIn("grabbed", report, report)
        # Once the lock holds it, no key reaches the other program's window.
        self.assertEqual(report[report.index("after") + 1], "0", report)

    def test_a_display_that_does_not_answer_is_said_in_one_line(self):
        env = dict(os.environ, DISPLAY=":4711")
        env.pop("QT_QPA_PLATFORM", None)
        lock = subprocess.run([BIN, "lock"], env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(lock.returncode, 1, lock.stderr)
        self.assertEqual(len(lock.stdout.splitlines()), 1, lock.stdout)
        self.assertIn(":4711", lock.stdout)

        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "lock.png")
            preview = subprocess.run([BIN, "preview", out], env=env, capture_output=True,
                                     text=True, timeout=120)
            self.assertEqual(preview.returncode, 0, preview.stderr)
            with open(out, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
