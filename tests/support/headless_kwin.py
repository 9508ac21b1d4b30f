"""A headless KWin of the test's own, on its own runtime folder, session bus and home: a
Wayland compositor with virtual outputs and no devices. The installed binary carries a file
capability that a container refuses to grant, so a plain copy of it runs."""

import os
import shutil
import subprocess
import tempfile
import time


class HeadlessKwin:
    def __init__(self, outputs=1, size=(1280, 800)):
        self.folder = tempfile.mkdtemp(prefix="brelwick-kwin.")
        run = os.path.join(self.folder, "run")
        home = os.path.join(self.folder, "home")
        os.mkdir(run, 0o700)
        os.mkdir(home, 0o700)
        binary = os.path.join(self.folder, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), binary)
        name = "wayland-kwin"
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
               "XDG_RUNTIME_DIR": run, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
               # Its fake-input protocol moves the pointer for the test.
               "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1"}
        self.log = open(os.path.join(self.folder, "kwin.log"), "w", encoding="utf-8")
        self.process = subprocess.Popen(
            ["dbus-run-session", "--", binary, "--virtual", "--width", str(size[0]),
             "--height", str(size[1]), "--output-count", str(outputs), "--no-lockscreen",
             "--no-global-shortcuts", "--no-kactivities", "--socket", name],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        self.display = os.path.join(run, name)
        self._wait()

    def _wait(self, seconds=20.0):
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
        raise RuntimeError("kwin did not start:\n" + said)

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
