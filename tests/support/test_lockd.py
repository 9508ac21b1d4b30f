"""The session lock's test compositor (tests/support/lockd): a Wayland compositor of the
test's own that offers ext-session-lock-v1 and draws nothing. A test drives it by command
and reads back whether the session is locked and, for each output, what the ruling lock's
surface there last committed (size, mean colour, how many buffers). It runs in a runtime
folder of its own; clients name its socket by path (environ()). The binary comes from
$BRELWICK_LOCKD: ENV BRELWICK_LOCKD=$<TARGET_FILE:brelwick-test-lockd> in the test's CMake."""

import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time


class LockdError(RuntimeError):
    pass


class TestLockd:
    # Not a test case, whatever its name says to a test runner.
    __test__ = False

    def __init__(self, outputs=1, size=(1280, 800), binary=None, debug=False):
        binary = binary or os.environ["BRELWICK_LOCKD"]
        self.folder = tempfile.mkdtemp(prefix="brelwick-lockd.")
        run = os.path.join(self.folder, "run")
        os.mkdir(run, 0o700)
        command = [binary]
        for number in range(1, outputs + 1):
            command += ["--output", f"LOCKD-{number}:{size[0]}x{size[1]}"]
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": run}
        if debug:
            env["WAYLAND_DEBUG"] = "server"
        self.log_path = os.path.join(self.folder, "lockd.log")
        self.log = open(self.log_path, "w", encoding="utf-8")
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=self.log,
                                        start_new_session=True)
        self._pending = b""
        try:
            self.display = json.loads(self._line(15))["socket"]
        except Exception:
            said = self.log_text()
            self.close()
            raise RuntimeError("lockd did not start:\n" + said)

    def environ(self, base=None, **extra):
        """An environment for a client of this compositor, from base (os.environ)."""
        env = dict(os.environ if base is None else base, WAYLAND_DISPLAY=self.display,
                   XDG_SESSION_TYPE="wayland", **extra)
        env.pop("DISPLAY", None)
        return env

    def _line(self, seconds):
        deadline = time.monotonic() + seconds
        out = self.process.stdout.fileno()
        while b"\n" not in self._pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([out], [], [], left)[0]:
                raise LockdError("lockd did not answer in time\n" + self.log_text())
            chunk = os.read(out, 65536)
            if not chunk:
                raise LockdError("lockd ended\n" + self.log_text())
            self._pending += chunk
        line, self._pending = self._pending.split(b"\n", 1)
        return line.decode()

    def command(self, line, check=True, seconds=10):
        """The compositor's answer to one command line, as a dict; an error answer raises
        LockdError unless check is False."""
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()
        answer = json.loads(self._line(seconds))
        if check and "error" in answer:
            raise LockdError(f"{line}: {answer['error']}")
        return answer

    def status(self):
        return self.command("status")

    def output(self, name):
        return next(o for o in self.status()["outputs"] if o["name"] == name)

    def add_output(self, name, size=(1280, 800)):
        self.command(f"add-output {name} {size[0]}x{size[1]}")

    def resize_output(self, name, size):
        """A new mode for the output; the ruling lock's surface there gets a configure."""
        self.command(f"resize-output {name} {size[0]}x{size[1]}")

    def remove_output(self, name):
        self.command(f"remove-output {name}")

    def key(self, code, check=True):
        """A press and release of an evdev key code, to the lock surface with the keys."""
        return self.command(f"key {code}", check)

    def key_down(self, code):
        self.command(f"key-down {code}")

    def key_up(self, code):
        self.command(f"key-up {code}")

    def type(self, text):
        """Keys of the us layout for text, shift held where a character needs it."""
        self.command(f"type {text}")

    def wait_for(self, predicate, seconds=15.0, what="the compositor's state"):
        """The first status for which predicate holds; AssertionError with the last status
        and the compositor's log after seconds."""
        deadline = time.monotonic() + seconds
        while True:
            status = self.status()
            if predicate(status):
                return status
            if time.monotonic() > deadline:
                raise AssertionError(f"no {what} within {seconds} s; last status:\n"
                                     f"{json.dumps(status, indent=1)}\nlockd log:\n"
                                     + self.log_text())
            time.sleep(0.05)

    def log_text(self):
        self.log.flush()
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def close(self):
        if self.process.poll() is None:
            try:
                self.command("quit", seconds=5)
                self.process.wait(timeout=5)
            except (OSError, LockdError, subprocess.TimeoutExpired):
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.process.stdin.close()
        self.process.stdout.close()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)
