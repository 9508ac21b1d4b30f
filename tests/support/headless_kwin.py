"""A headless KWin of the test's own, Plasma's compositor with virtual outputs and no
devices. It offers both idle protocols and its fake input to any client. On the bus given,
or on a session bus of its own."""

import os
import shutil
import tempfile

from headless_compositor import HeadlessCompositor


class HeadlessKWin(HeadlessCompositor):
    name = "kwin"

    def __init__(self, bus_environ=None, outputs=1, size=(1280, 800)):
        # The installed binary carries a file capability a container refuses to exec.
        self.binary_folder = tempfile.mkdtemp(prefix="brelwick-kwin-bin.")
        binary = os.path.join(self.binary_folder, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), binary)
        super().__init__(
            [binary, "--virtual", "--width", str(size[0]), "--height", str(size[1]),
             "--output-count", str(outputs), "--no-lockscreen", "--no-global-shortcuts",
             "--no-kactivities", "--socket", "wayland-kwin"],
            {"KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1"}, bus_environ, "wayland-kwin")
        self.wait()

    def close(self):
        super().close()
        shutil.rmtree(self.binary_folder, ignore_errors=True)
