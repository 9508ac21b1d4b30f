"""A headless Mutter of the test's own, GNOME's compositor with one virtual monitor and no
X server, on the bus given (its idle monitor and remote desktop live there)."""

import os
import shutil
import subprocess
import tempfile
import time


class HeadlessMutter:
    def __init__(self, bus_environ, resolution="1280x720"):
        self.folder = tempfile.mkdtemp(prefix="brelwick-mutter.")
        run = os.path.join(self.folder, "run")
        os.mkdir(run, 0o700)
        self.display = os.path.join(run, "wayland-0")
        env = dict(bus_environ, XDG_RUNTIME_DIR=run, HOME=self.folder)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        self.log = open(os.path.join(self.folder, "mutter.log"), "w", encoding="utf-8")
        self.process = subprocess.Popen(
            ["mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", resolution,
             "--wayland-display", "wayland-0"], env=env, stdin=subprocess.DEVNULL,
            stdout=self.log, stderr=subprocess.STDOUT)
        self._wait(bus_environ)

    def _wait(self, bus_environ, seconds=30.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.process.poll() is None:
            # A Wayland round trip, then the monitor on the bus: both come after the socket.
            if os.path.exists(self.display) and subprocess.run(
                    ["wayland-info"], env=dict(os.environ, WAYLAND_DISPLAY=self.display),
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                    timeout=10).returncode == 0 and subprocess.run(
                    ["gdbus", "call", "--session", "--dest", "org.gnome.Mutter.IdleMonitor",
                     "--object-path", "/org/gnome/Mutter/IdleMonitor/Core", "--method",
                     "org.gnome.Mutter.IdleMonitor.GetIdletime"], env=bus_environ,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                    timeout=10).returncode == 0:
                return
            time.sleep(0.1)
        with open(os.path.join(self.folder, "mutter.log"), encoding="utf-8") as f:
            said = f.read()
        self.close()
        raise RuntimeError("mutter did not start:\n" + said)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)
