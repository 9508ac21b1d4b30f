"""A headless Mutter of the test's own, on its own runtime folder, session bus and home: a
Wayland compositor with a virtual monitor and no X server."""

import os
import shutil
import subprocess
import tempfile
import time


class HeadlessMutter:
    def __init__(self, size=(1280, 800)):
        self.folder = tempfile.mkdtemp(prefix="brelwick-mutter.")
        run = os.path.join(self.folder, "run")
        home = os.path.join(self.folder, "home")
        os.mkdir(run, 0o700)
        os.mkdir(home, 0o700)
        name = "wayland-mutter"
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
               "XDG_RUNTIME_DIR": run, "XDG_CONFIG_HOME": os.path.join(home, ".config")}
        self.log = open(os.path.join(self.folder, "mutter.log"), "w", encoding="utf-8")
        self.process = subprocess.Popen(
            ["dbus-run-session", "--", "mutter", "--wayland", "--headless", "--no-x11",
             "--virtual-monitor", f"{size[0]}x{size[1]}", "--wayland-display", name],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        self.display = os.path.join(run, name)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and self.process.poll() is None:
            # The socket file comes before the compositor answers: wait for a round trip.
            if os.path.exists(self.display) and subprocess.run(
                    ["wayland-info"], env=dict(os.environ, WAYLAND_DISPLAY=self.display),
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                    timeout=10).returncode == 0:
                return
            time.sleep(0.05)
        self.log.flush()
        with open(os.path.join(self.folder, "mutter.log"), encoding="utf-8") as f:
            said = f.read()
        self.close()
        raise RuntimeError("mutter did not start:\n" + said)

    def close(self):
        if self.process.poll() is None:
            # The session bus it runs under goes with it.
            os.killpg(self.process.pid, 15)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 9)
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)
