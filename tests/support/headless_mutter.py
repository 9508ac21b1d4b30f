"""A headless Mutter of the test's own, GNOME's compositor with one virtual monitor and no
X server, on its own runtime folder and home. On the bus given (its idle monitor and remote
desktop live there), or on a session bus of its own."""

import os
import shutil
import subprocess
import tempfile
import time


class HeadlessMutter:
    def __init__(self, bus_environ=None, size=(1280, 720)):
        self.folder = tempfile.mkdtemp(prefix="brelwick-mutter.")
        run = os.path.join(self.folder, "run")
        home = os.path.join(self.folder, "home")
        os.mkdir(run, 0o700)
        os.mkdir(home, 0o700)
        name = "wayland-mutter"
        self.display = os.path.join(run, name)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
               "XDG_RUNTIME_DIR": run, "XDG_CONFIG_HOME": os.path.join(home, ".config")}
        command = ["mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor",
                   f"{size[0]}x{size[1]}", "--wayland-display", name]
        if bus_environ is None:
            command = ["dbus-run-session", "--"] + command
        else:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus_environ["DBUS_SESSION_BUS_ADDRESS"]
        self.log = open(os.path.join(self.folder, "mutter.log"), "w", encoding="utf-8")
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        self._wait(bus_environ)

    def _answers(self, bus_environ):
        if subprocess.run(["wayland-info"], env=dict(os.environ, WAYLAND_DISPLAY=self.display),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=10).returncode != 0:
            return False
        # On a shared bus its idle monitor comes after the socket as well.
        return bus_environ is None or subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.gnome.Mutter.IdleMonitor",
             "--object-path", "/org/gnome/Mutter/IdleMonitor/Core", "--method",
             "org.gnome.Mutter.IdleMonitor.GetIdletime"], env=bus_environ,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10).returncode == 0

    def _wait(self, bus_environ, seconds=30.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.process.poll() is None:
            if os.path.exists(self.display) and self._answers(bus_environ):
                return
            time.sleep(0.05)
        self.log.flush()
        with open(os.path.join(self.folder, "mutter.log"), encoding="utf-8") as f:
            said = f.read()
        self.close()
        raise RuntimeError("mutter did not start:\n" + said)

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, 15)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 9)
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)
