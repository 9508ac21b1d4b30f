"""A headless sway of the test's own: a Wayland compositor with no X server and no devices.
sway refuses to run as root, so under root it runs as nobody, in a runtime folder that
nobody owns. Its outputs can be added, shot with grim and typed into with wtype."""

import json
import os
import shutil
import subprocess
import tempfile
import time

from headless_compositor import mean_rgb  # noqa: F401 (the tests' pictures)

NOBODY = 65534


class HeadlessSway:
    def __init__(self, resolution="1280x800"):
        self.folder = tempfile.mkdtemp(prefix="brelwick-sway.")
        os.chmod(self.folder, 0o755)
        run = os.path.join(self.folder, "run")
        home = os.path.join(self.folder, "home")
        os.mkdir(run, 0o700)
        os.mkdir(home, 0o755)
        config = os.path.join(self.folder, "config")
        with open(config, "w", encoding="utf-8") as f:
            f.write(f"output * resolution {resolution}\n")
        os.chmod(config, 0o644)
        command = ["sway", "-c", config]
        if os.getuid() == 0:
            os.chown(run, NOBODY, NOBODY)
            os.chown(home, NOBODY, NOBODY)
            command = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                       *command]
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
               "XDG_RUNTIME_DIR": run, "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
               "WLR_LIBINPUT_NO_DEVICES": "1"}
        self.log = open(os.path.join(self.folder, "sway.log"), "w", encoding="utf-8")
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        # Clients name the socket by its path: their own runtime folder is elsewhere.
        self.display = self._socket(run)
        # swaymsg finds sway's IPC socket here.
        ipc = [n for n in os.listdir(run) if n.startswith("sway-ipc.")]
        self.ipc = os.path.join(run, ipc[0]) if ipc else None

    def _socket(self, run, seconds=15.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                break
            names = [n for n in os.listdir(run) if n.startswith("wayland-") and
                     not n.endswith(".lock")]
            # The socket file comes before the compositor answers: wait for a round trip.
            if names and subprocess.run(
                    ["wayland-info"], env=dict(os.environ, WAYLAND_DISPLAY=os.path.join(
                        run, names[0])), stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, timeout=10).returncode == 0:
                return os.path.join(run, names[0])
            time.sleep(0.05)
        with open(os.path.join(self.folder, "sway.log"), encoding="utf-8") as f:
            said = f.read()
        self.close()
        raise RuntimeError("sway did not start:\n" + said)

    def msg(self, *args):
        """swaymsg's answer, as JSON, to a command or a query (-t TYPE) for this sway."""
        run = os.path.dirname(self.display)
        ipc = [n for n in os.listdir(run) if n.startswith("sway-ipc.")]
        out = subprocess.run(["swaymsg", "-r", "-s", os.path.join(run, ipc[0]), *args],
                             check=True, capture_output=True, text=True).stdout
        return json.loads(out)

    def environ(self, base=None, **extra):
        """base (the process's own environment by default) as a client of this sway."""
        env = dict(os.environ if base is None else base, WAYLAND_DISPLAY=self.display, **extra)
        env.pop("DISPLAY", None)
        if self.ipc:
            env["SWAYSOCK"] = self.ipc
        return env

    def outputs(self):
        return self.msg("-t", "get_outputs")

    def create_output(self):
        """Adds a headless output and returns its name."""
        before = {o["name"] for o in self.outputs()}
        self.msg("create_output")
        added = [o["name"] for o in self.outputs() if o["name"] not in before]
        if len(added) != 1:
            raise RuntimeError(f"sway added {added} for one create_output")
        return added[0]

    def screenshot(self, output, path=None):
        """A PNG of what output shows now, by grim."""
        if path is None:
            path = os.path.join(self.folder, f"shot-{output}-{time.monotonic_ns()}.png")
        subprocess.run(["grim", "-o", output, path], env=self.environ(), check=True,
                       capture_output=True, timeout=30)
        return path

    def type(self, text):
        """Types text into the focused surface through a virtual keyboard."""
        self._wtype([text])

    def key(self, name):
        """Presses and releases one key by its keysym name (Return, Escape...)."""
        self._wtype(["-k", name])

    def _wtype(self, args):
        # Each wtype brings a keyboard of its own: a pause lets the focused client take it
        # before the first key (otherwise it sees that key only as held on entering).
        subprocess.run(["wtype", "-s", "150", *args], env=self.environ(), check=True,
                       capture_output=True, timeout=30)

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

