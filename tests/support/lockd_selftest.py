#!/usr/bin/env python3
"""The session lock's test compositor against a small lock client of its own (lockd-probe):
the rules of ext-session-lock-v1 as the compositor enforces them, and the state it reports."""

import os
import select
import signal
import subprocess
import sys
import time
import unittest

from test_lockd import TestLockd

PROBE = os.environ["BRELWICK_LOCKD_PROBE"]
KEY_A = 30


class Client:
    """A client of the compositor, its output read a line at a time: lockd-probe by default."""

    def __init__(self, lockd, *args, command=(PROBE,)):
        self.process = subprocess.Popen([*command, *args], env=lockd.environ(),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT)
        self.pending = b""
        self.said = []
        self.unread = []

    def expect(self, line, seconds=15.0, part=False):
        """Takes line (or, with part, the first line holding it) from what the client said
        and has not been expected yet, reading on until it comes; fails with what came."""
        deadline = time.monotonic() + seconds
        out = self.process.stdout.fileno()

        def find():
            return next((got for got in self.unread if got == line or part and line in got),
                        None)
        while (found := find()) is None:
            left = deadline - time.monotonic()
            chunk = os.read(out, 4096) if left > 0 and select.select([out], [], [], left)[0] \
                else b""
            if not chunk:
                raise AssertionError(f"the probe did not say {line!r}; it said {self.said}")
            *lines, self.pending = (self.pending + chunk).split(b"\n")
            self.said += [got.decode() for got in lines]
            self.unread += [got.decode() for got in lines]
        self.unread.remove(found)

    def send(self, command):
        self.process.stdin.write(command.encode() + b"\n")
        self.process.stdin.flush()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.process.stdin.close()
        self.process.stdout.close()


