"""What the headless compositors of the tests share: a folder of their own (runtime folder
and home), a process group to end, and the wait for a first Wayland round trip."""

import os
import shutil
import subprocess
import tempfile
import time


class HeadlessCompositor:
    name = "compositor"

    def __init__(self, command, extra_env, bus_environ, socket):
        self.folder = tempfile.mkdtemp(prefix=f"brelwick-{self.name}.")
        run = os.path.join(self.folder, "run")
        self.home = os.path.join(self.folder, "home")
        os.mkdir(run, 0o700)
        os.mkdir(self.home, 0o700)
        self.display = os.path.join(run, socket)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "XDG_RUNTIME_DIR": run, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
               **extra_env}
        if bus_environ is None:
            command = ["dbus-run-session", "--"] + command
        else:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus_environ["DBUS_SESSION_BUS_ADDRESS"]
        self.log_path = os.path.join(self.folder, f"{self.name}.log")
        self.log = open(self.log_path, "w", encoding="utf-8")
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        start_new_session=True)

    def answers(self):
        # The socket file comes before the compositor answers: wait for a round trip.
        return os.path.exists(self.display) and subprocess.run(
            ["wayland-info"], env=dict(os.environ, WAYLAND_DISPLAY=self.display),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10).returncode == 0

    def wait(self, seconds=30.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.process.poll() is None:
            if self.answers():
                return
            time.sleep(0.05)
        self.log.flush()
        with open(self.log_path, encoding="utf-8") as f:
            said = f.read()
        self.close()
        raise RuntimeError(f"{self.name} did not start:\n" + said)

    def close(self):
        if self.process.poll() is None:
            # A session bus of its own goes with it.
            os.killpg(self.process.pid, 15)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 9)
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)
