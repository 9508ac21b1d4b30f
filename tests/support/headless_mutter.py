"""A headless Mutter of the test's own, GNOME's compositor with one virtual monitor and no
X server. On the bus given (its idle monitor and remote desktop live there), or on a
session bus of its own."""

import subprocess

from headless_compositor import HeadlessCompositor


class HeadlessMutter(HeadlessCompositor):
    name = "mutter"

    def __init__(self, bus_environ=None, size=(1280, 720)):
        self.bus_environ = bus_environ
        super().__init__(
            ["mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor",
             f"{size[0]}x{size[1]}", "--wayland-display", "wayland-mutter"],
            {}, bus_environ, "wayland-mutter")
        self.wait()

    def answers(self):
        if not super().answers():
            return False
        # On a shared bus its idle monitor comes after the socket as well.
        return self.bus_environ is None or subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.gnome.Mutter.IdleMonitor",
             "--object-path", "/org/gnome/Mutter/IdleMonitor/Core", "--method",
             "org.gnome.Mutter.IdleMonitor.GetIdletime"], env=self.bus_environ,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10).returncode == 0