class LockdTest(unittest.TestCase):
    def start(self, outputs=2, size=(1280, 800)):
        lockd = TestLockd(outputs=outputs, size=size)

        def close():
            # ctest shows it only when the test fails.
            print(lockd.log_text(), file=sys.stderr)
            lockd.close()
        self.addCleanup(close)
        return lockd

    def probe(self, lockd, *args, command=(PROBE,)):
        probe = Client(lockd, *args, command=command)
        self.addCleanup(probe.close)
        return probe

    def test_wayland_info_lists_the_globals_and_outputs(self):
        lockd = self.start(outputs=2)
        info = subprocess.run(["wayland-info"], env=lockd.environ(), capture_output=True,
                              text=True, timeout=30, check=True).stdout
        for interface in ("wl_compositor", "wl_shm", "wl_seat", "wl_output",
                          "zxdg_output_manager_v1", "ext_session_lock_manager_v1"):
            self.assertIn(f"'{interface}'", info)
        for name in ("LOCKD-1", "LOCKD-2"):
            self.assertIn(name, info)
        self.assertIn("logical_x: 1280", info)

    def test_lock_keys_new_output_and_unlock(self):
        lockd = self.start(outputs=2)
        probe = self.probe(lockd, "--color", "336699")
        probe.expect("locked")
        for name in ("LOCKD-1", "LOCKD-2"):
            output = lockd.output(name)
            self.assertTrue(output["lock_surface"], output)
            self.assertEqual(output["committed"], [1280, 800])
            self.assertEqual(output["mean_rgb"], [0x33, 0x66, 0x99])
            self.assertEqual(output["frames"], 1)
        probe.expect("release LOCKD-1")
        probe.expect("frame LOCKD-1")
        status = lockd.status()
        self.assertTrue(status["locked"] and status["locked_sent"] and status["focus"], status)

        # The first lock surface has the keys; the keymap the client got types "A" with shift.
        probe.expect("enter LOCKD-1")
        lockd.key(KEY_A)
        probe.expect(f"key {KEY_A} pressed a")
        probe.expect(f"key {KEY_A} released a")
        lockd.type("A b")
        probe.expect(f"key {KEY_A} pressed A")
        probe.expect("key 57 pressed -")
        probe.expect("key 48 pressed b")
        lockd.key_down(42)
        lockd.key(KEY_A)
        lockd.key_up(42)
        lockd.key(KEY_A)
        probe.expect(f"key {KEY_A} pressed A")
        probe.expect(f"key {KEY_A} pressed a")

        # A new output while locked waits for its lock surface.
        lockd.add_output("LOCKD-3", (800, 600))
        probe.expect("configure LOCKD-3 800 600")
        lockd.wait_for(lambda s: s["outputs"][2]["committed"] == [800, 600],
                       what="a lock surface on the new output")

        # A new mode: the lock surface there must follow it.
        lockd.resize_output("LOCKD-2", (1024, 768))
        probe.expect("configure LOCKD-2 1024 768")
        lockd.wait_for(lambda s: s["outputs"][1]["committed"] == [1024, 768],
                       what="the lock surface in the output's new size")

        probe.send("color 00ff00")
        probe.expect("painted")
        lockd.wait_for(lambda s: [o["frames"] for o in s["outputs"]] == [2, 3, 2] and
                       all(o["mean_rgb"] == [0, 255, 0] for o in s["outputs"]),
                       what="a new frame everywhere")

        probe.send("unlock")
        probe.expect("unlocked")
        status = lockd.status()
        self.assertFalse(status["locked"] or status["abandoned"] or status["focus"], status)
        self.assertFalse(any(o["lock_surface"] for o in status["outputs"]), status)
        self.assertIn("error", lockd.key(KEY_A, check=False))

    def test_locked_waits_for_every_output(self):
        lockd = self.start(outputs=2)
        probe = self.probe(lockd, "--skip", "LOCKD-2")
        lockd.wait_for(lambda s: s["outputs"][0]["frames"] == 1, what="the first lock surface")
        status = lockd.status()
        # Locked for everyone else already, but the client hears it only once all is covered.
        self.assertTrue(status["locked"], status)
        self.assertFalse(status["locked_sent"], status)
        lockd.remove_output("LOCKD-2")
        probe.expect("output-removed LOCKD-2")
        probe.expect("locked")

    def test_lock_given_up_before_locked_unlocks(self):
        lockd = self.start(outputs=1)
        probe = self.probe(lockd, "--skip", "LOCKD-1")
        lockd.wait_for(lambda s: s["locked"], what="the session locked")
        probe.send("destroy")
        probe.expect("destroyed")
        status = lockd.status()
        self.assertFalse(status["locked"] or status["abandoned"], status)

    def test_second_lock_is_finished_while_the_first_rules(self):
        lockd = self.start(outputs=2)
        first = self.probe(lockd, "--color", "ff0000")
        first.expect("locked")
        second = self.probe(lockd, "--color", "0000ff")
        second.expect("finished")
        # The keys go to the lock that rules, and to no other client's keyboard.
        first.expect("enter LOCKD-1")
        second.expect("keymap")
        lockd.key(KEY_A)
        first.expect(f"key {KEY_A} pressed a")
        second.send("sync")
        second.expect("synced")
        self.assertFalse([line for line in second.said if line.startswith(("key ", "enter"))],
                         second.said)
        # A finished lock may go with a plain destroy; the first one still rules.
        second.send("destroy")
        second.expect("destroyed")
        status = lockd.status()
        self.assertTrue(status["locked"], status)
        self.assertEqual([o["mean_rgb"] for o in status["outputs"]], [[255, 0, 0]] * 2)
        first.send("unlock")
        first.expect("unlocked")
        self.assertFalse(lockd.status()["locked"])

    def test_killed_client_leaves_the_session_locked_for_a_new_one(self):
        lockd = self.start(outputs=2)
        first = self.probe(lockd)
        first.expect("locked")
        first.process.send_signal(signal.SIGKILL)
        status = lockd.wait_for(lambda s: s["clients"] == 0, what="the client gone")
        self.assertTrue(status["locked"] and status["abandoned"], status)
        self.assertFalse(any(o["lock_surface"] for o in status["outputs"]), status)
        self.assertIn("error", lockd.key(KEY_A, check=False))

        second = self.probe(lockd, "--color", "00ff00")
        second.expect("locked")
        status = lockd.status()
        self.assertTrue(status["locked"] and not status["abandoned"], status)
        second.expect("enter LOCKD-1")
        lockd.key(KEY_A)
        second.expect(f"key {KEY_A} pressed a")
        second.send("unlock")
        second.expect("unlocked")
        status = lockd.status()
        self.assertFalse(status["locked"] or status["abandoned"], status)

    def test_a_lock_client_written_elsewhere_locks_here(self):
        lockd = self.start(outputs=2)
        swaylock = self.probe(lockd, "--debug", "--color", "336699", command=("swaylock",))
        status = lockd.wait_for(lambda s: s["locked_sent"], what="swaylock's lock")
        self.assertEqual([o["mean_rgb"] for o in status["outputs"]], [[0x33, 0x66, 0x99]] * 2)
        lockd.type("x")
        lockd.key(28)
        swaylock.expect("received pw check request", part=True)

    def test_protocol_errors(self):
        # fault of the probe, and the error the compositor answers it with. The probe's lock
        # is gone on its side when the error on it comes, so that has no interface name.
        cases = [
            ("wrong-size", "ext_session_lock_surface_v1 2"),
            ("no-ack", "ext_session_lock_surface_v1 0"),
            ("null-buffer", "ext_session_lock_surface_v1 1"),
            ("bad-serial", "ext_session_lock_surface_v1 3"),
            ("duplicate-output", "ext_session_lock_v1 3"),
            ("destroy-locked", "destroyed 0"),
            ("early-unlock", "destroyed 1"),
        ]
        for fault, error in cases:
            with self.subTest(fault=fault):
                lockd = self.start(outputs=1)
                probe = self.probe(lockd, "--fault", fault)
                probe.expect(f"error {error}")
                # A lock client that fails while locked leaves the session locked.
                status = lockd.wait_for(lambda s: s["clients"] == 0, what="the client gone")
                self.assertTrue(status["locked"] and status["abandoned"], status)


if __name__ == "__main__":
    unittest.main()
