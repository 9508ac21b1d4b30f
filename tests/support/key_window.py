"""Another client's plain window on a Wayland compositor (tests/platform/WaylandKeyWindow.cpp,
named by BRELWICK_KEY_WINDOW), and the lines it writes: "shown", "focus", "unfocus",
"key CODE STATE KEYSYM"."""

import os
import subprocess
import threading


class KeyWindow:
    def __init__(self, env):
        self.lines = []
        self.process = subprocess.Popen([os.environ["BRELWICK_KEY_WINDOW"]], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.strip())

    def keys(self, since=0):
        """The key lines it wrote, from line since on."""
        return [line for line in self.lines[since:] if line.startswith("key ")]

    def focused(self):
        changes = [line for line in self.lines if line in ("focus", "unfocus")]
        return bool(changes) and changes[-1] == "focus"

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.reader.join(timeout=10)
        self.process.stdout.close()
