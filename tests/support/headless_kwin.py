"""A headless KWin of the test's own, Plasma's compositor with virtual outputs and no
devices. It offers both idle protocols and its fake input to any client. On the bus given,
or on a session bus of its own. Keys go to the focused surface through the fake input;
screens are shot through ScreenShot2 on the bus given, its check of the caller turned off."""

import os
import shutil
import socket
import struct
import tempfile
import time

from headless_compositor import HeadlessCompositor, write_png


class HeadlessKWin(HeadlessCompositor):
    name = "kwin"

    def __init__(self, bus_environ=None, outputs=1, size=(1280, 800)):
        self.bus_environ = bus_environ
        # The installed binary carries a file capability a container refuses to exec.
        self.binary_folder = tempfile.mkdtemp(prefix="brelwick-kwin-bin.")
        binary = os.path.join(self.binary_folder, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), binary)
        super().__init__(
            [binary, "--virtual", "--width", str(size[0]), "--height", str(size[1]),
             "--output-count", str(outputs), "--no-lockscreen", "--no-global-shortcuts",
             "--no-kactivities", "--socket", "wayland-kwin"],
            {"KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1", "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1"},
            bus_environ, "wayland-kwin")
        self.wait()

    def type(self, text):
        """Types text (US layout) into the focused surface."""
        fake = _FakeInput(self.display)
        try:
            for char in text:
                code, shifted = _KEYS[char]
                if shifted:
                    fake.key(_SHIFT, True)
                fake.key(code, True)
                fake.key(code, False)
                if shifted:
                    fake.key(_SHIFT, False)
            fake.flush()
        finally:
            fake.close()

    def key(self, name):
        """Presses and releases one key named as its keysym (Return, Escape...)."""
        fake = _FakeInput(self.display)
        try:
            fake.key(_NAMED[name], True)
            fake.key(_NAMED[name], False)
            fake.flush()
        finally:
            fake.close()

    def screenshot(self, output="Virtual-0", path=None):
        """A PNG of what output (Virtual-0, Virtual-1...) shows now."""
        import dbus  # only here: the benchmarks run where python3-dbus may be missing
        if self.bus_environ is None:
            raise RuntimeError("KWin's screenshots are on the bus given to it")
        bus = dbus.bus.BusConnection(self.bus_environ["DBUS_SESSION_BUS_ADDRESS"])
        read, write = os.pipe()
        try:
            meta = bus.call_blocking("org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                     "org.kde.KWin.ScreenShot2", "CaptureScreen", "sa{sv}h",
                                     (output, {}, dbus.types.UnixFd(write)), timeout=30)
            os.close(write)
            write = None
            data = bytearray()
            while chunk := os.read(read, 1 << 20):
                data += chunk
        finally:
            if write is not None:
                os.close(write)
            os.close(read)
            bus.close()
        width, height, stride = int(meta["width"]), int(meta["height"]), int(meta["stride"])
        # QImage's 32-bit formats, in memory order on a little-endian machine: b, g, r, a.
        if int(meta["format"]) not in (4, 5, 6) or len(data) < stride * height:
            raise RuntimeError(f"KWin's screenshot is not read here: {dict(meta)}")
        rows = []
        for y in range(height):
            line = data[y * stride:y * stride + width * 4]
            row = bytearray(width * 3)
            row[0::3], row[1::3], row[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(row)
        path = path or os.path.join(self.folder, f"shot-{output}-{time.monotonic_ns()}.png")
        return write_png(path, width, height, rows)

    def close(self):
        super().close()
        shutil.rmtree(self.binary_folder, ignore_errors=True)


# Linux input codes of a US keyboard, KWin's keymap here: (code, shifted).
_KEYS = {**{c: (code, False) for code, c in enumerate("1234567890-=", 2)},
         **{c: (code, False) for code, c in enumerate("qwertyuiop[]", 16)},
         **{c: (code, False) for code, c in enumerate("asdfghjkl;'`", 30)},
         **{c: (code, False) for code, c in enumerate("zxcvbnm,./", 44)},
         **{c: (code, True) for code, c in enumerate("!@#$%^&*()_+", 2)},
         **{c: (code, True) for code, c in enumerate("QWERTYUIOP{}", 16)},
         **{c: (code, True) for code, c in enumerate('ASDFGHJKL:"~', 30)},
         **{c: (code, True) for code, c in enumerate("ZXCVBNM<>?", 44)},
         " ": (57, False), "\\": (43, False), "|": (43, True), "\n": (28, False),
         "\t": (15, False)}
_NAMED = {"Return": 28, "Escape": 1, "BackSpace": 14, "Tab": 15, "space": 57, "Shift_L": 42,
          "Control_L": 29, "Alt_L": 56, "Super_L": 125, "Delete": 111, "Left": 105,
          "Right": 106, "Up": 103, "Down": 108}
_SHIFT = 42


class _FakeInput:
    """KWin's fake input spoken on the wire: no Wayland binding for Python is at hand, and
    these few requests take no file descriptors."""

    def __init__(self, display):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(display)
        self.buffer = b""
        self.next_id = 2
        registry = self._new_id()
        self._send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
        globals_ = {}
        self._roundtrip(lambda obj, op, body: obj == registry and op == 0 and
                        globals_.update([self._global(body)]))
        if "org_kde_kwin_fake_input" not in globals_:
            raise RuntimeError("the compositor offers no org_kde_kwin_fake_input")
        name, version = globals_["org_kde_kwin_fake_input"]
        if version < 4:
            raise RuntimeError("org_kde_kwin_fake_input has no keys before version 4")
        self.fake = self._new_id()
        interface = self._string("org_kde_kwin_fake_input")
        self._send(registry, 0, struct.pack("<I", name) + interface +
                   struct.pack("<II", 4, self.fake))  # wl_registry.bind
        self._send(self.fake, 0, self._string("brelwick tests") + self._string("test input"))

    def key(self, code, pressed):
        self._send(self.fake, 10, struct.pack("<II", code, 1 if pressed else 0))

    def flush(self):
        self._roundtrip(lambda *event: None)

    def close(self):
        self.sock.close()

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    @staticmethod
    def _string(text):
        raw = text.encode() + b"\0"
        return struct.pack("<I", len(raw)) + raw + b"\0" * (-len(raw) % 4)

    @staticmethod
    def _global(body):
        name, length = struct.unpack_from("<II", body)
        interface = body[8:8 + length - 1].decode()
        version = struct.unpack_from("<I", body, 8 + length + (-length % 4))[0]
        return interface, (name, version)

    def _send(self, obj, opcode, body):
        self.sock.sendall(struct.pack("<II", obj, (8 + len(body)) << 16 | opcode) + body)

    def _roundtrip(self, on_event):
        callback = self._new_id()
        self._send(1, 0, struct.pack("<I", callback))  # wl_display.sync
        while True:
            while len(self.buffer) < 8:
                chunk = self.sock.recv(4096)
                if not chunk:
                    raise RuntimeError("the compositor closed the connection")
                self.buffer += chunk
            obj, word = struct.unpack_from("<II", self.buffer)
            size = word >> 16
            while len(self.buffer) < size:
                self.buffer += self.sock.recv(4096)
            body, self.buffer = self.buffer[8:size], self.buffer[size:]
            if obj == 1 and word & 0xFFFF == 0:  # wl_display.error
                raise RuntimeError(f"protocol error: {body[8:]!r}")
            if obj == callback:
                return
            on_event(obj, word & 0xFFFF, body)
