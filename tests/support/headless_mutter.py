"""A headless Mutter of the test's own, GNOME's compositor with virtual monitors and no X
server. On the bus given (its idle monitor and remote desktop live there), or on a
session bus of its own. Keys go to the focused surface through a remote desktop session on
the bus given. No screenshots: Mutter alone shows its screens only as a PipeWire stream,
and no PipeWire daemon is installed."""

import subprocess

from headless_compositor import HeadlessCompositor


class HeadlessMutter(HeadlessCompositor):
    name = "mutter"

    def __init__(self, bus_environ=None, size=(1280, 720), sizes=None):
        """sizes: one (width, height) a monitor, in place of the one monitor of size."""
        self.bus_environ = bus_environ
        self.remote = None
        monitors = []
        for width, height in sizes or [size]:
            monitors += ["--virtual-monitor", f"{width}x{height}"]
        super().__init__(
            ["mutter", "--headless", "--wayland", "--no-x11", *monitors,
             "--wayland-display", "wayland-mutter"],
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

    def type(self, text):
        """Types text into the focused surface, a keysym a character; Mutter finds the keys
        and the shift level in its keymap."""
        for char in text:
            code = ord(char)
            self._keysym(code if 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xFF
                         else 0x01000000 | code)

    def key(self, name):
        """Presses and releases one key named as its keysym (Return, Escape...)."""
        self._keysym(_KEYSYMS[name])

    def _keysym(self, keysym):
        session = self._remote_session()
        for pressed in (True, False):
            session.NotifyKeyboardKeysym(keysym, pressed)

    def _remote_session(self):
        # The session lasts as long as the connection that made it: kept until close().
        if self.remote is None:
            import dbus  # only here: the benchmarks run where python3-dbus may be missing
            if self.bus_environ is None:
                raise RuntimeError("Mutter's remote desktop is on the bus given to it")
            bus = dbus.bus.BusConnection(self.bus_environ["DBUS_SESSION_BUS_ADDRESS"])
            path = bus.call_blocking("org.gnome.Mutter.RemoteDesktop",
                                     "/org/gnome/Mutter/RemoteDesktop",
                                     "org.gnome.Mutter.RemoteDesktop", "CreateSession", "", ())
            session = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", path),
                                     "org.gnome.Mutter.RemoteDesktop.Session")
            session.Start()
            self.remote = (bus, session)
        return self.remote[1]

    def close(self):
        if self.remote is not None:
            self.remote[0].close()
            self.remote = None
        super().close()


_KEYSYMS = {"Return": 0xFF0D, "Escape": 0xFF1B, "BackSpace": 0xFF08, "Tab": 0xFF09,
            "space": 0x20, "Shift_L": 0xFFE1, "Control_L": 0xFFE3, "Alt_L": 0xFFE9,
            "Super_L": 0xFFEB, "Delete": 0xFFFF, "Left": 0xFF51, "Up": 0xFF52, "Right": 0xFF53,
            "Down": 0xFF54}
