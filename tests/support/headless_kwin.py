"""A headless KWin of the test's own, Plasma's compositor with virtual outputs and no
devices, on its own runtime folder and home. It offers both idle protocols and its fake
input to any client. On the bus given, or on a session bus of its own."""

import os
import shutil
import subprocess
import tempfile
import time


class HeadlessKWin:
    def __init__(self, bus_environ=None, outputs=1, size=(1280, 800)):
        self.folder = tempfile.mkdtemp(prefix="brelwick-kwin.")
        run = os.path.join(self.folder, "run")
        home = os.path.join(self.folder, "home")
        os.mkdir(run, 0o700)
        os.mkdir(home, 0o700)
        # The installed binary carries a file capability a container refuses to exec.
        binary = os.path.join(self.folder, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), binary)
        name = "wayland-kwin"
        self.display = os.path.join(run, name)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
               "XDG_RUNTIME_DIR": run, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
               "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1"}
        command = [binary, "--virtual", "--width", str(size[0]), "--height", str(size[1]),
                   "--output-count", str(outputs), "--no-lockscreen", "--no-global-shortcuts",
                   "--no-kactivities", "--socket", name]
        if bus_environ is None:
            command = ["dbus-run-session", "--"] + command
        else:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus_environ["DBUS_SESSION_BUS_ADDRESS"]
        self.log = open(os.path.join(self.folder, "kwin.log"), "w", encoding="utf-8")
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        self._wait()

    def _wait(self, seconds=30.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.process.poll() is None:
            # The socket file comes before the compositor answers: wait for a round trip.
            if os.path.exists(self.display) and subprocess.run(
                    ["wayland-info"], env=dict(os.environ, WAYLAND_DISPLAY=self.display),
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                    timeout=10).returncode == 0:
                return
            time.sleep(0.05)
        self.log.flush()
        with open(os.path.join(self.folder, "kwin.log"), encoding="utf-8") as f:
            said = f.read()
        self.close()
        raise RuntimeError("kwin_wayland did not start:\n" + said)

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
