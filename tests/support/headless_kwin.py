"""A headless KWin of the test's own, Plasma's compositor with a virtual output, on the bus
given. It offers both idle protocols, and its fake input to any client."""

import os
import shutil
import subprocess
import tempfile
import time


class HeadlessKWin:
    def __init__(self, bus_environ, width=1280, height=800):
        self.folder = tempfile.mkdtemp(prefix="brelwick-kwin.")
        run = os.path.join(self.folder, "run")
        os.mkdir(run, 0o700)
        # The installed binary carries a file capability a container refuses to exec.
        binary = os.path.join(self.folder, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), binary)
        self.display = os.path.join(run, "wayland-0")
        env = dict(bus_environ, XDG_RUNTIME_DIR=run, HOME=self.folder,
                   KWIN_WAYLAND_NO_PERMISSION_CHECKS="1")
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        self.log = open(os.path.join(self.folder, "kwin.log"), "w", encoding="utf-8")
        self.process = subprocess.Popen(
            [binary, "--virtual", "--width", str(width), "--height", str(height),
             "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities",
             "--socket", "wayland-0"], env=env, stdin=subprocess.DEVNULL, stdout=self.log,
            stderr=subprocess.STDOUT)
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
            time.sleep(0.1)
        with open(os.path.join(self.folder, "kwin.log"), encoding="utf-8") as f:
            said = f.read()
        self.close()
        raise RuntimeError("kwin_wayland did not start:\n" + said)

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
